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
        std::fputs(line.c_str(), to);
        std::fputc('\n', to);
        std::fflush(to);
    }
};

}  // namespace

TConsole &StdConsole()
{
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
