// vorsms: sends SMS through a phone on a serial line, asks it questions, and
// reads PDUs back in words.
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vorsms %s\n", VORSMS_VERSION);
            return 0;
        }
    }
    std::fprintf(stderr, "vorsms: not ready yet\n");
    return 2;
}
