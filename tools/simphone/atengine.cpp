/*
 * Runs a modem's AT command interpreter over a byte stream: feed() passes each byte to consume(),
 * which sends it by state to onCommandByte (building a line), onSubmitByte (collecting a PDU or
 * text after the prompt) or onRunningByte (input that arrives while a command is in progress). A
 * finished line or a Ctrl-Z starts a Step; finishInto runs it through runLine, execute and
 * executeStorage or the submit and write finishers, then replays the bytes queued meanwhile.
 * Unless deferred_ is set, each step is finished right after the byte that started it; otherwise
 * it waits for finish(). Replies and events collect in an AtOutput. Messages and status reports
 * come in through receive() and routeReport(), and their unsolicited lines wait in lists that the
 * take* methods empty.
 */
#include "atengine.h"

#include <algorithm>

#include "deliverpdu.h"
#include "pinmask.h"
#include "simcommands.h"
#include "storedpdu.h"

using namespace simphone;

namespace {

// Bytes past this are dropped and only lineOverflow_ is set, so runLine answers ERROR once the CR
// arrives.
constexpr int MaxLine = 512;                  // longer command lines are refused whole
// 2 × 176 = 352 hex digits; beyond that pdu_ stops growing and pduOverflow_ turns the submission
// or write into an error.
constexpr int MaxPduDigits = 2 * (12 + 164);  // centre part plus the largest TPDU
// The largest <length> that AT+CMGS and AT+CMGW accept; 0 is refused as well.
constexpr int MaxTpduOctets = 164;
constexpr int MaxText = 1600;                // ten parts' worth, as a phone that splits it
// Ctrl-Z ends a PDU or text and ESC cancels it; backspace and delete take back one character of a
// command line.
constexpr char CtrlZ = 26;
constexpr char Esc = 27;
constexpr char Backspace = 8;
constexpr char Delete = 127;

// Bare result codes; framed() adds the line ends that the behaviour asks for.
const QByteArray Ok = "OK";
const QByteArray Error = "ERROR";

// TS 27.005 3.2.5 message service failure result.
QByteArray cmsError(int code) { return "+CMS ERROR: " + QByteArray::number(code); }
// TS 27.007 9.2 mobile termination error result.
QByteArray cmeError(int code) { return "+CME ERROR: " + QByteArray::number(code); }

// A status report's octets in its memory record: a SIM's EF-SMS record
// holds 176, and a report is far shorter.
constexpr int RecordOctets = 176;

// Skips the centre part by its own length octet and tests TP-MTI in the first TPDU octet. For a
// PDU starting "07", the first TPDU octet is read at hex digits 16–17. Any non-hex field gives
// false.
bool isStatusReport(const QByteArray &pdu)
{
    bool ok = false;
    const int centre = pdu.left(2).toInt(&ok, 16);
    const int first = ok ? pdu.mid(2 + 2 * centre, 2).toInt(&ok, 16) : 0;
    // MTI 2 (binary 10) is an SMS-STATUS-REPORT; for example, a first octet of 0x06 & 3 gives 2.
    return ok && (first & 0x03) == 0x02;
}

// The full TS 27.005 3.4.1 list, <ds> 1 left out where reports are only stored.
QByteArray fullCnmiList(bool directReports)
{
    // With directReports false this gives "(0-3),(0-3),(0-3),(0,2),(0,1)", which leaves <ds> 1 out
    // of the offer.
    return QByteArray("(0-3),(0-3),(0-3),") + (directReports ? "(0-2)" : "(0,2)") + ",(0,1)";
}

// V.250 ignores blanks in a command line except inside a quoted string.
QByteArray withoutBlanks(const QByteArray &line)
{
    QByteArray out;
    bool quoted = false;
    for (char c : line) {
        // The quote itself is kept and only switches the mode, so `+CSCA = "+44 12"` becomes
        // `+CSCA="+44 12"`.
        if (c == '"')
            quoted = !quoted;
        if (c != ' ' || quoted)
            out += c;
    }
    return out;
}

// Up to max(3, digits of maxValue) digits are accepted, leading zeros included: with maxValue 1,
// "001" gives 1, while "0001" is refused on length before toInt runs. The same cap keeps toInt far
// from overflow.
bool parseDecimal(const QByteArray &s, int maxValue, int *value)
{
    // Three digits at least, as many as maxValue has beyond (an index of a big memory).
    if (s.isEmpty() || s.size() > std::max<qsizetype>(3, QByteArray::number(maxValue).size()))
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    *value = s.toInt();
    // *value has already been written even when this range check fails.
    return *value <= maxValue;
}

// Digits of a telephone number plus the V.250 6.3.1 dial modifiers.
bool isDialString(const QByteArray &s)
{
    // Quotes are not allowed, so callers strip them first. Letters are accepted in either case.
    static const QByteArray allowed = "0123456789*#+ABCDabcdPpTtWw,!@";
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!allowed.contains(c))
            return false;
    return true;
}

// "n,n,n,n,n": at most five one-digit numbers, any of them left out.
bool isCnmiList(const QByteArray &s)
{
    // ",,,1" passes with four fields and an empty string fails. Each field that is present must be
    // a number from 0 to 9, written with at most three digits.
    const QList<QByteArray> parts = s.split(',');
    if (s.isEmpty() || parts.size() > 5)
        return false;
    int v = 0;
    for (const QByteArray &p : parts)
        if (!p.isEmpty() && !parseDecimal(p, 9, &v))
            return false;
    return true;
}

// A 0/1 switch: "=0", "=1".
bool parseSwitch(const QByteArray &args, int *value)
{
    // args carries the "=", so "=1" gives 1; a bare command or "=?" fails here, and callers answer
    // ERROR.
    return args.size() == 2 && args[0] == '=' && parseDecimal(args.mid(1), 1, value);
}

// Only these four fields are set; callers fill in command, index, memory and the rest where they
// apply.
AtEvent event(AtEvent::Kind kind, const QByteArray &line, const QByteArray &result, const QString &detail = {})
{
    AtEvent e;
    e.kind = kind;
    e.line = line;
    e.result = result;
    e.detail = detail;
    return e;
}

// Numbers compared with their "+" left out, as the network routes them.
bool sameNumber(const QString &a, const QByteArray &b)
{
    // An empty b never matches, so a phone with no own number never loops a message back to
    // itself. "+4479" and "4479" compare equal.
    auto bare = [](QByteArray n) { return n.startsWith('+') ? n.mid(1) : n; };
    return !b.isEmpty() && bare(a.toLatin1()) == bare(b);
}

// "(1,2,5)": the indexes AT+CMGD=? offers.
QByteArray indexList(const QList<int> &indexes)
{
    // An empty list gives "()".
    QByteArrayList parts;
    for (int i : indexes)
        parts += QByteArray::number(i);
    return "(" + parts.join(',') + ")";
}

// A listing is one information response; each of its entries goes out as a
// unit of its own, so that unsolicited lines can fall between two entries,
// as they do on Huawei modems. The bytes are the same either way.
QList<QByteArray> entryUnits(const QByteArray &framed)
{
    // Splits the framed text before each "+CMGL:" or "+CMGR:" that starts a line. Applied to every
    // information line, so lines without such an entry come back as a single unit.
    QList<QByteArray> units;
    int from = 0;
    for (int at = 1; at < int(framed.size()); ++at) {
        const bool entry = framed[at - 1] == '\n' && (framed.mid(at, 6) == "+CMGL:" || framed.mid(at, 6) == "+CMGR:");
        // The first entry sits at offset 2, after the leading CR LF; the check at - from > 2 keeps
        // the first unit from being only "\r\n".
        if (entry && at - from > 2) {
            units += framed.mid(from, at - from);
            from = at;
        }
    }
    // The last unit runs to the end and carries the closing line end.
    units += framed.mid(from);
    return units;
}

