/*
 * Hands out unsolicited lines in a fixed rotation over the chosen kinds. One seeded generator
 * supplies the fields that vary, so the same seed and kinds repeat the same sequence.
 */
#include "unsolicitedlines.h"

// An empty list becomes ring, cmti, rssi, boot and creg.
UnsolicitedLines::UnsolicitedLines(const QStringList &kinds, quint32 seed)
    : kinds_(kinds.isEmpty() ? UnsolicitedLines::kinds().mid(0, 5) : kinds), random_(seed)
{
}

QStringList UnsolicitedLines::kinds()
{
    return {QStringLiteral("ring"), QStringLiteral("cmti"),      QStringLiteral("rssi"),
            QStringLiteral("boot"), QStringLiteral("creg"),      QStringLiteral("mode"),
            QStringLiteral("dsflowrpt"), QStringLiteral("srvst"), QStringLiteral("wind"),
            QStringLiteral("pbready"), QStringLiteral("cpin")};
}

QByteArray UnsolicitedLines::next()
{
    // turn_ cycles through the list: with three kinds, the fourth call gives the first kind again.
    const QString kind = kinds_[turn_++ % int(kinds_.size())];
    if (kind == QLatin1String("ring"))
        return "RING";
    // Pre-increment, so the first +CMTI names index 1.
    if (kind == QLatin1String("cmti"))
        return "+CMTI: \"SM\"," + QByteArray::number(++messageIndex_);
    // bounded(24) gives 0 to 23, so the level runs from 8 to 31.
    if (kind == QLatin1String("rssi"))
        return "^RSSI:" + QByteArray::number(8 + int(random_.bounded(24u)));  // 27.007 +CSQ scale
    if (kind == QLatin1String("boot"))
        return "^BOOT:20415093,0,0,0,72";
    if (kind == QLatin1String("mode"))
        return "^MODE:" + QByteArray(random_.bounded(2u) ? "5,4" : "3,3");  // WCDMA / GSM-GPRS-EDGE
    if (kind == QLatin1String("dsflowrpt"))
        return "^DSFLOWRPT:0000" + QByteArray::number(random_.bounded(0x10000u), 16).rightJustified(4, '0').toUpper() +
               ",00000000,00000000,0000000000000000,0000000000000000,0003E800,0003E800";
    if (kind == QLatin1String("srvst"))
        return "^SRVST:2";
    if (kind == QLatin1String("wind"))
        return "+WIND: 4";  // Wavecom: the modem is ready
    if (kind == QLatin1String("pbready"))
        return "+PBREADY";  // u-blox: the phone book is read, also inside a firmware answer
    if (kind == QLatin1String("cpin"))
        return "+CPIN: READY";  // SIMCom: as if it answered AT+CPIN?
    // creg, and any name not matched above, ends here.
    return "+CREG: 1";
}
