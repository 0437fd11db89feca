#include "readingfirst.h"

#include "memoryturns.h"
#include "modemsession.h"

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