bool isSubmitLine(const QByteArray &line)
{
    // Looks for the same AT prefix and removes blanks the way runLine does, so "xx at + cmgs = 20"
    // counts as a submit line. Decides whether a finished line takes Step::Prompt, and what
    // waitingFor reports.
    const QByteArray upper = line.trimmed().toUpper();
    const int at = int(upper.indexOf("AT"));
    const QByteArray body = at >= 0 ? withoutBlanks(upper.mid(at + 2)) : QByteArray();
    return body.startsWith("+CMGS=") || body.startsWith("+CMGW=");
}

}  // namespace

// writes and kinds stay parallel: entry i of each describes the same write.
void AtOutput::add(AtWriteKind kind, const QByteArray &bytes)
{
    writes += bytes;
    kinds += kind;
}

// Gives the bytes as the host would receive them; the kinds are dropped.
QByteArray AtOutput::joined() const
{
    QByteArray all;
    for (const QByteArray &w : writes)
        all += w;
    return all;
}

// Runtime state starts as a copy of the behaviour's power-on values, so restart() can go back to
// the same ones. The clock reads local time until it is replaced.
AtEngine::AtEngine(PhoneIdentity identity, AtBehaviour behaviour)
    : identity_(std::move(identity)), behaviour_(std::move(behaviour)),
      clock_([] { return QDateTime::currentDateTime(); }), echo_(behaviour_.echo), textMode_(behaviour_.textMode),
      cnmi_(behaviour_.cnmi), memories_(behaviour_.memories), smsService_(behaviour_.smsService),
      simLock_(behaviour_.simLock), ussd_(behaviour_.ussd), network_(behaviour_.network, identity_.operatorName)
{
}

// Configured boot lines pass unchanged, except "+CPIN:" ones, which are rewritten from the SIM
// lock's current code or dropped when that code is empty.
QByteArrayList AtEngine::startLines() const
{
    QByteArrayList lines;
    for (const QByteArray &line : behaviour_.bootLines) {
        if (!line.startsWith("+CPIN:")) {
            lines += line;
        } else if (!simLock_.Code().isEmpty()) {
            lines += "+CPIN: " + simLock_.Code();  // what the SIM wants now
        }
    }
    return lines;
}

// Returns to power-on state and drops any half-typed line, pending PDU, queued input and
// undelivered notices. submissions_, nextReference_ and identity_ are not touched, so refusals,
// TP-MR values and a centre set by +CSCA carry over.
void AtEngine::restart()
{
    state_ = State::Command;
    step_ = Step::None;
    running_.clear();
    runningOverflow_ = false;
    queued_.clear();
    line_.clear();
    echoed_.clear();
    lineOverflow_ = false;
    lineJustEnded_ = false;
    pdu_.clear();
    pduOverflow_ = false;
    writing_ = false;
    echo_ = behaviour_.echo;
    textMode_ = behaviour_.textMode;
    inCall_ = false;
    clip_ = crc_ = 0;
    cnmi_ = behaviour_.cnmi;
    smsService_ = behaviour_.smsService;
    acksAwaited_ = 0;
    memories_.Restart();
    simLock_.Restart();
    ussd_.Restart();
    network_.Restart();
    simBusy_ = false;
    restartRequested_ = false;
    cfun_ = 1;
    notices_.clear();
    pendingReports_.clear();
    reportLines_.clear();
    dueLines_.clear();
}

// Reads and clears the flag, so each AT+CFUN=…,1 is reported once.
bool AtEngine::takeRestartRequest()
{
    const bool asked = restartRequested_;
    restartRequested_ = false;
    return asked;
}

// Hands over the lines the USSD session scheduled and empties the list.
QList<TDueLine> AtEngine::takeDueLines()
{
    const QList<TDueLine> due = dueLines_;
    dueLines_.clear();
    return due;
}

// cfun_ 0 or 4 is reported the same as a SIM that is not ready; busy is only reported when the
// phone is on and unlocked.
TNetworkStatus::Sim AtEngine::networkSim() const
{
    if (cfun_ != 1 || simLock_.state() != TSimLock::State::Ready)
        return TNetworkStatus::Sim::Locked;
    return simBusy_ ? TNetworkStatus::Sim::Busy : TNetworkStatus::Sim::Ready;
}

// Returns an empty array when the command may run. Commands of family Other are never refused, a
// busy SIM comes before any lock state, and lock commands pass while the SIM is locked so a PIN
// can still be entered.
QByteArray AtEngine::simRefusal(const QByteArray &u)
{
    const TCommandFamily family = FamilyOf(u);
    if (family == TCommandFamily::Other)
        return {};
    // SimBusyAnswer::Error breaks out of the switch and reaches the plain ERROR below.
    if (simBusy_) {
        replyDetail_ = QStringLiteral("SIM busy");
        switch (behaviour_.simBusyAnswer) {
        case SimBusyAnswer::CmeError:
            return cmeError(14);
        case SimBusyAnswer::CmsError:
            return cmsError(314);
        case SimBusyAnswer::Error:
            break;
        }
        return Error;
    }
    if (simLock_.state() == TSimLock::State::Ready || IsLockCommand(u))
        return {};
    replyDetail_ = simLock_.state() == TSimLock::State::Pin   ? QStringLiteral("the SIM wants its PIN")
                   : simLock_.state() == TSimLock::State::Puk ? QStringLiteral("the SIM wants its PUK")
                                                              : QStringLiteral("the SIM is blocked");
    // With a PIN wanted, AT+CMGL gets +CMS ERROR with the lock's code, and +CME ERROR instead when
    // lockedCme is set.
    if (family == TCommandFamily::Sms && !behaviour_.lockedCme)
        return cmsError(simLock_.CmsCode());
    return cmeError(simLock_.CmeCode());
}

// "OK" becomes "\r\nOK\r\n", or "\r\nOK\r\r\n" with crCrLf.
QByteArray AtEngine::framed(const QByteArray &text) const
{
    return "\r\n" + text + (behaviour_.crCrLf ? "\r\r\n" : "\r\n");
}

// Only information lines get the blank; final results go through framed() directly.
QByteArray AtEngine::infoLine(const QByteArray &text) const
{
    return framed(behaviour_.leadingBlank ? " " + text : text);
}

// States where a line was taken but its result is not out yet. Pdu and Text are left out, because
// their bytes belong to the message.
bool AtEngine::commandRunning() const
{
    return state_ == State::Running || state_ == State::Submitting || state_ == State::NoPrompt;
}

// A half-typed line or queued input also counts as not idle.
bool AtEngine::idle() const
{
    return state_ == State::Command && line_.isEmpty() && queued_.isEmpty();
}

// Echo collected during consume is flushed last, so echoed bytes that no reply followed still go
// out in this output.
AtOutput AtEngine::feed(const QByteArray &bytes)
{
    AtOutput out;
    consume(bytes, out, false);
    flushEcho(out);
    return out;
}

