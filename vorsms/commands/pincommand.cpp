#include "pincommand.h"

#include "phonesession.h"
#include "pinanswers.h"
#include "pinentry.h"
#include "secrettext.h"
#include "watchsocket.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The commands that tell the tries left, the standard one first, then the
// vendors' (pinanswers.h reads each): the first that says is taken.
const char *const TriesCommands[] = {"AT+CPINR", "AT+QPINC?", "AT^CPIN?", "AT+CPINC?", "AT+XPINCNT"};

// The longest line taken as a code; a longer one is refused as no code.
constexpr std::size_t MostCodeBytes = 32;

void pinOperands(const std::vector<std::string> &operands, TWorkRequest &)
{
    if (!operands.empty())
        throw EUsage("pin takes no operands: the PIN is read from standard input or --pin-file FILE, "
                     "never from the command line");
}

// Why the file may not hold a code, or empty: it must be the user's own and
// readable by nobody else.
std::string fileProblem(const std::string &path, const struct stat &st)
{
    if (!S_ISREG(st.st_mode))
        return "--pin-file " + path + " is not a regular file";
    if (st.st_uid != getuid())
        return "--pin-file " + path + " is not yours (its owner is uid " + std::to_string(st.st_uid) +
               "): the code is read only from a file of your own";
    if (st.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        return "--pin-file " + path + " may be read by others (mode " + mode + "): make it 0600";
    }
    return std::string();
}

void pinCheck(TWorkRequest &r)
{
    if (!r.pinFile.empty()) {
        struct stat st {};
        if (::stat(r.pinFile.c_str(), &st) != 0)
            throw ERefusal("cannot read --pin-file " + r.pinFile + ": " + std::strerror(errno));
        const std::string problem = fileProblem(r.pinFile, st);
        if (!problem.empty())
            throw ERefusal(problem);
    }
    std::string why;
    const std::string socket = WatchSocketPath(r.port, &why);
    if (!socket.empty() && ProbeSocket(socket) == TSocketState::Live)
        throw ERefusal("a watch holds " + r.port + ", and a PIN is never handed to one: stop the watch, "
                       "enter the PIN, then start the watch again");
}

// One line from fd into code (its CR LF dropped), a byte at a time so that
// no buffer but code's holds it. A line too long is no code ("?").
void readCodeLine(int fd, std::string &code)
{
    code.reserve(MostCodeBytes + 8);
    bool tooLong = false;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        if (code.size() >= MostCodeBytes)
            tooLong = true;
        else
            code.push_back(c);
    }
    c = 0;
    if (!code.empty() && code.back() == '\r')
        code.pop_back();
    if (tooLong) {
        WipeText(code);
        code.push_back('?');
    }
}

// From a terminal: asked for, with its echo off.
void readCodeFromTerminal(const char *prompt, std::string &code)
{
    termios saved {};
    const bool tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::fputs(prompt, stderr);
        std::fflush(stderr);
    }
    readCodeLine(STDIN_FILENO, code);
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
}

class TPinWork : public TWork {
public:
    TPinWork(const TWorkRequest &r, TPhoneSession &phone)
        : phone_(phone), puk_(r.puk), lastTry_(r.lastTry), pinFile_(r.pinFile), port_(r.port)
    {
        phone_.AskAnyAnswer("AT+CPIN?", [this](const TCommandAnswer &a) { stateAnswered(a); });
    }

private:
    const char *codeName() const { return puk_ ? "PUK" : "PIN"; }

    void stateAnswered(const TCommandAnswer &a)
    {
        TPinAnswer state;
        for (const std::string &line : a.information) {
            state = ReadPinState(line);
            if (state.state != TPinState::Unknown)
                break;
        }
        if (state.state == TPinState::Unknown && !a.Ok())
            state = ReadPinState(a.final.line);
        switch (state.state) {
        case TPinState::Ready:
            phone_.Console().Out("the SIM is ready; nothing to enter");
            phone_.End(0);
            return;
        case TPinState::SimPin:
            if (puk_)
                return refuse("the SIM wants its PIN, not its PUK: vorsms pin --port " + port_);
            break;
        case TPinState::SimPuk:
            if (!puk_)
                return refuse("the SIM wants its PUK (a wrong PIN too many): enter it and a new PIN with "
                              "vorsms pin --puk --port " + port_);
            break;
        case TPinState::Unknown:
            if (!a.Ok()) {
                phone_.Console().Complain(AnswerProblem("AT+CPIN?", a, phone_.WaitSeconds()));
                phone_.End(1);
                return;
            }
            return refuse("the phone's answer to AT+CPIN? does not say what the SIM wants");
        default:
            return refuse("the SIM's state is '" + PinStateName(state) + "', which vorsms pin does not enter");
        }
        want_ = state.state;
        askTries(0, [this](int tries) { triesRead(tries); });
    }

    void refuse(const std::string &why)
    {
        phone_.Console().Complain(why);
        phone_.End(2);
    }

