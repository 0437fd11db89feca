#include "deliverywait.h"

#include "deliverystatus.h"
#include "pdureader.h"

namespace {

std::string digitsOf(const std::string &number)
{
    std::string d;
    for (char c : number)
        if (c >= '0' && c <= '9')
            d += c;
    return d;
}

}  // namespace

bool ReadDeliveryReport(const std::string &hex, TDeliveryReport *report)
{
    // A +CDS carries the centre part in PDU mode (TS 27.005 3.4.1), yet some
    // phones leave it out.
    for (TCentrePart centre : {TCentrePart::Present, TCentrePart::Absent}) {
        TReadOptions options;
        options.centre = centre;
        const TPduReading reading = ReadPdu(hex, options);
        if (!reading.ok() || reading.pdu.type != TTpduType::StatusReport || reading.pdu.status < 0)
            continue;
        const TPdu &p = reading.pdu;
        TDeliveryReport r;
        r.recipient = p.address.text;
        r.reference = p.reference;
        r.centreTime = SmsTimeIso(p.centreTime);
        r.dischargeTime = SmsTimeIso(p.dischargeTime);
        r.status = p.status;
        r.statusText = DeliveryStatusWords(p.status);
        const TDeliveryClass c = DeliveryClassOf(p.status);
        r.delivered = c == TDeliveryClass::Delivered;
        r.final = c != TDeliveryClass::StillTrying;
        *report = r;
        return true;
    }
    return false;
}

bool SameRecipient(const std::string &a, const std::string &b)
{
    std::string x = digitsOf(a), y = digitsOf(b);
    if (x.empty() || y.empty())
        return false;
    if (x == y)
        return true;
    // "07700900123" and "447700900123": the national number without its 0
    // ends the international one.
    const auto national = [](std::string &n) { n.erase(0, n.find_first_not_of('0')); };
    national(x);
    national(y);
    const std::string &shorter = x.size() < y.size() ? x : y;
    const std::string &longer = x.size() < y.size() ? y : x;
    return shorter.size() >= 6 && longer.size() - shorter.size() <= 3 &&
           longer.compare(longer.size() - shorter.size(), shorter.size(), shorter) == 0;
}

std::size_t TDeliveryWait::Expect(const std::string &number, std::vector<int> references)
{
    messages_.push_back({number, std::move(references)});
    return messages_.size() - 1;
}

long TDeliveryWait::Take(const TDeliveryReport &report)
{
    reports_.push_back(report);
    for (std::size_t i = 0; i < messages_.size(); ++i) {
        if (!SameRecipient(messages_[i].number, report.recipient))
            continue;
        for (int reference : messages_[i].references)
            if (reference >= 0 && reference == report.reference)
                return long(i);
    }
    return -1;
}

const TDeliveryReport *TDeliveryWait::finalFor(const std::string &number, int reference) const
{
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
        if (reference < 0) {
            verdict.state = TDeliveryVerdict::TState::NotSent;
            return verdict;
        }
        const TDeliveryReport *r = finalFor(m.number, reference);
        if (!r) {
            waiting = true;
        } else if (!r->delivered) {
            if (verdict.state != TDeliveryVerdict::TState::NotDelivered) {
                verdict.state = TDeliveryVerdict::TState::NotDelivered;
                verdict.report = *r;
            }
        } else if (verdict.state != TDeliveryVerdict::TState::NotDelivered &&
                   (verdict.report.dischargeTime.empty() || r->dischargeTime > verdict.report.dischargeTime)) {
            verdict.report = *r;
        }
    }
    // One failed part settles the message; otherwise it waits for the rest.
    if (verdict.state == TDeliveryVerdict::TState::NotDelivered)
        return verdict;
    verdict.state = waiting ? TDeliveryVerdict::TState::Waiting : TDeliveryVerdict::TState::Delivered;
    return verdict;
}

bool TDeliveryWait::Settled() const
{
    for (std::size_t i = 0; i < messages_.size(); ++i)
        if (Verdict(i).state == TDeliveryVerdict::TState::Waiting)
            return false;
    return true;
}