// Finishes at most one pending step. Replaying its queued bytes may start another step, and in
// deferred mode that one waits for the next call.
AtOutput AtEngine::finish()
{
    AtOutput out;
    if (step_ != Step::None)
        finishInto(out);
    flushEcho(out);
    return out;
}

// Dispatch is per byte because any byte can change the state; for example, the CR of "AT+CMGS=20"
// moves the next bytes into the PDU path.
void AtEngine::consume(const QByteArray &bytes, AtOutput &out, bool replay)
{
    for (int i = 0; i < int(bytes.size()); ++i) {
        const char c = bytes[i];
        if (commandRunning()) {
            onRunningByte(bytes, i, out, replay);
        } else if (state_ == State::Command) {
            onCommandByte(c, out);
        } else {
            onSubmitByte(c, out);
        }
        // Without deferral, a step runs before the next byte is read, so replies keep their order
        // relative to the input.
        if (!deferred_) {
            while (step_ != Step::None)
                finishInto(out);
        }
    }
}

// Handles input arriving while a command runs: it is noted as early input, then it aborts the
// command, is queued for later, or is dropped when no prompt was given.
void AtEngine::onRunningByte(const QByteArray &bytes, int at, AtOutput &out, bool replay)
{
    const char c = bytes[at];
    // lineJustEnded_ is set by the CR that ended the command, so only the LF right after it is
    // swallowed.
    if (c == '\n' && lineJustEnded_) {
        lineJustEnded_ = false;  // the LF of the CR LF that started the command
        return;
    }
    lineJustEnded_ = false;
    if (state_ == State::NoPrompt && c == Esc) {
        cancelSubmit(QStringLiteral("no prompt given"), out);
        return;
    }
    // Queued bytes replayed by finishInto were already reported when they first came.
    if (!replay)
        noteEarly(c, out);
    // abortRunning receives the rest of the buffer only for the event; consume still goes on with
    // the next bytes in Command state.
    if (behaviour_.abortOnInput) {
        abortRunning(bytes.mid(at), out);  // the aborting character itself is dropped
        return;
    }
    // In NoPrompt, every byte except ESC is dropped here.
    if (state_ != State::NoPrompt)
        queued_ += c;  // without a prompt nothing the host sends is taken as a PDU
}

// "AT+CMGS=20" still Running gives "prompt", "AT+CMGL" gives "result", and a submission after its
// Ctrl-Z gives "result".
QString AtEngine::waitingFor() const
{
    const bool prompt = state_ == State::NoPrompt || (state_ == State::Running && isSubmitLine(running_));
    return prompt ? QStringLiteral("prompt") : QStringLiteral("result");
}

// Consecutive early bytes for the same command and the same wait are merged, so "0011" typed
// before a prompt makes one event with line "0011".
void AtEngine::noteEarly(char c, AtOutput &out)
{
    const QString before = waitingFor();
    if (!out.events.isEmpty()) {
        AtEvent &last = out.events.last();
        // Only the last event is checked; any event in between starts a new one.
        if (last.kind == AtEvent::Kind::EarlyInput && last.command == running_ && last.detail == before) {
            last.line += c;
            return;
        }
    }
    AtEvent e = event(AtEvent::Kind::EarlyInput, QByteArray(1, c), {}, before);
    e.command = running_;
    out.events += e;
}

// Clearing step_ means the pending reply never runs, so the command has no effect. The event takes
// running_ before it is cleared.
void AtEngine::abortRunning(const QByteArray &input, AtOutput &out)
{
    AtEvent e = event(AtEvent::Kind::Aborted, input, Error, waitingFor());
    e.command = running_;
    state_ = State::Command;
    step_ = Step::None;
    writing_ = false;
    pdu_.clear();
    running_.clear();
    reply(AtWriteKind::Final, framed(Error), out);
    out.events += e;
}

// stepNumber_ rises by one for each step started.
void AtEngine::startStep(Step step)
{
    step_ = step;
    ++stepNumber_;
}

// step_ is cleared first, so a step started by the replayed input below is not taken for this one.
void AtEngine::finishInto(AtOutput &out)
{
    const Step step = step_;
    step_ = Step::None;
    switch (step) {
    case Step::None:
        return;
    // Both steps run the line, and runLine decides whether it prompts, waits for no prompt, or
    // replies.
    case Step::Reply:
    case Step::Prompt:
        state_ = State::Command;
        runLine(running_, runningOverflow_, out);
        break;
    case Step::SubmitResult:
        state_ = State::Command;
        if (writing_)
            finishWrite(out);
        else if (textMode_)
            finishTextSubmit(out);
        else
            finishSubmit(out);
        break;
    }
    // running_ survives while a PDU or text is awaited or a command still runs, because
    // finishWrite reports its event against it.
    if (!commandRunning() && state_ != State::Pdu && state_ != State::Text)
        running_.clear();
    // Bytes queued while the command ran are replayed in the new state; PDU digits typed before
    // the prompt land in pdu_ once it is given.
    const QByteArray waiting = queued_;
    queued_.clear();
    consume(waiting, out, true);
}

// Gathered and sent as one Echo write at the next flush, not byte by byte.
void AtEngine::echoByte(char c)
{
    if (echo_)
        echoed_ += c;
}

// Empty echo adds no write.
void AtEngine::flushEcho(AtOutput &out)
{
    if (!echoed_.isEmpty())
        out.add(AtWriteKind::Echo, echoed_);
    echoed_.clear();
}

// Echo goes out ahead of the reply it led to, as it was typed first.
void AtEngine::reply(AtWriteKind kind, const QByteArray &bytes, AtOutput &out)
{
    flushEcho(out);
    out.add(kind, bytes);
}

// Builds the command line byte by byte with echo, backspace and the length cap; the CR hands it
// over as a step.
void AtEngine::onCommandByte(char c, AtOutput &out)
{
    lineJustEnded_ = false;
    if (c == '\r') {
        echoByte(c);
        const QByteArray line = line_;
        const bool overflow = lineOverflow_;
        line_.clear();
        lineOverflow_ = false;
        lineJustEnded_ = true;
        // The CR is already echoed even when the line turns out blank.
        if (line.trimmed().isEmpty())
            return;  // an empty line gets no answer (V.250 5.2.1)
        // An overflowed line keeps its raw form for the masked error event; other lines are
        // trimmed.
        running_ = overflow ? line : line.trimmed();
        runningOverflow_ = overflow;
        state_ = State::Running;
        // An overflowed submit line gets Step::Reply, so runLine answers ERROR instead of
        // prompting.
        startStep(isSubmitLine(line) && !runningOverflow_ ? Step::Prompt : Step::Reply);
        return;
    }
    // On an empty line chop does nothing, but the character is still echoed.
    if (c == Backspace || c == Delete) {
        echoByte(c);
        line_.chop(1);
        return;
    }
    // LF after the CR, and stray control codes (a Ctrl-Z or ESC outside the
    // prompt), carry no command text.
    if (quint8(c) < 0x20)
        return;
    // Control characters were returned above, so only printable bytes and bytes of 0x80 and above
    // are echoed and stored.
    echoByte(c);
    if (line_.size() < MaxLine)
        line_ += c;
    else
        lineOverflow_ = true;
}

