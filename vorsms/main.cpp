// vorsms: sends SMS through a phone on a serial line, asks it questions, and
// reads PDUs back in words. The commands are the table's (commands/).
#include "runcommand.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunCommandLine(argc, argv);
}
