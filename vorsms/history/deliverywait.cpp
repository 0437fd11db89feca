/*
 * Tracks sent messages awaiting status reports. Expect registers each recipient's part references
 * and returns the message's index. Take stores every report and says which message it matches.
 * Verdict derives a message's state from the final reports stored so far, and Settled asks it of
 * every message. All reports are kept, so one taken before its Expect still counts in later
 * verdicts.
 */
#include "deliverywait.h"

std::size_t TDeliveryWait::Expect(const std::string &number, std::vector<int> references)
{
    messages_.push_back({number, std::move(references)});
    // The index is the message's position, and it stays valid because entries are only ever
    // appended.
    return messages_.size() - 1;
}

long TDeliveryWait::Take(const TDeliveryReport &report)
{
    reports_.push_back(report);
    for (std::size_t i = 0; i < messages_.size(); ++i) {
        if (!SameRecipient(messages_[i].number, report.recipient))
            continue;
        // Negative references are parts never sent, so they match no report.
        for (int reference : messages_[i].references)
            if (reference >= 0 && reference == report.reference)
                return long(i);
    }
    return -1;
}

const TDeliveryReport *TDeliveryWait::finalFor(const std::string &number, int reference) const
{
    // The first stored final report for a part wins; later ones for it are ignored.
    for (const TDeliveryReport &r : reports_)
        if (r.final && r.reference == reference && SameRecipient(number, r.recipient))
            return &r;
    return nullptr;
}

TDeliveryVerdict TDeliveryWait::Verdict(std::size_t message) const
{
    const TAwaited &m = messages_[message];
    TDeliveryVerdict verdict;
    bool waiting = false;
    for (int reference : m.references) {
        // Any unsent part gives NotSent at once, ahead of failures or waiting.
        if (reference < 0) {
            verdict.state = TDeliveryVerdict::TState::NotSent;
            return verdict;
        }
        const TDeliveryReport *r = finalFor(m.number, reference);
        if (!r) {
            waiting = true;
        } else if (!r->delivered) {
            // Only the first failed part's report is kept: with references {5,6} both refused, 5's
            // report is the verdict's.
            if (verdict.state != TDeliveryVerdict::TState::NotDelivered) {
                verdict.state = TDeliveryVerdict::TState::NotDelivered;
                verdict.report = *r;
            }
        } else if (verdict.state != TDeliveryVerdict::TState::NotDelivered &&
                   (verdict.report.dischargeTime.empty() || r->dischargeTime > verdict.report.dischargeTime)) {
            // Among delivered parts, the report with the greatest discharge time is kept, unless a
            // failure is already known.
            verdict.report = *r;
        }
    }
    // One failed part settles the message; otherwise it waits for the rest.
    if (verdict.state == TDeliveryVerdict::TState::NotDelivered)
        return verdict;
    // With references {5,6}, 5 delivered and 6 unreported, the verdict is Waiting.
    verdict.state = waiting ? TDeliveryVerdict::TState::Waiting : TDeliveryVerdict::TState::Delivered;
    return verdict;
}

bool TDeliveryWait::Settled() const
{
    // With no messages expected, the wait counts as settled.
    for (std::size_t i = 0; i < messages_.size(); ++i)
        if (Verdict(i).state == TDeliveryVerdict::TState::Waiting)
            return false;
    return true;
}
