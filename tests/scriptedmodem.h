// A modem session with no port and no real waiting, for running vorsms work
// in the test's own process: a clock the test moves on by hand (whatever
// falls due meanwhile fires at its own time, in order), a phone on the line
// that answers each command line from a script, and the phone session of a
// piece of work over them with a console that keeps every line printed.
#pragma once

#include <QByteArrayList>
#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "modemclock.h"
#include "modemline.h"
#include "modemsession.h"
#include "phonesession.h"
#include "seriallink.h"

// Time stands still until Advance moves it on.
class TFakeClock : public TModemClock {
public:
    TMillis Now() const override { return now_; }

    std::unique_ptr<TClockTimer> Timer(std::function<void()> due) override
    {
        return std::make_unique<TFakeTimer>(*this, std::move(due));
    }

    // f at that time on the clock (now when it has passed), after whatever
    // else is due then and was started or scheduled before.
    void Schedule(TMillis at, std::function<void()> f)
    {
        events_.push_back({std::max(at, now_), ++started_, std::move(f)});
    }

    // What is due now, and the event loop's queued work, until nothing is.
    void Settle() { Advance(0); }

    // ms pass: each timer and scheduled function that falls due meanwhile
    // fires at its own time (those due at the same time in the order they
    // were started), the event loop's queued work done after each.
    void Advance(TMillis ms)
    {
        const TMillis until = now_ + ms;
        for (int guard = 0; guard < 100000; ++guard) {
            turnEventLoop();
            TMillis at = -1;
            long order = 0;
            TFakeTimer *timer = nullptr;
            auto event = events_.end();
            const auto earlier = [&](TMillis a, long o) {
                return a >= 0 && a <= until && (at < 0 || a < at || (a == at && o < order));
            };
            for (TFakeTimer *t : timers_)
                if (earlier(t->at, t->order)) {
                    at = t->at;
                    order = t->order;
                    timer = t;
                }
            for (auto e = events_.begin(); e != events_.end(); ++e)
                if (earlier(e->at, e->order)) {
                    at = e->at;
                    order = e->order;
                    timer = nullptr;
                    event = e;
                }
            if (at < 0)
                break;
            now_ = at;
            if (timer) {
                timer->at = -1;
                timer->due();
            } else {
                const std::function<void()> f = std::move(event->f);
                events_.erase(event);
                f();
            }
        }
        now_ = until;
        turnEventLoop();
    }

private:
    struct TFakeTimer : TClockTimer {
        TFakeTimer(TFakeClock &clock, std::function<void()> f) : clock(clock), due(std::move(f))
        {
            clock.timers_.push_back(this);
        }
        ~TFakeTimer() override { clock.timers_.remove(this); }
        void Start(TMillis ms) override
        {
            at = clock.now_ + std::max<TMillis>(ms, 0);
            order = ++clock.started_;
        }
        void Stop() override { at = -1; }

        TFakeClock &clock;
        std::function<void()> due;
        TMillis at = -1;
        long order = 0;
    };

    // Work queued for the event loop (an end said after the current event,
    // a turn with the memory let go) runs before time moves on; a few
    // rounds, as queued work may queue more.
    static void turnEventLoop()
    {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    struct TEvent {
        TMillis at;
        long order;
        std::function<void()> f;
    };

    TMillis now_ = 0;
    long started_ = 0;
    std::list<TFakeTimer *> timers_;
    std::list<TEvent> events_;
};

// How the phone answers one command line.
struct TPhoneAnswer {
    std::string line;       // the command line without its CR; ending in '*': a prefix
    std::string answer;     // the bytes it says to it
    // An answer that ends in the prompt "> " takes a body up to its Ctrl-Z
    // (or ESC, which cancels it), and then this is said, if anything.
    std::string afterBody;
    TMillis delay = 0;      // before the answer; a prompting command's: before afterBody
    bool always = false;    // every time; otherwise once, the first unused rule that fits
};
using TPhoneScript = std::vector<TPhoneAnswer>;

inline const std::string Ok = "\r\nOK\r\n";
inline const std::string Prompt = "\r\n> ";
inline std::string Sent(int reference)
{
    return "\r\n+CMGS: " + std::to_string(reference) + "\r\n\r\nOK\r\n";
}

// The phone at the far end of the line: it keeps every write as it came,
// and answers each command line as the script says, scheduled on the clock
// (never inside the write). A command no rule fits gets nothing; a phone
// that echoes has the echo in its answers.
class TScriptedPhone : public TModemLine {
public:
    explicit TScriptedPhone(TFakeClock &clock) : clock_(clock) {}

