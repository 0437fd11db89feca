// The status reports a send waits for: each part of each recipient's message
// by its TP-MR, matched to a report by reference and recipient (TS 23.040
// 9.2.2.3). A concatenated message is delivered once every part is; a report
// of 0x20..0x3F (the centre still trying) settles nothing.
#pragma once

#include "deliveryreport.h"
#include "numberrule.h"

#include <cstddef>
#include <string>
#include <vector>

// A report's TP-RA and an awaited number are one recipient by the codec's
// number rule, the one the history matches its reports by.
inline bool SameRecipient(const std::string &a, const std::string &b)
{
    return SameNumber(a, b);
}

struct TDeliveryVerdict {
    enum class TState {
        Waiting,       // some part has no final report yet
        Delivered,     // every part reached the recipient
        NotDelivered,  // some part never will (report names it)
        NotSent,       // some part never got a reference
    };
    TState state = TState::Waiting;
    TDeliveryReport report;  // Delivered: the last part's; NotDelivered: the first failed part's
};

class TDeliveryWait {
public:
    // One recipient's message: the TP-MR of each part, -1 where it was not sent.
    std::size_t Expect(const std::string &number, std::vector<int> references);

    // Any report, whenever it came (before its message's result too). The
    // message it belongs to, or -1 when none awaits it.
    long Take(const TDeliveryReport &report);

    std::size_t Messages() const { return messages_.size(); }
    const std::string &Number(std::size_t message) const { return messages_[message].number; }
    TDeliveryVerdict Verdict(std::size_t message) const;
    // Every message has its verdict (nothing is Waiting).
    bool Settled() const;

private:
    struct TAwaited {
        std::string number;
        std::vector<int> references;
    };
    const TDeliveryReport *finalFor(const std::string &number, int reference) const;

    std::vector<TAwaited> messages_;
    std::vector<TDeliveryReport> reports_;
};
