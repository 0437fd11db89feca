#include "modemclock.h"

#include <QTimer>

namespace {

class TSystemTimer : public TClockTimer {
public:
    explicit TSystemTimer(std::function<void()> due)
    {
        timer_.setSingleShot(true);
        // The 50 ms before a PDU and the 10 ms between recipients are short;
        // a coarse timer could stretch them by 5 %, which is harmless, but a
        // precise one keeps the send as quick as the phone allows.
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, std::move(due));
    }
    void Start(TMillis ms) override { timer_.start(int(ms)); }
    void Stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<TClockTimer> TSystemClock::Timer(std::function<void()> due)
{
    return std::make_unique<TSystemTimer>(std::move(due));
}
