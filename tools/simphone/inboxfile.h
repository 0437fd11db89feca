// An inbox file: one stored message a line, its PDU in hex with the centre
// part first, optionally led by its <stat> digit and a comma ("1,0791...").
// Without one a message is REC UNREAD. Blank lines and lines starting with
// '#' are skipped.
#pragma once

#include "inbox.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct InboxFileEntry {
    MessageStatus status = MessageStatus::RecUnread;
    QByteArray pdu;  // upper-case hex
    int line = 0;
};

struct InboxFile {
    QList<InboxFileEntry> entries;
    QString error;  // "line N: ..." for the first bad line, or why it could not be read
    bool ok() const { return error.isEmpty(); }
};

InboxFile parseInboxText(const QByteArray &text);
InboxFile readInboxFile(const QString &path);
