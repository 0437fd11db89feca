// A phone that answers the submission exchange from a script, for driving
// the command driver and TSendExchange without a line: each write the exchange makes takes the next
// answer of the script (possibly none), and the test hands the answered bytes
// back split as it likes, advancing a fake clock whenever nothing is waiting
// (a phone cannot answer a write before it was made, so by default the clock
// stands still while bytes are delivered).
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "commanddriver.h"
#include "sendexchange.h"

struct ScriptedPhone {
    std::vector<std::string> answers;  // one per write, in order
    std::size_t nextAnswer = 0;
    std::string output;                // answered, not yet delivered
    std::vector<std::string> writes;   // what the exchange wrote
    std::vector<TMillis> writeTimes;
    std::vector<std::size_t> undelivered;  // bytes of output not yet delivered at each write
    TMillis now = 0;
    int failWrite = -1;  // this write (0-based) throws

    TCommandDriver::TWrite writer()
    {
        return [this](const std::string &bytes) {
            const int index = int(writes.size());
            writes.push_back(bytes);
            writeTimes.push_back(now);
            undelivered.push_back(output.size());
            if (index == failWrite)
                throw std::runtime_error("Unable to write to com port /dev/test: the write timed out");
            if (nextAnswer < answers.size())
                output += answers[nextAnswer++];
        };
    }
    TCommandDriver::TClock clock()
    {
        return [this] { return now; };
    }
};

// The command driver on the scripted phone's line, and a send exchange on it.
struct ScriptedSession {
    explicit ScriptedSession(ScriptedPhone &phone) : driver(phone.writer(), phone.clock()), exchange(driver) {}
    TCommandDriver driver;
    TSendExchange exchange;
};

// Runs a started exchange to its end. pieces(n) says how many of the n
// waiting bytes the line delivers next (1..n); each delivery and each timer
// turn takes step ms of the fake clock.
// Stops early once until() holds.
template <class Pieces, class Until = bool (*)()>
void runExchange(ScriptedSession &session, ScriptedPhone &phone, Pieces pieces, TMillis step = 0,
                 Until until = [] { return false; })
{
    for (int guard = 0; session.exchange.Busy() && !until() && guard < 100000; ++guard) {
        if (!phone.output.empty()) {
            const std::size_t n = pieces(phone.output.size());
            const std::string chunk = phone.output.substr(0, n);
            phone.output.erase(0, n);
            phone.now += step;
            session.driver.Feed(chunk);
            session.driver.OnTime();
            continue;
        }
        const TMillis wake = session.driver.WakeAt();
        if (wake > phone.now)
            phone.now = wake;
        session.driver.OnTime();
    }
}

inline std::size_t wholeChunks(std::size_t n) { return n; }
