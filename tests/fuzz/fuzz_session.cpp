// The submission exchange and the reply scanner on any reply stream the
// phone may send, split into chunks at any points: the outcome of every
// exchange, and every byte written, must be what the unsplit stream gives.
// Input: byte 0 the plan (bit 0: PDU mode first; bits 1-2: recipients 1..3;
// bits 3-4: commands written before the send and not yet answered), byte 1
// seeds the split points, the rest the phone's answers separated by 0xFF:
// the first already on the line when the send starts, then one to each write.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "replyscanner.h"
#include "scriptedphone.h"
#include "sendexchange.h"

namespace {

std::vector<TSendStep> plan(int recipients)
{
    std::vector<TSendStep> steps;
    for (int i = 0; i < recipients; ++i) {
        TSendStep s;
        s.sms = {"Box " + std::to_string(i + 1), std::to_string(111 * (i + 1)), "00" + std::string(20, 'A'), 10};
        steps.push_back(s);
        TSendStep p;
        p.kind = TSendStep::TKind::Pause;
        p.pauseMs = 10;
        steps.push_back(p);
    }
    return steps;
}

struct TRun {
    std::string outcome;
    std::vector<std::string> writes;
};

template <class Pieces>
TRun run(const std::vector<std::string> &answers, bool pduMode, int recipients, int unanswered, Pieces pieces)
{
    ScriptedPhone phone;
    phone.output = answers.front();
    phone.answers.assign(answers.begin() + 1, answers.end());
    ScriptedSession session(phone);
    TSendExchange &exchange = session.exchange;
    for (int i = 0; i < unanswered; ++i)
        session.driver.ForeignCommandWritten();
    exchange.Start(plan(recipients), pduMode);
    runExchange(session, phone, pieces);
    FUZZ_CHECK(!exchange.Busy());

    const TSendReport &r = exchange.Report();
    FUZZ_CHECK(r.recipients.size() == std::size_t(recipients));
    TRun out;
    out.outcome = std::to_string(int(r.end)) + ":" + r.detail;
    for (const TSubmitOutcome &o : r.recipients) {
        FUZZ_CHECK(o.kind != TSubmitOutcome::TKind::Pending);
        out.outcome += "|" + std::to_string(int(o.kind)) + "," + std::to_string(o.reference) + "," + o.refusal.line;
    }
    // A PDU only right after its command line, and never sooner than 50 ms.
    for (std::size_t i = 0; i < phone.writes.size(); ++i) {
        const std::string &w = phone.writes[i];
        if (w.empty() || w.back() != '\x1a')
            continue;
        FUZZ_CHECK(i > 0 && phone.writes[i - 1].rfind("AT+CMGS=", 0) == 0);
        FUZZ_CHECK(phone.writeTimes[i] >= phone.writeTimes[i - 1] + 50);
    }
    out.writes = phone.writes;
    return out;
}

void checkScanner(const std::string &stream, std::mt19937 &random)
{
    auto scan = [&](auto pieces) {
        TReplyScanner scanner;
        std::vector<TPhoneReply> out;
        for (std::size_t i = 0; i < stream.size();) {
            const std::size_t n = pieces(stream.size() - i);
            scanner.Feed(std::string_view(stream).substr(i, n), out);
            i += n;
        }
        std::string all;
        for (const TPhoneReply &r : out) {
            FUZZ_CHECK(r.line.size() <= TReplyScanner::MaxLine);
            all += std::to_string(int(r.kind)) + r.line + '\n';
        }
        return all;
    };
    const std::string whole = scan([](std::size_t n) { return n; });
    FUZZ_CHECK(scan([&](std::size_t n) { return 1 + random() % n; }) == whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const bool pduMode = data[0] & 1;
    const int recipients = 1 + (data[0] >> 1) % 3;
    const int unanswered = (data[0] >> 3) & 3;
    std::vector<std::string> answers(1);
    for (std::size_t i = 2; i < size; ++i) {
        if (data[i] == 0xFF)
            answers.emplace_back();
        else
            answers.back().push_back(char(data[i]));
    }
    std::string stream;
    for (const std::string &a : answers)
        stream += a;

    std::mt19937 random(data[1]);
    checkScanner(stream, random);

    const TRun whole = run(answers, pduMode, recipients, unanswered, [](std::size_t n) { return n; });
    const TRun bytes = run(answers, pduMode, recipients, unanswered, [](std::size_t) { return std::size_t(1); });
    const TRun split = run(answers, pduMode, recipients, unanswered,
                           [&](std::size_t n) { return 1 + random() % n; });
    FUZZ_CHECK(bytes.outcome == whole.outcome && bytes.writes == whole.writes);
    FUZZ_CHECK(split.outcome == whole.outcome && split.writes == whole.writes);
    return 0;
}
