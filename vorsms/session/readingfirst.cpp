#include "readingfirst.h"

#include "memoryturns.h"
#include "modemsession.h"

#include <QTimer>

TReadingFirst::TReadingFirst(TModemSession &session, TMemoryTurns *turns) : session_(session), turns_(turns)
{
    session_.HoldBack([this] { return holding(); });
}

TReadingFirst::~TReadingFirst()
{
    session_.HoldBack(nullptr);
}

bool TReadingFirst::holding() const
{
    return unread_ > 0 && !(turns_ && turns_->HeldByOthers());
}

void TReadingFirst::Announced()
{
    ++unread_;
}

TReadingFirst::TTicket TReadingFirst::Ticket()
{
    Announced();
    // Let go inside the driver (a dropped command's callbacks), so the read
    // is counted from the event loop, not while the driver ends a command.
    return TTicket(new int(0), [this, alive = std::weak_ptr<bool>(alive_)](int *p) {
        delete p;
        QTimer::singleShot(0, [this, alive] {
            if (alive.lock())
                Read();
        });
    });
}

void TReadingFirst::Read()
{
    if (unread_ == 0)
        return;
    if (--unread_ > 0)
        return;
    session_.Resume();
    if (allRead_) {
        const std::function<void()> then = std::move(allRead_);
        allRead_ = nullptr;
        then();
    }
}

void TReadingFirst::WhenAllRead(std::function<void()> then)
{
    if (unread_ == 0) {
        then();
        return;
    }
    allRead_ = std::move(then);
}