// Each information line is framed and split into entry units before the final result, all through
// reply() so that echo goes first.
void AtEngine::sendReply(const QByteArray &line, const QList<QByteArray> &info, const QByteArray &result,
                         AtOutput &out)
{
    for (const QByteArray &l : info)
        for (const QByteArray &unit : entryUnits(infoLine(l)))
            reply(AtWriteKind::Info, unit, out);
    // Only an OK that follows information lines is left out; errors and a bare OK still go out.
    const bool leaveOut = result == Ok && !info.isEmpty() && behaviour_.missingOk == MissingOk::AfterAnyInfo;
    if (leaveOut) {
        out.events += event(AtEvent::Kind::Command, line, {}, QStringLiteral("OK left out"));
        return;
    }
    reply(AtWriteKind::Final, framed(result), out);
    out.events += event(AtEvent::Kind::Command, line, result, replyDetail_);
}

// Checks run in order: overflow, AT prefix, SIM refusal, then submit or write, then everything
// else through execute. Each one returns as soon as it answers.
void AtEngine::runLine(const QByteArray &raw, bool overflow, AtOutput &out)
{
    if (overflow) {
        reply(AtWriteKind::Final, framed(Error), out);
        out.events += event(AtEvent::Kind::Command, TPinMask::MaskLine(raw), Error, QStringLiteral("line too long"));
        return;
    }
    // The line as events show it: a PIN or PUK in it masked.
    const QByteArray line = TPinMask::MaskLine(raw.trimmed());
    // typed stays unmasked for running the command; the masked line only appears in events.
    const QByteArray typed = raw.trimmed();
    // Anything before the "AT" prefix is noise, e.g. a PDU the phone refused
    // to prompt for: hex digits never form "AT".
    const int at = int(typed.toUpper().indexOf("AT"));
    // The first "AT" anywhere counts, in either case.
    if (at < 0) {
        reply(AtWriteKind::Final, framed(Error), out);
        out.events += event(AtEvent::Kind::Command, line, Error, QStringLiteral("no AT prefix"));
        return;
    }
    const QByteArray body = withoutBlanks(typed.mid(at + 2));
    const QByteArray upper = body.toUpper();
    // Cleared before each command so that no detail carries over from the one before.
    replyDetail_.clear();
    const QByteArray refused = simRefusal(upper);
    if (!refused.isEmpty()) {
        reply(AtWriteKind::Final, framed(refused), out);
        out.events += event(AtEvent::Kind::Command, line, refused, replyDetail_);
        replyDetail_.clear();
        return;
    }
    // startSubmit and startWrite return an empty result when they accept; then the prompt path
    // follows.
    if (upper.startsWith("+CMGS=") || upper.startsWith("+CMGW=")) {
        const bool write = upper.startsWith("+CMGW=");
        const QByteArray result = write ? startWrite(body.mid(6)) : startSubmit(body.mid(6));
        if (!result.isEmpty()) {
            reply(AtWriteKind::Final, framed(result), out);
            out.events += event(AtEvent::Kind::Command, line, result, replyDetail_);
            replyDetail_.clear();
            return;
        }
        // finishInto checks writing_ to choose between storing and sending the collected PDU.
        writing_ = write;
        running_ = line;  // kept for the report until the result
        // Without a prompt the state stays NoPrompt until an ESC cancels it; no Ctrl-Z step can
        // start.
        if (!behaviour_.prompt) {
            state_ = State::NoPrompt;
            out.events += event(AtEvent::Kind::Command, line, {}, QStringLiteral("no prompt given"));
            return;
        }
        // Text or Pdu decides which byte limit onSubmitByte applies and which finisher runs.
        state_ = textMode_ ? State::Text : State::Pdu;
        reply(AtWriteKind::Prompt, behaviour_.barePrompt ? "\r\n>\r\n" : "\r\n> ", out);
        out.events += event(AtEvent::Kind::Command, line, "> ");
        return;
    }
    // Everything else is executed at once; info collects the information lines.
    QList<QByteArray> info;
    const QByteArray result = execute(body, info);
    sendReply(line, info, result, out);
    replyDetail_.clear();
}

