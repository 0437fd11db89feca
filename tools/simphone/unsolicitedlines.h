// The lines a phone sends on its own (TS 27.007 / 27.005 unsolicited result
// codes and vendor lines), handed out in turn: RING, +CMTI with a growing
// index, ^RSSI with a varying level, ^BOOT, +CREG, Huawei's ^MODE, ^DSFLOWRPT
// and ^SRVST, Wavecom's +WIND, u-blox's +PBREADY and a SIMCom's +CPIN: READY.
#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

class UnsolicitedLines {
public:
    // kinds: some of kinds(); empty for the first five (ring to creg) in turn.
    UnsolicitedLines(const QStringList &kinds, quint32 seed);

    static QStringList kinds();
    QByteArray next();

private:
    QStringList kinds_;
    int turn_ = 0;
    int messageIndex_ = 0;
    QRandomGenerator random_;
};
