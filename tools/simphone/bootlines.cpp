/*
 * Holds a fixed table of module families, each with the lines it sends after starting, and looks
 * it up by family name. BootFamilies gives the names in table order, and BootLinesOf gives one
 * family's lines, or nothing when the name is unknown.
 */
#include "bootlines.h"

namespace simphone {

namespace {

struct TFamily {
    const char *name;
    QByteArrayList lines;
};

const QList<TFamily> &Families()
{
    static const QList<TFamily> families = {
        {"quectel", {"RDY", "+CFUN: 1", "+CPIN: READY", "+QUSIM: 1", "+QIND: SMS DONE", "+QIND: PB DONE"}},
        {"simcom", {"RDY", "+CPIN: READY", "SMS DONE", "PB DONE"}},
        {"a76xx", {"*ATREADY: 1", "+CPIN: READY", "SMS DONE", "PB DONE"}},
        {"cinterion", {"^SYSSTART"}},
        {"telit", {"#QSS: 3"}},
        {"ublox", {"+AT: READY"}},
        {"fibocom", {"+SIM READY"}},
    };
    return families;
}

}  // namespace

QStringList BootFamilies()
{
    QStringList names;
    for (const TFamily &f : Families())
        names += QString::fromLatin1(f.name);
    return names;
}

// The name must match a table name exactly, case included, so "Quectel" finds nothing.
std::optional<QByteArrayList> BootLinesOf(const QString &family)
{
    for (const TFamily &f : Families())
        if (family == QLatin1String(f.name))
            return f.lines;
    return std::nullopt;
}

}  // namespace simphone