// Matches u, the upper-cased body, against each command by exact text or prefix; the first match
// wins. Query forms such as "+CFUN=?" are tested before the "+CFUN=" prefix that would also take
// them. Unmatched commands fall through to executeStorage.
QByteArray AtEngine::execute(const QByteArray &body, QList<QByteArray> &info)
{
    const QByteArray u = body.toUpper();
    int v = 0;
    if (u.isEmpty())
        return Ok;
    // A bare "E" switches echo off, since only "E1" turns it on.
    if (u == "E" || u == "E0" || u == "E1") {
        echo_ = u == "E1";
        return Ok;
    }
    // Only echo and message mode are reset; CNMI, memories and the SIM state stay as they are.
    if (u == "Z") {
        echo_ = behaviour_.echo;
        textMode_ = behaviour_.textMode;
        return Ok;
    }
    if (u == "I" || u == "I0") {
        info << identity_.maker + " " + identity_.model << "Revision " + identity_.revision;
        return Ok;
    }
    if (u == "+GMI" || u == "+CGMI") {
        info << identity_.maker;
        return Ok;
    }
    if (u == "+GMM" || u == "+CGMM") {
        info << identity_.model;
        return Ok;
    }
    if (u == "+GMR" || u == "+CGMR") {
        info << identity_.revision;
        return Ok;
    }
    if (u == "+GSN" || u == "+CGSN") {
        info << identity_.imei;
        return Ok;
    }
    if (u == "+CBC") {
        info << "+CBC: " + QByteArray::number(identity_.batteryStatus) + "," +
                    QByteArray::number(identity_.batteryPercent);
        return Ok;
    }
    if (u == "+CIMI") {
        info << identity_.imsi;
        return Ok;
    }
    if (u == "+CFUN?") {
        info << "+CFUN: " + QByteArray::number(cfun_);
        return Ok;
    }
    if (u == "+CFUN=?") {
        info << "+CFUN: (0,1,4),(0,1)";
        return Ok;
    }
    if (u.startsWith("+CFUN=")) {
        // <fun>[,<rst>]: <rst> 1 resets the phone after the OK.
        const QList<QByteArray> fields = u.mid(6).split(',');
        // "+CFUN=1,1" sets cfun_ to 1 and asks for a restart, "+CFUN=4" sets 4 with no restart,
        // and "+CFUN=2", "+CFUN=3" or a third field give ERROR.
        int rst = 0;
        if (fields.size() > 2 || !parseDecimal(fields[0], 4, &v) || v == 2 || v == 3 ||
            (fields.size() == 2 && !parseDecimal(fields[1], 1, &rst)))
            return Error;
        cfun_ = v;
        // The engine only raises the flag; takeRestartRequest tells the caller.
        if (rst == 1) {
            restartRequested_ = true;
            replyDetail_ = QStringLiteral("restarting");
        }
        return Ok;
    }
    {
        // The SIM lock, USSD and network handlers are tried in that order; each returns nullopt
        // for commands that are not theirs. The first two get the body with its case kept, the
        // network handler gets u.
        QList<TDueLine> due;
        if (const std::optional<QByteArray> r = simLock_.Execute(body, info, replyDetail_))
            return *r;
        // USSD answers scheduled for later are added to dueLines_ for takeDueLines.
        if (const std::optional<QByteArray> r = ussd_.Execute(body, info, due, replyDetail_)) {
            dueLines_ += due;
            return *r;
        }
        if (const std::optional<QByteArray> r = network_.Execute(u, networkSim(), info))
            return *r;
    }
    if (u == "+CCLK?") {
        info << "+CCLK: \"" + clockText() + "\"";
        return Ok;
    }
    if (u == "+CSCA?") {
        // A centre starting with "+" is reported with type 145, any other with 129.
        const int type = identity_.centre.startsWith('+') ? 145 : 129;
        info << "+CSCA: \"" + identity_.centre + "\"," + QByteArray::number(type);
        return Ok;
    }
    if (u.startsWith("+CSCA=")) {
        // +CSCA="<number>"[,<type>]: the type follows from the "+".
        const QByteArray args = body.mid(6);
        // For `"+447000",145`, close is 8 and rest is ",145". The type must parse as 0–255 but is
        // not stored, since the "+" decides it.
        const int close = int(args.indexOf('"', 1));
        if (!args.startsWith('"') || close < 0 || !isDialString(args.mid(1, close - 1)))
            return Error;
        const QByteArray rest = args.mid(close + 1);
        if (!rest.isEmpty() && !(rest.startsWith(',') && parseDecimal(rest.mid(1), 255, &v)))
            return Error;
        identity_.centre = args.mid(1, close - 1);
        return Ok;
    }
    // Works on body so dial letters keep their case. "ATD123;" starts a voice call; "ATD123"
    // answers NO CARRIER; an invalid dial string answers ERROR.
    if (u.startsWith("D")) {
        // Only voice calls (the ";" at the end) can be placed here.
        if (!body.endsWith(';'))
            return isDialString(body.mid(1)) ? QByteArray("NO CARRIER") : Error;
        if (!isDialString(body.mid(1, body.size() - 2)))
            return Error;
        inCall_ = true;
        return Ok;
    }
    if (u == "H" || u == "H0") {
        inCall_ = false;
        return Ok;
    }
    // "+CLIP?" always reports 1 as its second field; "+CLIP=?" fails parseSwitch and gets ERROR.
    if (u.startsWith("+CLIP")) {
        if (u == "+CLIP?") {
            info << "+CLIP: " + QByteArray::number(clip_) + ",1";
            return Ok;
        }
        if (!parseSwitch(u.mid(5), &v))
            return Error;
        clip_ = v;
        return Ok;
    }
    if (u.startsWith("+CRC")) {
        if (u == "+CRC?") {
            info << "+CRC: " + QByteArray::number(crc_);
            return Ok;
        }
        if (!parseSwitch(u.mid(4), &v))
            return Error;
        crc_ = v;
        return Ok;
    }
    if (u == "+CNMI?") {
        info << "+CNMI: " + cnmi_;
        return Ok;
    }
    if (u == "+CNMI=?") {
        info << "+CNMI: " + (behaviour_.cnmiModes ? behaviour_.cnmiModes->Text() : fullCnmiList(behaviour_.directReports));
        return Ok;
    }
    // Stored as given, upper-cased and without blanks, so "+CNMI?" echoes it back. A short list
    // such as "2,1" has no <ds>, and routeReport then routes no reports.
    if (u.startsWith("+CNMI=")) {
        if (!isCnmiList(u.mid(6)))
            return Error;
        const QList<QByteArray> fields = u.mid(6).split(',');
        if (behaviour_.cnmiModes && !behaviour_.cnmiModes->Allows(fields)) {
            replyDetail_ = QStringLiteral("not in the AT+CNMI=? list %1").arg(QString::fromLatin1(behaviour_.cnmiModes->Text()));
            return cmsError(303);
        }
        // Compares the raw text of <ds>, so only a field written "1" is refused here.
        if (!behaviour_.directReports && fields.size() > 3 && fields[3] == "1") {
            replyDetail_ = QStringLiteral("status reports are only stored (<ds> 2)");
            return cmsError(303);
        }
        cnmi_ = u.mid(6);
        return Ok;
    }
    // TS 27.005 3.2.1: phase 2+ (<service> 1) needs +CNMA for each +CMT and +CDS.
    if (u == "+CSMS?") {
        // The three 1s mean the mobile-terminated, mobile-originated and broadcast services are
        // supported, whichever service is chosen.
        info << "+CSMS: " + QByteArray::number(smsService_) + ",1,1,1";
        return Ok;
    }
    if (u == "+CSMS=?") {
        info << "+CSMS: (0,1)";
        return Ok;
    }
    // A bad value is 303 here, not ERROR; an accepted one returns the supported services.
    if (u.startsWith("+CSMS=")) {
        if (!parseDecimal(u.mid(6), 1, &v))
            return cmsError(303);
        smsService_ = v;
        info << "+CSMS: 1,1,1";
        return Ok;
    }
    // Only routeReport's +CDS lines raise acksAwaited_, and only while the service is 1, so +CMT
    // lines never need an acknowledgement here.
    if (u == "+CNMA" || u == "+CNMA=0") {
        // 3.4.4: an acknowledgement nothing awaits is error 340.
        if (smsService_ != 1 || acksAwaited_ == 0) {
            replyDetail_ = QStringLiteral("no acknowledgement expected");
            return cmsError(340);
        }
        --acksAwaited_;
        replyDetail_ = QStringLiteral("status report acknowledged");
        return Ok;
    }
    if (u == "+CMGF?") {
        info << "+CMGF: " + QByteArray(textMode_ ? "1" : "0");
        return Ok;
    }
    if (u == "+CMGF=?") {
        info << "+CMGF: (0,1)";
        return Ok;
    }
    // Checked after "+CMGF?" and "+CMGF=?"; "+CMGF=1" turns text mode on.
    if (u.startsWith("+CMGF")) {
        if (!parseSwitch(u.mid(5), &v))
            return Error;
        textMode_ = v == 1;
        return Ok;
    }
    // Whatever is still unmatched goes to the memory commands, which end with ERROR.
    return executeStorage(u, info);
}

