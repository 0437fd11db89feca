/*
 * Unlocks the SIM by AT command, one asynchronous step after another, each started from the
 * previous answer. It asks AT+CPIN? first, then tries the tries-left commands in turn, then reads
 * the code or codes from the terminal or the pin file, sends them masked and reports the result.
 * Every answer callback is wrapped by guarded, so an answer that arrives after TImpl is gone is
 * dropped. done_ is called with 0, 1 or 2.
 */
#include "simunlock.h"

#include "pinanswers.h"
#include "pinentry.h"
#include "secrettext.h"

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

// One line from fd into code (its CR LF dropped), a byte at a time so that
// no buffer but code's holds it. A line too long is no code ("?").
void readCodeLine(int fd, std::string &code)
{
    // With room for 40 bytes reserved up front, push_back never reallocates, since at most 32
    // bytes and a '?' are added. No released buffer is left holding an earlier copy of the code.
    code.reserve(MostCodeBytes + 8);
    bool tooLong = false;
    char c = 0;
    for (;;) {
        // An interrupted read is retried. End of file or an error ends the line as a newline does,
        // so a file whose last line has no newline still yields that line.
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        // Once 32 bytes are held, the rest of the line is still read but dropped, so the next call
        // starts at the next line. A 40-byte line keeps 32 bytes and sets tooLong.
        if (code.size() >= MostCodeBytes)
            tooLong = true;
        else
            code.push_back(c);
    }
    // c held the last byte read, so it is cleared to keep no byte of the code in the local.
    c = 0;
    // Only one trailing CR is dropped, so "1234\r\n" gives "1234".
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
    // Prompting and the echo change happen only when stdin is a terminal whose attributes can be
    // read. Piped input is read silently as it comes.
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
        // The user's Enter was not echoed, so the newline is written here.
        std::fputs("\n", stderr);
    }
}

}  // namespace

// The checks run in order: a regular file, owned by the real uid, with no group or other
// permission bits. For mode 0100640, st_mode & 077 is 040, so the file is refused as "mode 0640".
std::string PinFileProblem(const std::string &path, const struct stat &st)
{
    if (!S_ISREG(st.st_mode))
        return "--pin-file " + path + " is not a regular file";
    if (st.st_uid != getuid())
        return "--pin-file " + path + " is not yours (its owner is uid " + std::to_string(st.st_uid) +
               "): the code is read only from a file of your own";
    if (st.st_mode & 077) {
        char mode[8];
        // Masking with 07777 drops the file-type bits, so 0100600 prints as "0600". The buffer
        // holds the four digits and the NUL.
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        return "--pin-file " + path + " may be read by others (mode " + mode + "): make it 0600";
    }
    return std::string();
}

// stat follows a symbolic link, so the checks apply to the file the path reaches. readCodes checks
// again with fstat on the descriptor it actually opened.
std::string PinFileRefusal(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "cannot read --pin-file " + path + ": " + std::strerror(errno);
    return PinFileProblem(path, st);
}

class TSimUnlock::TImpl {
public:
    TImpl(TPhoneSession &phone, const TUnlockOptions &options, std::function<void(int status)> done)
        : phone_(phone), puk_(options.puk), lastTry_(options.lastTry), quietReady_(options.quietReady),
          pinFile_(options.pinFile), port_(options.port), done_(std::move(done))
    {
        // The constructor sends the first question right away; every later step is started from an
        // answer.
        phone_.AskAnyAnswer("AT+CPIN?", guarded([this](const TCommandAnswer &a) { stateAnswered(a); }));
    }

private:
    // An answer that comes once this object is gone (a watch's unlock
    // replaced after a restart) is nobody's.
    TPhoneSession::TAnswered guarded(TPhoneSession::TAnswered f)
    {
        // The lambda holds only a weak_ptr to alive_, so once TImpl is destroyed lock() yields
        // null and f is not called.
        return [alive = std::weak_ptr<bool>(alive_), f = std::move(f)](const TCommandAnswer &a) {
            if (alive.lock())
                f(a);
        };
    }

    const char *codeName() const { return puk_ ? "PUK" : "PIN"; }

