/*
 * Turns each caught SIGINT or SIGTERM into a call of the given function from the Qt event loop,
 * through the pipe's read end.
 */
#include "signalnotifier.h"

#include <QSocketNotifier>

#include <exception>

TSignalNotifier::TSignalNotifier(std::function<void(int signal)> caught, QObject *parent)
    : QObject(parent), caught_(std::move(caught))
{
    if (!pipe_.Ok())
        return;
    notifier_ = new QSocketNotifier(pipe_.Fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        for (const int signal : pipe_.Take()) {
            // An exception from caught is logged with its signal, and the signals left in the same
            // batch still get their calls.
            try {
                caught_(signal);
            } catch (const std::exception &e) {
                qWarning("Signal %d: %s", signal, e.what());
            }
        }
    });
}

// The notifier goes before the pipe it watches.
TSignalNotifier::~TSignalNotifier()
{
    delete notifier_;
}
