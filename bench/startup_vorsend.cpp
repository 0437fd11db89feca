// Start-up of the real window: the same steps as the program's main, with
// the first-paint probe on the window.
#include <QApplication>

#include "ComMainForm.h"
#include "firstpaint.h"

int main(int argc, char *argv[])
{
    const std::int64_t since = TFirstPaint::SinceFromArgs(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenzar SMS Sender"));

    TForm1 Form1;
    TFirstPaint probe(&Form1, since);
    Form1.show();
    return app.exec();
}
