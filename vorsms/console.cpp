#include "console.h"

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