// TS 27.005 3.2.2 and 3.4.2-3.5.4 on the memory AT+CPMS selects, in PDU
// mode; and +CNUM (27.007 7.1).
QByteArray AtEngine::executeStorage(const QByteArray &u, QList<QByteArray> &info)
{
    // box is the <mem1> memory chosen before the memory settings run; those commands return before
    // box is used.
    int v = 0;
    // <mem1>, the memory read and deleted from.
    Inbox &box = memories_.named(memories_.reading());
    // No own number gives a bare OK with no +CNUM line.
    if (u == "+CNUM") {
        if (!identity_.ownNumber.isEmpty()) {
            const QByteArray type = identity_.ownNumber.startsWith('+') ? "145" : "129";
            info << "+CNUM: ,\"" + identity_.ownNumber + "\"," + type;
        }
        return Ok;
    }
    // The memory settings handle their own commands and return nullopt for the rest.
    if (const std::optional<QByteArray> r = memories_.Execute(u, info, replyDetail_))
        return *r;
    if (u == "+CMGL=?") {
        info << QByteArray(textMode_ ? "+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")"
                                     : "+CMGL: (0-4)");
        return Ok;
    }
    // "+CMGL" alone lists REC UNREAD (stat 0); "+CMGL=4" lists all; a non-number gives 304.
    if (u == "+CMGL" || u.startsWith("+CMGL=")) {
        if (textMode_) {
            replyDetail_ = QStringLiteral("text-mode listing is not offered; use AT+CMGF=0");
            return cmsError(302);
        }
        int stat = 0;  // REC UNREAD when left out
        if (u != "+CMGL" && !parseDecimal(u.mid(6), Inbox::AllStatuses, &stat))
            return cmsError(304);
        // Nothing found gives OK with no information line.
        const QList<StoredMessage> found = box.list(stat);
        // All entries form one information line with inner line ends; sendReply splits it into
        // units by entry.
        if (!found.isEmpty())
            info << listing(found, true);
        replyDetail_ = QStringLiteral("%1 listed").arg(found.size());
        return Ok;
    }
    if (u == "+CMGR=?")
        return Ok;
    // The index is checked before the mode, so a bad index gets ERROR even in text mode.
    if (u.startsWith("+CMGR=")) {
        if (!parseDecimal(u.mid(6), TMemorySettings::MaxSlots, &v))
            return Error;
        if (textMode_) {
            replyDetail_ = QStringLiteral("text-mode reading is not offered; use AT+CMGF=0");
            return cmsError(302);
        }
        if (!box.contains(v)) {
            replyDetail_ = QStringLiteral("slot %1 is empty").arg(v);
            if (memories_.reading() != "SM")
                replyDetail_ += QStringLiteral(" in %1").arg(QString::fromLatin1(memories_.reading()));
            // An empty slot gets a bare OK or +CMS ERROR: 321, as the memory settings choose.
            return behaviour_.memories.emptyReadOk ? Ok : cmsError(321);
        }
        info << listing({box.read(v)}, false);
        return Ok;
    }
    if (u == "+CMGD=?") {
        info << "+CMGD: " + indexList(box.indexes()) + ",(0-4)";
        return Ok;
    }
    // "+CMGD=3" deletes slot 3; "+CMGD=1,4" deletes by flag, although the index must still parse.
    if (u.startsWith("+CMGD=")) {
        const QList<QByteArray> args = u.mid(6).split(',');
        int flag = 0;
        if (args.size() > 2 || !parseDecimal(args[0], TMemorySettings::MaxSlots, &v))
            return Error;
        if (args.size() == 2 && !parseDecimal(args[1], 4, &flag))
            return cmsError(304);
        // Flags 1 to 4 go to removeAll, which returns the slots it emptied; no slot gone still
        // answers OK.
        if (flag > 0) {
            // The index is ignored (27.005 3.5.4).
            QStringList gone;
            for (int i : box.removeAll(flag))
                gone += QString::number(i);
            replyDetail_ = QStringLiteral("deleted %1").arg(gone.isEmpty() ? QStringLiteral("none") : gone.join(u','));
            return Ok;
        }
        if (!box.remove(v)) {
            replyDetail_ = QStringLiteral("slot %1 is empty").arg(v);
            return cmsError(321);
        }
        replyDetail_ = QStringLiteral("deleted %1").arg(v);
        return Ok;
    }
    return Error;
}

// "+CMGL: <index>,<stat>,,<length>" or "+CMGR: <stat>,,<length>" (or the
// behaviour's dialect of them), each with its PDU on the next line, all in
// one information response.
QByteArray AtEngine::listing(const QList<StoredMessage> &messages, bool withIndex) const
{
    // Entries are joined with line ends and get no final end; infoLine frames the whole block.
    const QByteArray end = behaviour_.crCrLf ? "\r\r\n" : "\r\n";
    QByteArrayList lines;
    for (const StoredMessage &m : messages) {
        const ListingDialect &dialect = behaviour_.listing;
        // The length in the header counts TPDU octets only, leaving out the centre part and any
        // filler.
        lines += dialect.headerLine(withIndex, m.index, int(m.status), Inbox::tpduOctets(m.pdu));
        // A report keeps the rest of its record: FF octets after the TPDU,
        // which the header's length leaves out.
        const bool padded = behaviour_.memories.reportFiller && isStatusReport(m.pdu);
        // A 30-octet report PDU (60 hex digits) gets 146 filler octets, or 292 'F' digits.
        const int filler = padded ? qMax(0, RecordOctets - int(m.pdu.size()) / 2) : 0;
        lines += dialect.pduLine(m.index, m.pdu + QByteArray(2 * filler, 'F'));
    }
    return lines.join(end);
}

AtOutput AtEngine::receive(const QByteArray &pduHex, const QString &origin)
{
    AtOutput out;
    // Trimmed and upper-cased before the check, so lower-case hex is stored in upper case.
    const QByteArray pdu = pduHex.trimmed().toUpper();
    // A PDU with a problem only gets an event; nothing is stored or announced.
    const QString problem = storedPduProblem(pdu, MessageStatus::RecUnread);
    if (!problem.isEmpty()) {
        AtEvent e = event(AtEvent::Kind::MessageStored, pdu, {}, problem);
        e.command = origin.toUtf8();
        out.events += e;
        return out;
    }
    storeReceived(pdu, origin, out);
    return out;
}

// Pairs of memory name and index, one per stored message that <mt> 1 asked to announce.
QList<QPair<QByteArray, int>> AtEngine::takeNotices()
{
    const QList<QPair<QByteArray, int>> due = notices_;
    notices_.clear();
    return due;
}

QList<int> AtEngine::takeAnnouncements()
{
    QList<int> indexes;
    // Uses the same list as takeNotices, so calling either one empties both.
    for (const auto &notice : takeNotices())
        indexes += notice.second;
    return indexes;
}

// Reports due from accepted submissions; the caller waits delayMs and passes their fields to
// routeReport.
QList<PendingReport> AtEngine::takePendingReports()
{
    const QList<PendingReport> due = pendingReports_;
    pendingReports_.clear();
    return due;
}

// Each pair holds the bytes to send and a one-line text of them.
QList<QPair<QByteArray, QByteArray>> AtEngine::takeReportLines()
{
    const QList<QPair<QByteArray, QByteArray>> due = reportLines_;
    reportLines_.clear();
    return due;
}

AtOutput AtEngine::routeReport(const StatusReportFields &fields)
{
    AtOutput out;
    StatusReportFields f = fields;
    // The discharge time is when the report is routed, not when it was planned.
    f.discharge = clock_();
    const QByteArray pdu = statusReportPduHex(f);
    AtEvent e = event(AtEvent::Kind::MessageStored, pdu, {});
    e.command = "status report";
    // <ds> is the fourth AT+CNMI field; a shorter list routes nothing.
    const QList<QByteArray> cnmi = cnmi_.split(',');
    const QByteArray ds = cnmi.size() > 3 ? cnmi[3] : QByteArray();
    if (pdu.isEmpty()) {
        e.detail = QStringLiteral("no SMS-STATUS-REPORT could be built");
    } else if (ds == "1") {
        // Like +CMGL, the length counts TPDU octets only.
        const QByteArray header = "+CDS: " + QByteArray::number(Inbox::tpduOctets(pdu));
        const QByteArray end = behaviour_.crCrLf ? "\r\r\n" : "\r\n";
        reportLines_ += qMakePair(framed(header) + pdu + end, header + " " + pdu);
        // Counted only in service 1, where the host must answer each +CDS with +CNMA.
        if (smsService_ == 1)
            ++acksAwaited_;
        e.detail = QStringLiteral("sent as +CDS, not stored");
    } else if (ds == "2") {
        // A full report memory puts no +CDSI line out; only the event's detail says so.
        const QByteArray memory = memories_.reports();
        const int index = memories_.named(memory).put(MessageStatus::RecUnread, pdu);
        if (index < 0) {
            e.detail = QStringLiteral("\"%1\" full").arg(QString::fromLatin1(memory));
        } else {
            e.index = index;
            e.memory = memory;
            const QByteArray line = "+CDSI: \"" + memory + "\"," + QByteArray::number(index);
            reportLines_ += qMakePair(framed(line), line);
        }
    } else {
        e.detail = QStringLiteral("not routed: AT+CNMI <ds> is 0");
    }
    out.events += e;
    return out;
}

