// The watcher's line protocol on any bytes, read as a request, as a
// client's interrupt line and as an answer. A refused line is an ERequest
// with a message, nothing else; an accepted request is within the ranges the
// watcher relies on, and the line written from it reads back to the same
// request and is written the same again. An interrupt line is SIGINT or
// SIGTERM, written again reads back the same, and is never a request. An
// accepted answer written again reads back the same.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzzcheck.h"
#include "watchrequest.h"

namespace {

using K = TWatcherRequest::TKind;

// Compares the message, wait, list, history, delete and USSD fields one by one; a field left out
// here goes unchecked by the round trip in request.
bool sameRequest(const TWatcherRequest &a, const TWatcherRequest &b)
{
    const TMessageRequest &m = a.message, &n = b.message;
    return a.kind == b.kind && m.centre == n.centre && m.recipients == n.recipients && m.text == n.text &&
           m.signature == n.signature && m.encoding == n.encoding && m.maxParts == n.maxParts &&
           a.waitSeconds == b.waitSeconds && a.waitDelivery == b.waitDelivery && a.item == b.item &&
           a.unreadOnly == b.unreadOnly && a.memory == b.memory && a.json == b.json && a.quiet == b.quiet &&
           a.keepHistory == b.keepHistory && a.historyPath == b.historyPath && a.indexes == b.indexes &&
           a.ussd.code == b.ussd.code && a.ussd.reply == b.ussd.reply && a.ussd.cancel == b.ussd.cancel;
}

// Bounds every accepted request must keep. Fields that belong to other kinds must stay empty: a
// List request, for example, carries no recipients, text, centre, item or indexes.
void checkRanges(const TWatcherRequest &r)
{
    FUZZ_CHECK(r.waitSeconds == -1 || (r.waitSeconds >= 1 && r.waitSeconds <= 99999));
    FUZZ_CHECK(r.waitDelivery >= 0 && r.waitDelivery <= 99999);
    const TMessageRequest &m = r.message;
    FUZZ_CHECK(m.maxParts >= 1 && m.maxParts <= 255);
    FUZZ_CHECK(m.centre.size() <= 64 && r.item.size() <= 32);
    FUZZ_CHECK(r.ussd.code.size() <= 400 && r.ussd.reply.size() <= 400);
    FUZZ_CHECK(m.text.isValidUtf16());
    FUZZ_CHECK(r.memory.empty() || r.memory == "SM" || r.memory == "ME" || r.memory == "MT" || r.memory == "SR");
    // The flag and a non-empty path go together, so neither the flag alone nor a path alone is
    // ever accepted.
    FUZZ_CHECK(r.keepHistory == !r.historyPath.empty());
    if (r.keepHistory)
        FUZZ_CHECK(r.historyPath.front() == '/' && r.historyPath.size() <= 4096 &&
                   r.historyPath.find('\0') == std::string::npos);
    if (r.kind == K::Send) {
        FUZZ_CHECK(!m.recipients.empty() && m.recipients.size() <= 100);
        for (const std::string &number : m.recipients)
            FUZZ_CHECK(number.size() <= 64);
    } else {
        FUZZ_CHECK(m.recipients.empty() && m.text.isEmpty() && m.centre.empty());
    }
    FUZZ_CHECK(r.kind == K::Query || r.item.empty());
    FUZZ_CHECK(r.kind == K::List || (r.memory.empty() && !r.unreadOnly));
    // Query and Delete requests carry none of the output flags (json, quiet, history).
    FUZZ_CHECK(r.kind != K::Query || (!r.json && !r.quiet && !r.keepHistory));
    FUZZ_CHECK(r.kind != K::Delete || (!r.json && !r.quiet && !r.keepHistory));
    if (r.kind == K::Delete) {
        // Delete needs 1 to 1000 indexes, each in 0..999.
        FUZZ_CHECK(!r.indexes.empty() && r.indexes.size() <= 1000);
        for (int index : r.indexes)
            FUZZ_CHECK(index >= 0 && index <= 999);
    } else {
        FUZZ_CHECK(r.indexes.empty());
    }
}

// A refused line must carry a non-empty message. An accepted one must fit MaxRequestLine and keep
// the ranges. It must also be written as a single line that parses back to the same request and is
// written identically again, so writing settles after one round.
void request(const std::string &line)
{
    TWatcherRequest r;
    try {
        r = ParseWatcherRequest(line);
    } catch (const ERequest &e) {
        FUZZ_CHECK(*e.what() != '\0');
        return;
    }
    FUZZ_CHECK(line.size() <= MaxRequestLine);
    checkRanges(r);
    const std::string written = WatcherRequestLine(r);
    FUZZ_CHECK(written.find('\n') == std::string::npos);
    TWatcherRequest back;
    try {
        back = ParseWatcherRequest(written);
    } catch (const ERequest &e) {
        // The written line is printed before failing, so the form the parser refused shows in the
        // fuzzer's log.
        std::fprintf(stderr, "written line refused: %s\n%s\n", e.what(), written.c_str());
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(sameRequest(back, r));
    FUZZ_CHECK(WatcherRequestLine(back) == written);
}

void interrupt(const std::string &line)
{
    int signal = 0;
    try {
        signal = ParseInterruptLine(line);
    } catch (const ERequest &e) {
        FUZZ_CHECK(*e.what() != '\0');
        return;
    }
    // A return of 0 marks a line that is no interrupt; such a line is not checked further.
    if (signal == 0)
        return;
    FUZZ_CHECK(signal == SIGINT || signal == SIGTERM);
    FUZZ_CHECK(ParseInterruptLine(InterruptLine(signal)) == signal);
    // The same line must not also parse as a request, so the two kinds of line can never be
    // mistaken for each other.
    bool request = true;
    try {
        ParseWatcherRequest(line);
    } catch (const ERequest &) {
        request = false;
    }
    FUZZ_CHECK(!request);
}

// Each kind has its own writer. Error leaves the switch and goes to ErrorAnswer, the only writer
// that takes both text and status.
std::string answerLine(const TWatcherAnswer &a)
{
    switch (a.kind) {
    case TWatcherAnswer::TKind::Out: return OutAnswer(a.text);
    case TWatcherAnswer::TKind::Err: return ErrAnswer(a.text);
    case TWatcherAnswer::TKind::Status: return StatusAnswer(a.status);
    case TWatcherAnswer::TKind::Error: break;
    }
    return ErrorAnswer(a.text, a.status);
}

void answer(const std::string &line)
{
    TWatcherAnswer a;
    try {
        a = ParseWatcherAnswer(line);
    } catch (const ERequest &e) {
        FUZZ_CHECK(*e.what() != '\0');
        return;
    }
    FUZZ_CHECK(a.status >= 0 && a.status <= 255);
    // This parse sits outside any try, so a written answer that the parser refuses throws out of
    // the fuzz target.
    const TWatcherAnswer back = ParseWatcherAnswer(answerLine(a));
    FUZZ_CHECK(back.kind == a.kind && back.text == a.text && back.status == a.status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string line(reinterpret_cast<const char *>(data), size);
    request(line);
    interrupt(line);
    answer(line);
    return 0;
}
