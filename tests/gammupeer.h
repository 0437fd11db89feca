// An independent decoder for the PDUs this program builds: python3-gammu,
// run as a child process through gammu_decode.py.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct GammuSms {
    bool ok = false;
    QString error;   // why the PDU was not decoded, when !ok
    QString number;  // destination address as gammu reads it
    QString smsc;    // service centre address; type 91 gives a leading "+"
    QString text;    // decoded user data, cut at its first NUL (see gammuDecode)
};

// Whether /usr/bin/python3 can import gammu; *why says what failed.
bool gammuAvailable(QString *why = nullptr);

// One entry per PDU, in the same order. python3-gammu 3.2 appends a NUL and
// stray characters to texts that hold escape pairs (it sizes the text by
// septets); the GSM alphabet has no NUL, so the text is cut at the first one.
QList<GammuSms> gammuDecode(const QStringList &hexPdus);
