#include "unsolicitedlines.h"

UnsolicitedLines::UnsolicitedLines(const QStringList &kinds, quint32 seed)
    : kinds_(kinds.isEmpty() ? UnsolicitedLines::kinds() : kinds), random_(seed)
{
}

QStringList UnsolicitedLines::kinds()
{
    return {QStringLiteral("ring"), QStringLiteral("cmti"), QStringLiteral("rssi"), QStringLiteral("boot"),
            QStringLiteral("creg")};
}

QByteArray UnsolicitedLines::next()
{
    const QString kind = kinds_[turn_++ % int(kinds_.size())];
    if (kind == QLatin1String("ring"))
        return "RING";
    if (kind == QLatin1String("cmti"))
        return "+CMTI: \"SM\"," + QByteArray::number(++messageIndex_);
    if (kind == QLatin1String("rssi"))
        return "^RSSI:" + QByteArray::number(8 + int(random_.bounded(24u)));  // 27.007 +CSQ scale
    if (kind == QLatin1String("boot"))
        return "^BOOT:20415093,0,0,0,72";
    return "+CREG: 1";
}
