// grabwindow WINDOW-ID OUT.png: writes the current contents of a mapped X
// window (decimal or 0x-hex id, as xdotool prints it) to a PNG file.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: grabwindow WINDOW-ID OUT.png\n");
        return 2;
    }
    bool ok = false;
    const WId id = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
    if (!ok || id == 0) {
        std::fprintf(stderr, "grabwindow: bad window id '%s'\n", argv[1]);
        return 2;
    }
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(id);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "grabwindow: could not grab window %s into %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
