#include <QApplication>

#include "ComMainForm.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The title of message boxes and of the task-bar entry. Not the display
    // name: Qt would append that to every window caption.
    QApplication::setApplicationName(QStringLiteral("Quenzar SMS Sender"));

    TForm1 Form1;  // its constructor runs FormCreate
    Form1.show();
    return app.exec();
}
