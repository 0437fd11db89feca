#include <QApplication>

#include "Unit1.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);  // no title: the toolkit's default stays

    TForm1 Form1;
    Form1.show();
    return app.exec();
}
