#include "memoryturns.h"

#include <QCoreApplication>
#include <QTimer>

void TMemoryTurns::Take(std::function<void(TTurn turn)> run)
{
    waiting_.push_back(std::move(run));
    if (!held_)
        next();
}

void TMemoryTurns::next()
{
    if (waiting_.empty()) {
        held_ = false;
        return;
    }
    held_ = true;
    const std::function<void(TTurn)> run = std::move(waiting_.front());
    waiting_.pop_front();
    // Let go inside a command's callback: the next turn starts from the
    // event loop, not inside the driver that is ending that command.
    const TTurn turn(new int(0), [this, alive = std::weak_ptr<bool>(alive_)](int *p) {
        delete p;
        QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
            if (alive.lock())
                next();
        });
    });
    run(turn);
}

void TakeTurn(TMemoryTurns *turns, std::function<void(TMemoryTurns::TTurn turn)> run)
{
    if (turns)
        turns->Take(std::move(run));
    else
        run(nullptr);
}