    void stateAnswered(const TCommandAnswer &a)
    {
        // The state comes from the first information line that reads as one. If none does and the
        // command failed, the final line is read instead, as with "+CME ERROR: 10".
        TPinAnswer state;
        for (const std::string &line : a.information) {
            state = ReadPinState(line);
            if (state.state != TPinState::Unknown)
                break;
        }
        if (state.state == TPinState::Unknown && !a.Ok())
            state = ReadPinState(a.final.line);
        // Ready ends with 0. A PIN or PUK state that does not match puk_ is refused with 2.
        // Unknown after a failed command is the phone's failure, 1; unknown after OK is refused.
        // Any other state, PIN2 for one, is refused.
        switch (state.state) {
        case TPinState::Ready:
            if (!quietReady_)
                phone_.Console().Out("the SIM is ready; nothing to enter");
            done_(0);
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
                done_(1);
                return;
            }
            return refuse("the phone's answer to AT+CPIN? does not say what the SIM wants");
        default:
            return refuse("the SIM's state is '" + PinStateName(state) + "', which vorsms pin does not enter");
        }
        // want_ must be set before askTries, because every tries answer is read with For(want_).
        want_ = state.state;
        askTries(0, [this](int tries) { triesRead(tries); });
    }

    void refuse(const std::string &why)
    {
        phone_.Console().Complain(why);
        done_(2);
    }

    // The tries left for the code wanted, from the first command in turn
    // that tells them; -1 when none does.
    void askTries(std::size_t next, std::function<void(int)> done)
    {
        if (next >= std::size(TriesCommands)) {
            done(-1);
            return;
        }
        phone_.AskAnyAnswer(TriesCommands[next], guarded([this, next, done](const TCommandAnswer &a) {
            // A failing command, or an answer with no count for want_, gives -1 and moves on to
            // the next command. If AT+CPINR is refused, AT+QPINC? is asked next.
            const int tries = a.Ok() ? ReadPinTries(a.information).For(want_) : -1;
            if (tries >= 0)
                done(tries);
            else
                askTries(next + 1, done);
        }));
    }

    // A count of -1 (none of the commands said) goes on to entry, as does 2 or more. Zero is
    // always refused; one is refused unless lastTry_ is set.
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
        // An entry whose line is empty carries in refused the reason the codes cannot be sent.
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
        // Only this masked form is passed for display; the real line is moved into AskSecret.
        const std::string shown = puk_ ? "AT+CPIN=\"****\",\"****\"" : "AT+CPIN=\"****\"";
        phone_.AskSecret(std::move(line), shown, guarded([this](const TCommandAnswer &a) { entered(a); }));
    }

    bool readCodes(std::string &first, std::string &second)
    {
        if (pinFile_.empty()) {
            readCodeFromTerminal(puk_ ? "PUK: " : "PIN: ", first);
            if (puk_)
                readCodeFromTerminal("new PIN: ", second);
            return true;
        }
        // O_NOCTTY keeps a terminal device from becoming the controlling terminal, and O_CLOEXEC
        // keeps the descriptor from passing to child processes.
        const int fd = ::open(pinFile_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            refuse("cannot read --pin-file " + pinFile_ + ": " + std::strerror(errno));
            return false;
        }
        struct stat st {};
        // The checks are repeated on the opened descriptor, so the file read is the one checked
        // even if the path changed since PinFileRefusal.
        const std::string problem =
            ::fstat(fd, &st) != 0 ? "cannot read --pin-file " + pinFile_ : PinFileProblem(pinFile_, st);
        if (!problem.empty()) {  // changed since it was checked
            ::close(fd);
            refuse(problem);
            return false;
        }
        // For a PUK the file holds two lines, the PUK then the new PIN. A missing second line
        // leaves second empty.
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
            done_(0);
            return;
        }
        using K = TFinalResult::TKind;
        // A code counts as wrong only when the command ended with plain ERROR or with +CME ERROR
        // 16. A timeout or any other error counts as the phone's failure.
        const bool wrong = a.end == TCommandAnswer::TEnd::Final &&
                           (a.final.kind == K::Error || (a.final.kind == K::CmeError && a.final.code == 16));
        if (!wrong) {
            phone_.Console().Complain(AnswerProblem(puk_ ? "AT+CPIN=\"****\",\"****\"" : "AT+CPIN=\"****\"", a,
                                                    phone_.WaitSeconds()));
            done_(1);
            return;
        }
        // The tries are read again from the first command, so the user learns what is left. A
        // wrong PIN with 0 tries left adds the advice to enter the PUK.
        askTries(0, [this](int tries) {
            std::string text = std::string("wrong ") + codeName();
            if (tries < 0)
                text += ": the phone does not say how many tries are left";
            else
                text += ": " + std::to_string(tries) + (tries == 1 ? " try left" : " tries left");
            if (tries == 0 && !puk_)
                text += "; the SIM now wants its PUK: vorsms pin --puk --port " + port_;
            phone_.Console().Out(text);
            done_(1);
        });
    }

    TPhoneSession &phone_;
    const bool puk_, lastTry_, quietReady_;
    const std::string pinFile_, port_;
    std::function<void(int status)> done_;
    // This object is the one the guarded lambdas watch; it goes away with TImpl.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    TPinState want_ = TPinState::SimPin;
};


// impl_ owns the whole exchange, so destroying TSimUnlock silences any answers still pending.
TSimUnlock::TSimUnlock(TPhoneSession &phone, const TUnlockOptions &options, std::function<void(int status)> done)
    : impl_(std::make_unique<TImpl>(phone, options, std::move(done)))
{
}

TSimUnlock::~TSimUnlock() = default;
