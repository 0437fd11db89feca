// What a host made the phone do between announcing a stored message
// (+CMTI: "<mem>",<index>, or a report's +CDSI) and reading it with
// AT+CMGR=<index>: the commands it answered meanwhile, the reads of other
// announced messages counted apart. A command the host wrote before the
// notice reached it (their bytes crossed on the line) counts too.
#pragma once

#include "phonetimeline.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace simphone {

class ReadCounter {
public:
    // The line that says how this event settled a notice
    // ("READ "SM",3 after 0 other commands, 1 read of another, 12 ms"),
    // empty for the others.
    QString take(const TimedEvent &timed);
    // The notices still unread ("UNREAD "SM",3 for 500 ms"), at ms.
    QStringList unread(qint64 ms) const;

private:
    struct Notice {
        QByteArray where;  // "\"SM\",3"
        int index = 0;
        qint64 ms = 0;
        int others = 0;
        int reads = 0;
    };
    QList<Notice> open_;
};

}  // namespace simphone
