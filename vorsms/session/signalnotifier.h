// SIGINT and SIGTERM as calls from the event loop: the handler writes to a
// pipe (signalpipe.h), a notifier reads it there and calls back with each
// signal's number, never inside the handler. For the commands run in this
// process, whose work stops in its own way; vorsms watch and the simulated
// phone quit on them (signalquit.h).
#pragma once

#include "signalpipe.h"

#include <QObject>

#include <functional>

class QSocketNotifier;

class TSignalNotifier : public QObject {
    Q_OBJECT
public:
    // caught runs from the event loop once for each signal, in order. The
    // signals keep their actions when the pipe cannot be set up.
    explicit TSignalNotifier(std::function<void(int signal)> caught, QObject *parent = nullptr);
    ~TSignalNotifier() override;

    bool Ok() const { return pipe_.Ok(); }

private:
    TSignalPipe pipe_;
    std::function<void(int signal)> caught_;
    QSocketNotifier *notifier_ = nullptr;
};
