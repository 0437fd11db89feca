// Start-up probe for a harness process: waits for the first paint of a window
// and reports, once that frame has gone out, the time since the process was
// started and its resident memory, then ends the program.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "benchclock.h"

class TFirstPaint : public QObject {
public:
    // `since` is the monotonic time, in ns, just before the process was
    // spawned: the driver passes it as "--since <ns>".
    TFirstPaint(QWidget *window, std::int64_t since) : window_(window), since_(since)
    {
        window->installEventFilter(this);
    }

    static std::int64_t SinceFromArgs(int argc, char **argv)
    {
        for (int i = 1; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--since") == 0)
                return std::atoll(argv[i + 1]);
        return Bench::MonotonicNs();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // The paint pass ends with the flush to the display; report after it.
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return false;
    }

private:
    void report()
    {
        const double ms = (Bench::MonotonicNs() - since_) / 1e6;
        std::printf("startup_ms=%.3f rss_kb=%ld widgets=%lld\n", ms, Bench::ResidentKb(),
                    static_cast<long long>(window_->findChildren<QWidget *>().size()));
        std::fflush(stdout);
        QApplication::exit(0);
    }

    QWidget *window_;
    std::int64_t since_;
    bool seen_ = false;
};
