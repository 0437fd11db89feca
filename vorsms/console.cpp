/*
 * Writes output and error lines, each flushed at once, and ends the Qt event loop.
 */
#include "console.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

void PrintLine(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Complain(const std::string &text)
{
    std::fprintf(stderr, "vorsms: %s\n", text.c_str());
    std::fflush(stderr);
}

void Quit(int status)
{
    // The zero-delay timer posts the exit to the event loop, so it takes effect once the loop is
    // running.
    QTimer::singleShot(0, QCoreApplication::instance(), [status] { QCoreApplication::exit(status); });
}