    void Write(const std::string &bytes) override
    {
        written.push_back(QByteArray::fromStdString(bytes));
        input_ += bytes;
        for (;;) {
            if (body_) {
                const std::size_t end = input_.find_first_of("\x1a\x1b");
                if (end == std::string::npos)
                    return;
                const bool sent = input_[end] == '\x1a';
                input_.erase(0, end + 1);
                if (sent && !body_->afterBody.empty())
                    Say(body_->afterBody, body_->delay);
                body_.reset();
                continue;
            }
            const std::size_t cr = input_.find('\r');
            if (cr == std::string::npos)
                return;
            const std::string line = input_.substr(0, cr);
            input_.erase(0, cr + 1);
            command(line);
        }
    }
    int LinkCount() const override { return 1; }
    bool Connected() const override { return true; }

    // The rules are tried in order.
    void Script(const TPhoneScript &script) { rules_.insert(rules_.end(), script.begin(), script.end()); }

    // Unsolicited bytes: ms from now, or at a time on the clock.
    void Say(const std::string &bytes, TMillis ms = 0) { SayAt(clock_.Now() + ms, bytes); }
    void SayAt(TMillis at, const std::string &bytes)
    {
        clock_.Schedule(at, [this, bytes] {
            if (OnReceived)
                OnReceived(bytes);
        });
    }

    void LoseLink(const std::string &why)
    {
        if (OnLinkLost)
            OnLinkLost(EComPort(EComPort::TOrigin::System, why));
    }

    QByteArrayList written;

private:
    void command(const std::string &line)
    {
        for (auto it = rules_.begin(); it != rules_.end(); ++it) {
            const bool prefix = !it->line.empty() && it->line.back() == '*';
            const bool fits = prefix ? line.compare(0, it->line.size() - 1, it->line, 0, it->line.size() - 1) == 0
                                     : line == it->line;
            if (!fits)
                continue;
            const TPhoneAnswer rule = *it;
            if (!rule.always)
                rules_.erase(it);
            if (rule.answer.size() >= 2 && rule.answer.compare(rule.answer.size() - 2, 2, "> ") == 0)
                body_ = rule;
            Say(rule.answer, body_ ? 0 : rule.delay);
            return;
        }
    }

    TFakeClock &clock_;
    TPhoneScript rules_;
    std::string input_;
    std::optional<TPhoneAnswer> body_;  // the rule of the prompting command whose body comes
};

// Every line a piece of work printed, in order: "out: ..." and "err: ...".
class TCollectingConsole : public TConsole {
public:
    void Out(const std::string &line) override { lines << "out: " + QString::fromStdString(line); }
    void Err(const std::string &line) override { lines << "err: " + QString::fromStdString(line); }
    QStringList lines;
};

// The session over the scripted phone, and a piece of work's phone session
// over it as TOwnPhone makes one: a lost link or a failed write ends it.
struct TScriptedModem {
    explicit TScriptedModem(int waitSeconds = -1)
        : phone(clock), session(phone, clock),
          work(session, console, waitSeconds, [this](int s) { status = s; })
    {
        session.OnLinkLost = [this](const EComPort &error) { work.LinkLost(error); };
        session.OnWriteFailed = [this](const EComPort &error) {
            work.Console().Complain(error.what());
            work.End(1);
        };
    }

    // What the phone received, each write as it came; CR, Ctrl-Z and ESC
    // as <CR>, <^Z> and <ESC>, for messages a reader can follow.
    QStringList Written() const
    {
        QStringList out;
        for (QByteArray w : phone.written)
            out << QString::fromLatin1(w.replace('\r', "<CR>").replace('\x1a', "<^Z>").replace('\x1b', "<ESC>"));
        return out;
    }

    TFakeClock clock;
    TScriptedPhone phone;
    TModemSession session;
    TCollectingConsole console;
    std::optional<int> status;  // the work's end
    TPhoneSession work;
};
