/*
 * Hands the selected memory to one waiting sequence at a time. A turn is a shared pointer whose
 * deleter runs when its last copy goes, and that deleter schedules next on the event loop. First
 * turns are queued behind earlier first turns but ahead of all others. The alive_ flag keeps a
 * released turn from touching a destroyed TMemoryTurns.
 */
#include "memoryturns.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

void TMemoryTurns::Take(std::function<void(TTurn turn)> run, bool first)
{
    auto at = waiting_.end();
    if (first)
        at = std::find_if(waiting_.begin(), waiting_.end(), [](const TWaiting &w) { return !w.first; });
    waiting_.insert(at, TWaiting{std::move(run), first});
    if (!held_)
        next();
}

bool TMemoryTurns::HeldByOthers() const
{
    if (!held_)
        return false;
    if (handing_)
        return !waiting_.empty() && !waiting_.front().first;
    return !holderFirst_;
}

void TMemoryTurns::next()
{
    handing_ = false;
    if (waiting_.empty()) {
        held_ = false;
        return;
    }
    held_ = true;
    const TWaiting taker = std::move(waiting_.front());
    waiting_.pop_front();
    holderFirst_ = taker.first;
    // Let go inside a command's callback: the next turn starts from the
    // event loop, not inside the driver that is ending that command.
    const TTurn turn(new int(0), [this, alive = std::weak_ptr<bool>(alive_)](int *p) {
        delete p;
        // The queue object is gone, so there is nothing left to hand.
        if (!alive.lock())
            return;
        handing_ = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
            if (alive.lock())
                next();
        });
    });
    taker.run(turn);
}

void TakeTurn(TMemoryTurns *turns, std::function<void(TMemoryTurns::TTurn turn)> run, bool first)
{
    if (turns)
        turns->Take(std::move(run), first);
    else
        run(nullptr);
}
