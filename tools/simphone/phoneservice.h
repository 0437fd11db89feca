// The simulated phone on its line: bytes from the pty go to the command
// engine, its replies go back through the chunked writer, and every event
// is reported as one line of text.
#pragma once

#include "atengine.h"

#include <QObject>

class ChunkedWriter;
class PtyLine;

class PhoneService : public QObject {
    Q_OBJECT
public:
    PhoneService(PhoneProfile profile, bool chunked, quint32 seed, QObject *parent = nullptr);

    bool isOpen() const;
    QString errorString() const;
    QString devicePath() const;

signals:
    void report(const QString &line);   // commands and messages, for the console
    void traffic(const QString &line);  // raw bytes both ways, for the log

private:
    void onReceived(const QByteArray &bytes);

    PtyLine *line_;
    ChunkedWriter *writer_;
    AtEngine engine_;
};
