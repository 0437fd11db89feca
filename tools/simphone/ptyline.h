// The master side of a pseudo-terminal pair that the simulated phone serves.
// A program under test opens slavePath() as its serial port. The slave is
// also kept open here, so the line stays up while that program closes and
// reopens it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

class PtyLine : public QObject {
    Q_OBJECT
public:
    explicit PtyLine(QObject *parent = nullptr);
    ~PtyLine() override;

    bool isOpen() const { return master_ >= 0; }
    QString errorString() const { return error_; }
    QString slavePath() const { return slavePath_; }

    // Queues bytes for the other side; whatever the line does not take at
    // once goes out when it can.
    void write(const QByteArray &bytes);

signals:
    void received(const QByteArray &bytes);

private:
    void onReadable();
    void onWritable();
    void flushPending();

    int master_ = -1;
    int slaveKeeper_ = -1;
    QString slavePath_;
    QString error_;
    QByteArray pending_;
    QSocketNotifier *readNotifier_ = nullptr;
    QSocketNotifier *writeNotifier_ = nullptr;
};
