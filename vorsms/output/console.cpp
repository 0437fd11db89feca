/*
 * Sends console lines to this process's standard output and error through one shared console. Each
 * line is followed by a newline and flushed at once.
 */
#include "console.h"

#include <cstdio>

namespace {

class TStdConsole : public TConsole {
public:
    void Out(const std::string &line) override { put(stdout, line); }
    void Err(const std::string &line) override { put(stderr, line); }

private:
    static void put(std::FILE *to, const std::string &line)
    {
        std::fwrite(line.data(), 1, line.size(), to);  // all of it, a NUL too
        std::fputc('\n', to);
        std::fflush(to);
    }
};

}  // namespace

TConsole &StdConsole()
{
    // This function-local static is built on first use and shared by PrintLine, Complain and every
    // caller of StdConsole.
    static TStdConsole console;
    return console;
}

void PrintLine(const std::string &line)
{
    StdConsole().Out(line);
}

void Complain(const std::string &text)
{
    StdConsole().Complain(text);
}