    // The tries left for the code wanted, from the first command in turn
    // that tells them; -1 when none does.
    void askTries(std::size_t next, std::function<void(int)> done)
    {
        if (next >= std::size(TriesCommands)) {
            done(-1);
            return;
        }
        phone_.AskAnyAnswer(TriesCommands[next], [this, next, done](const TCommandAnswer &a) {
            const int tries = a.Ok() ? ReadPinTries(a.information).For(want_) : -1;
            if (tries >= 0)
                done(tries);
            else
                askTries(next + 1, done);
        });
    }

    void triesRead(int tries)
    {
        if (tries == 0)
            return refuse(std::string("no tries of the ") + codeName() + " are left");
        if (tries == 1 && !lastTry_)
            return refuse(puk_ ? "one try left: a wrong PUK now makes the SIM useless; give --last-try to enter it"
                               : "one try left: a wrong PIN now asks for the PUK; give --last-try to enter it");
        enter();
    }

    // Reads the codes, and sends them at once; nothing of them is kept.
    void enter()
    {
        std::string first, second;
        if (!readCodes(first, second))
            return;
        TPinEntry entry = puk_ ? PukEntryCommand(first, second) : PinEntryCommand(first);
        WipeText(first);
        WipeText(second);
        if (entry.line.empty()) {
            WipeText(entry.line);
            return refuse(entry.refused);
        }
        std::string line;
        line.reserve(64);  // on the heap, so that each move hands the buffer on
        line.append(entry.line);
        WipeText(entry.line);
        const std::string shown = puk_ ? "AT+CPIN=\"****\",\"****\"" : "AT+CPIN=\"****\"";
        phone_.AskSecret(std::move(line), shown, [this](const TCommandAnswer &a) { entered(a); });
    }

    bool readCodes(std::string &first, std::string &second)
    {
        if (pinFile_.empty()) {
            readCodeFromTerminal(puk_ ? "PUK: " : "PIN: ", first);
            if (puk_)
                readCodeFromTerminal("new PIN: ", second);
            return true;
        }
        const int fd = ::open(pinFile_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            refuse("cannot read --pin-file " + pinFile_ + ": " + std::strerror(errno));
            return false;
        }
        struct stat st {};
        const std::string problem =
            ::fstat(fd, &st) != 0 ? "cannot read --pin-file " + pinFile_ : fileProblem(pinFile_, st);
        if (!problem.empty()) {  // changed since it was checked
            ::close(fd);
            refuse(problem);
            return false;
        }
        readCodeLine(fd, first);
        if (puk_)
            readCodeLine(fd, second);
        ::close(fd);
        return true;
    }

    void entered(const TCommandAnswer &a)
    {
        if (a.Ok()) {
            phone_.Console().Out("unlocked");
            phone_.End(0);
            return;
        }
        using K = TFinalResult::TKind;
        const bool wrong = a.end == TCommandAnswer::TEnd::Final &&
                           (a.final.kind == K::Error || (a.final.kind == K::CmeError && a.final.code == 16));
        if (!wrong) {
            phone_.Console().Complain(AnswerProblem(puk_ ? "AT+CPIN=\"****\",\"****\"" : "AT+CPIN=\"****\"", a,
                                                    phone_.WaitSeconds()));
            phone_.End(1);
            return;
        }
        askTries(0, [this](int tries) {
            std::string text = std::string("wrong ") + codeName();
            if (tries < 0)
                text += ": the phone does not say how many tries are left";
            else
                text += ": " + std::to_string(tries) + (tries == 1 ? " try left" : " tries left");
            if (tries == 0 && !puk_)
                text += "; the SIM now wants its PUK: vorsms pin --puk --port " + port_;
            phone_.Console().Out(text);
            phone_.End(1);
        });
    }

    TPhoneSession &phone_;
    const bool puk_, lastTry_;
    const std::string pinFile_, port_;
    TPinState want_ = TPinState::SimPin;
};

std::unique_ptr<TWork> startPin(const TWorkRequest &r, TPhoneSession &phone, const TWorkShared &)
{
    return std::make_unique<TPinWork>(r, phone);
}

}  // namespace

const TCommand PinEntry{
    "pin",
    TWorkRequest::TKind::Pin,
    {TField::Port, TField::PinFile, TField::Puk, TField::LastTry, TField::Wait, TField::Dialect, TField::Force},
    "--port DEV [--pin-file FILE] [--puk] [--last-try]",
    "enter the SIM's PIN, read from standard input (one line)\n"
    "or --pin-file FILE, never from the command line; with\n"
    "--puk the PUK and a new PIN (two lines). AT+CPIN? first:\n"
    "a ready SIM is left alone. With one try left nothing is\n"
    "entered unless --last-try. Exit 1 for a wrong code (the\n"
    "tries left said); the codes are never shown, logged or\n"
    "kept. Never handed to a watch.",
    pinOperands,
    pinCheck,
    startPin,
    nullptr,
};