// Stores an SMS-DELIVER in the receiving memory, or sends it as +CMT when deliverDirect is set. It
// then queues a +CMTI notice when <mt> is "1".
void AtEngine::storeReceived(const QByteArray &pduHex, const QString &origin, AtOutput &out)
{
    AtEvent e = event(AtEvent::Kind::MessageStored, pduHex, {});
    e.command = origin.toUtf8();
    const QByteArray memory = memories_.receiving();
    // An empty PDU means none could be built; there is only an event.
    if (pduHex.isEmpty()) {
        e.detail = QStringLiteral("no SMS-DELIVER could be built");
    } else if (behaviour_.deliverDirect) {
        const QByteArray header = "+CMT: ," + QByteArray::number(Inbox::tpduOctets(pduHex));
        const QByteArray end = behaviour_.crCrLf ? "\r\r\n" : "\r\n";
        reportLines_ += qMakePair(framed(header) + pduHex + end, header + " " + pduHex);
        e.detail = QStringLiteral("sent as +CMT, not stored");
    } else {
        const int index = memories_.named(memory).put(MessageStatus::RecUnread, pduHex);
        if (index < 0) {
            e.detail = QStringLiteral("memory full");
            if (!behaviour_.memoryFullNotice.isEmpty()) {
                // Every "<mem>" in the configured notice is replaced by the memory's name.
                const QByteArray line = QByteArray(behaviour_.memoryFullNotice).replace("<mem>", memory);
                reportLines_ += qMakePair(framed(line), line);
            }
        } else {
            e.index = index;
            e.memory = memory;
        }
    }
    // TS 27.005 3.4.1 <mt> 1: the memory and index of a message stored, as +CMTI.
    const QList<QByteArray> cnmi = cnmi_.split(',');
    // e.memory is set only when the message was stored, so +CMT lines and a full memory give no
    // notice.
    if (!e.memory.isEmpty() && cnmi.size() > 1 && cnmi[1] == "1")
        notices_ += qMakePair(memory, e.index);
    out.events += e;
}

// Checks the AT+CMGS arguments and returns an empty array to accept. In text mode this is the
// destination; in PDU mode it is the TPDU length.
QByteArray AtEngine::startSubmit(const QByteArray &args)
{
    pdu_.clear();
    pduOverflow_ = false;
    if (textMode_) {
        // +CMGS=<da>[,<toda>]: the destination, quoted or not.
        QByteArray da = args;
        int comma = int(args.lastIndexOf(','));
        // `"+4412",145` gives da "+4412" with comma at the character after the closing quote;
        // `"123"x` gets 305.
        if (args.startsWith('"')) {
            const int close = int(args.indexOf('"', 1));
            if (close < 0)
                return cmsError(305);
            da = args.mid(1, close - 1);
            comma = close + 1 < args.size() ? close + 1 : -1;
            if (comma >= 0 && args[comma] != ',')
                return cmsError(305);
        } else if (comma >= 0) {
            // Unquoted, "12345,129" splits at the last comma into da "12345" and type 129.
            da = args.left(comma);
        }
        int type = 0;
        // The type must parse as 0–255 but is not kept.
        if (!isDialString(da) || (comma >= 0 && !parseDecimal(args.mid(comma + 1), 255, &type)))
            return cmsError(305);
        textRecipient_ = da;
        return {};
    }
    int octets = 0;
    // "0", anything over 164 or a non-number gets 304.
    if (!parseDecimal(args, MaxTpduOctets, &octets) || octets < 1)
        return cmsError(304);
    announcedOctets_ = octets;
    return {};
}

// AT+CMGW=<length>[,<stat>] (TS 27.005 3.5.3), PDU mode: a PDU into <mem2>,
// STO UNSENT unless another <stat> is given.
QByteArray AtEngine::startWrite(const QByteArray &args)
{
    pdu_.clear();
    pduOverflow_ = false;
    if (textMode_) {
        replyDetail_ = QStringLiteral("text-mode writing is not offered; use AT+CMGF=0");
        return cmsError(302);
    }
    const QList<QByteArray> fields = args.split(',');
    // stat defaults to 2, STO UNSENT; values 0–3 are accepted, so "20,3" stores as STO SENT.
    int octets = 0, stat = 2;
    if (fields.size() > 2 || !parseDecimal(fields[0], MaxTpduOctets, &octets) || octets < 1 ||
        (fields.size() == 2 && !parseDecimal(fields[1], 3, &stat)))
        return cmsError(304);
    announcedOctets_ = octets;
    writeStatus_ = stat;
    return {};
}

// Checks run in order: overflow, the stored-PDU check, then the length. For example, 21 TPDU
// octets where 20 were announced gets 304. A full memory gets 322.
void AtEngine::finishWrite(AtOutput &out)
{
    writing_ = false;
    const QByteArray pdu = pdu_.trimmed().toUpper();
    pdu_.clear();
    const MessageStatus status = MessageStatus(writeStatus_);
    QString problem = pduOverflow_ ? QStringLiteral("PDU longer than %1 hex digits").arg(MaxPduDigits)
                                   : storedPduProblem(pdu, status);
    if (problem.isEmpty() && Inbox::tpduOctets(pdu) != announcedOctets_)
        problem = QStringLiteral("%1 octets after the centre part where %2 were announced")
                      .arg(Inbox::tpduOctets(pdu))
                      .arg(announcedOctets_);
    AtEvent stored = event(AtEvent::Kind::MessageStored, pdu, {}, problem);
    stored.command = "written";
    QByteArray result = Ok;
    QString detail = problem;
    if (!problem.isEmpty()) {
        result = cmsError(304);
    } else {
        const QByteArray memory = memories_.writing();
        const int index = memories_.named(memory).put(status, pdu);
        if (index < 0) {
            result = cmsError(322);
            detail = stored.detail = QStringLiteral("memory full");
        } else {
            stored.index = index;
            stored.memory = memory;
            detail = QStringLiteral("stored in %1 at %2").arg(QString::fromLatin1(memory)).arg(index);
            // The +CMGW index line goes out before the OK, and only on success.
            reply(AtWriteKind::Info, infoLine("+CMGW: " + QByteArray::number(index)), out);
        }
    }
    reply(AtWriteKind::Final, framed(result), out);
    // running_ here is the masked AT+CMGW line kept by runLine.
    out.events += event(AtEvent::Kind::Command, running_, result, detail);
    out.events += stored;
}

// Collects message bytes after the prompt. Ctrl-Z starts the result step, ESC cancels, and CR or
// LF inside the message are kept.
void AtEngine::onSubmitByte(char c, AtOutput &out)
{
    const bool afterCommand = lineJustEnded_;
    lineJustEnded_ = false;
    // The Ctrl-Z itself is neither echoed nor stored.
    if (c == CtrlZ) {
        state_ = State::Submitting;
        startStep(Step::SubmitResult);
        return;
    }
    if (c == Esc) {
        cancelSubmit({}, out);
        return;
    }
    // Only an LF right after the command's CR, and before any message byte, is skipped.
    if (c == '\n' && afterCommand && pdu_.isEmpty())
        return;  // the LF of a CR LF ending the AT+CMGS line
    echoByte(c);
    // Text allows 1600 characters and a PDU 352 hex digits; further bytes are dropped and only
    // flag the overflow.
    const int limit = state_ == State::Text ? MaxText : MaxPduDigits;
    if (pdu_.size() < limit)
        pdu_ += c;
    else
        pduOverflow_ = true;
}

