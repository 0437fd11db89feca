// The time a modem session keeps: a monotonic clock in milliseconds and
// single-shot timers on it. The system's runs on QElapsedTimer and QTimer;
// a test gives a clock of its own and moves it on by hand, and whatever has
// fallen due by then fires, with no real waiting.
#pragma once

#include <QElapsedTimer>

#include <functional>
#include <memory>

#include "sendplan.h"

class TClockTimer {
public:
    virtual ~TClockTimer() = default;
    // Due ms from now (0: as soon as the event loop turns); started again,
    // the earlier time is forgotten. Its function never runs inside Start.
    virtual void Start(TMillis ms) = 0;
    virtual void Stop() = 0;
};

class TModemClock {
public:
    virtual ~TModemClock() = default;
    virtual TMillis Now() const = 0;
    // A single-shot timer that runs due when it falls due; stopped with the
    // object returned. The clock outlives its timers.
    virtual std::unique_ptr<TClockTimer> Timer(std::function<void()> due) = 0;
};

// Milliseconds since it was made, and precise QTimers run by the event loop.
class TSystemClock : public TModemClock {
public:
    TSystemClock() { elapsed_.start(); }
    TMillis Now() const override { return TMillis(elapsed_.elapsed()); }
    std::unique_ptr<TClockTimer> Timer(std::function<void()> due) override;

private:
    QElapsedTimer elapsed_;
};