// Cancelling answers OK, not an error, and does not count as a submission; the event carries what
// was collected.
void AtEngine::cancelSubmit(const QString &detail, AtOutput &out)
{
    state_ = State::Command;
    writing_ = false;
    running_.clear();
    reply(AtWriteKind::Final, framed(Ok), out);
    out.events += event(AtEvent::Kind::MessageCancelled, pdu_, Ok, detail);
    pdu_.clear();
}

// Decodes the PDU against the announced length, then rejects it, refuses it as configured, or
// accepts it. An accepted one gets a TP-MR, may plan a status report, and loops back when sent to
// the phone's own number.
void AtEngine::finishSubmit(AtOutput &out)
{
    AtEvent ev;
    ev.line = pdu_;
    PduDecodeResult decoded;
    if (pduOverflow_) {
        decoded.error = PduError::TrailingGarbage;
        decoded.message = QStringLiteral("PDU longer than %1 hex digits").arg(MaxPduDigits);
    } else {
        // A handset sends what it can read: the GSM alphabet, UCS-2 and 8-bit data,
        // single or as parts of a concatenated message.
        decoded = PduDecoder::decode(pdu_, announcedOctets_, CentrePart::Present, Alphabets::Any);
    }
    pdu_.clear();
    // Counted before any result, so rejected PDUs also move the refusal count on.
    ++submissions_;
    ev.sms = decoded.pdu;
    if (!decoded.ok()) {
        // 303 for what this phone cannot send, 304 for what no phone should take.
        ev.kind = AtEvent::Kind::MessageRejected;
        // UnsupportedDcs gives 303; every other decode error gives 304.
        ev.result = cmsError(decoded.error == PduError::UnsupportedDcs ? 303 : 304);
        ev.detail = decoded.message;
        reply(AtWriteKind::Final, framed(ev.result), out);
        out.events += ev;
        return;
    }
    if (behaviour_.refusals.contains(submissions_)) {
        ev.kind = AtEvent::Kind::MessageRejected;
        ev.result = cmsError(behaviour_.refusals.value(submissions_));
        ev.detail = QStringLiteral("submission %1 refused as configured").arg(submissions_);
        reply(AtWriteKind::Final, framed(ev.result), out);
        out.events += ev;
        return;
    }
    ev.kind = AtEvent::Kind::MessageSent;
    // The PDU's own centre wins; an empty one falls back to identity_.centre.
    ev.centre = decoded.pdu.centre.isEmpty() ? QString::fromLatin1(identity_.centre) : decoded.pdu.centre;
    ev.reference = nextReference_;
    // After 255 comes 0.
    nextReference_ = (nextReference_ + 1) % 256;  // TP-MR is one octet
    ev.result = "+CMGS: " + QByteArray::number(ev.reference);
    reply(AtWriteKind::Info, infoLine(ev.result), out);
    // AfterCmgs and AfterAnyInfo both leave this OK out.
    if (behaviour_.missingOk == MissingOk::Never)
        reply(AtWriteKind::Final, framed(Ok), out);
    out.events += ev;
    // Entry submissions_ - 1 is used, and the last entry after the list ends. With two entries,
    // the fifth submission takes the second; rejected submissions also use up a position.
    const ReportPlan plan = behaviour_.reports.isEmpty()
                                ? ReportPlan{}
                                : behaviour_.reports.value(submissions_ - 1, behaviour_.reports.last());
    // A report is planned only when the PDU asked for one (its status report request was set).
    if (plan.kind != ReportPlan::Kind::None && decoded.pdu.statusReportRequest) {
        PendingReport due;
        due.delayMs = plan.delayMs;
        due.fields.centre = ev.centre.toLatin1();
        due.fields.reference = ev.reference;
        due.fields.recipient = decoded.pdu.recipient;
        due.fields.centreTime = clock_();
        due.fields.status = plan.status;
        pendingReports_ += due;
    }
    // The SMS-DELIVER is built from the submitted PDU and stored as received, with its +CMTI
    // notice if asked for.
    if (sameNumber(decoded.pdu.recipient, identity_.ownNumber)) {
        const QByteArray deliver = deliverFromSubmit(ev.line, decoded.pdu, identity_.ownNumber, ev.centre.toLatin1(), clock_());
        storeReceived(deliver, QStringLiteral("sent to itself"), out);
    }
}

// TS 27.005 3.5.1 text mode: the bytes up to the Ctrl-Z are the message text
// in the TE character set; no decoding, no check against an announced length.
void AtEngine::finishTextSubmit(AtOutput &out)
{
    AtEvent ev;
    ev.line = pdu_;
    ev.sms.recipient = QString::fromLatin1(textRecipient_);
    ev.sms.text = QString::fromLatin1(pdu_);
    pdu_.clear();
    // As in PDU mode, every submission that reaches a result is counted.
    ++submissions_;
    // Overflow is checked first, so an overlong text gets 305 even when a refusal is configured
    // for this submission.
    if (pduOverflow_ || behaviour_.refusals.contains(submissions_)) {
        ev.kind = AtEvent::Kind::MessageRejected;
        ev.result = cmsError(pduOverflow_ ? 305 : behaviour_.refusals.value(submissions_));
        ev.detail = pduOverflow_ ? QStringLiteral("text-mode message longer than %1 characters").arg(MaxText)
                                 : QStringLiteral("submission %1 refused as configured").arg(submissions_);
        reply(AtWriteKind::Final, framed(ev.result), out);
        out.events += ev;
        return;
    }
    // Text mode plans no status report and makes no loopback to the own number.
    ev.kind = AtEvent::Kind::TextMessageSent;
    ev.centre = QString::fromLatin1(identity_.centre);
    ev.reference = nextReference_;
    nextReference_ = (nextReference_ + 1) % 256;
    ev.result = "+CMGS: " + QByteArray::number(ev.reference);
    // The same TP-MR counter and missing-OK rule as in PDU mode.
    reply(AtWriteKind::Info, infoLine(ev.result), out);
    if (behaviour_.missingOk == MissingOk::Never)
        reply(AtWriteKind::Final, framed(Ok), out);
    out.events += ev;
}

// "yy/MM/dd,hh:mm:ss±zz", zz in quarters of an hour (TS 27.007 8.15).
QByteArray AtEngine::clockText() const
{
    const QDateTime now = clock_();
    // The offset is whole quarter hours: UTC+1 gives 3600 / 900 = 4, written "+04"; UTC−5:30 gives
    // −22, written "-22".
    const int quarters = now.offsetFromUtc() / (15 * 60);
    const QByteArray zone = QByteArray(quarters < 0 ? "-" : "+")
                          + QByteArray::number(qAbs(quarters)).rightJustified(2, '0');
    // A two-digit year and a 24-hour clock, with the zone added straight after the seconds.
    return now.toString(QStringLiteral("yy/MM/dd,hh:mm:ss")).toLatin1() + zone;
}
