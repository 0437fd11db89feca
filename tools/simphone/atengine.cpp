#include "atengine.h"

namespace {

constexpr int MaxLine = 512;                  // longer command lines are refused whole
constexpr int MaxPduDigits = 2 * (12 + 164);  // centre part plus the largest TPDU
constexpr int MaxTpduOctets = 164;
constexpr char CtrlZ = 26;
constexpr char Esc = 27;
constexpr char Backspace = 8;
constexpr char Delete = 127;

const QByteArray Ok = "OK";
const QByteArray Error = "ERROR";

QByteArray framed(const QByteArray &text) { return "\r\n" + text + "\r\n"; }

// TS 27.005 3.2.5 message service failure result.
QByteArray cmsError(int code) { return "+CMS ERROR: " + QByteArray::number(code); }

// V.250 ignores blanks in a command line except inside a quoted string.
QByteArray withoutBlanks(const QByteArray &line)
{
    QByteArray out;
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        if (c != ' ' || quoted)
            out += c;
    }
    return out;
}

bool parseDecimal(const QByteArray &s, int maxValue, int *value)
{
    if (s.isEmpty() || s.size() > 3)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    *value = s.toInt();
    return *value <= maxValue;
}

// Digits of a telephone number plus the V.250 6.3.1 dial modifiers.
bool isDialString(const QByteArray &s)
{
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
    return args.size() == 2 && args[0] == '=' && parseDecimal(args.mid(1), 1, value);
}

AtEvent event(AtEvent::Kind kind, const QByteArray &line, const QByteArray &result, const QString &detail = {})
{
    AtEvent e;
    e.kind = kind;
    e.line = line;
    e.result = result;
    e.detail = detail;
    return e;
}

}  // namespace

QByteArray AtOutput::joined() const
{
    QByteArray all;
    for (const QByteArray &w : writes)
        all += w;
    return all;
}

AtEngine::AtEngine(PhoneProfile profile)
    : profile_(std::move(profile)), clock_([] { return QDateTime::currentDateTime(); })
{
}

AtOutput AtEngine::feed(const QByteArray &bytes)
{
    AtOutput out;
    for (char c : bytes) {
        if (state_ == State::Command)
            onCommandByte(c, out);
        else
            onPduByte(c, out);
    }
    flushEcho(out);
    return out;
}

void AtEngine::echoByte(char c)
{
    if (echo_)
        echoed_ += c;
}

void AtEngine::flushEcho(AtOutput &out)
{
    if (!echoed_.isEmpty())
        out.writes += echoed_;
    echoed_.clear();
}

// Echo goes out ahead of the reply it led to, as it was typed first.
void AtEngine::reply(const QByteArray &bytes, AtOutput &out)
{
    flushEcho(out);
    out.writes += bytes;
}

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
        if (overflow) {
            reply(framed(Error), out);
            out.events += event(AtEvent::Kind::Command, line, Error, QStringLiteral("line too long"));
            return;
        }
        runLine(line, out);
        return;
    }
    if (c == Backspace || c == Delete) {
        echoByte(c);
        line_.chop(1);
        return;
    }
    // LF after the CR, and stray control codes (a Ctrl-Z or ESC outside the
    // prompt), carry no command text.
    if (quint8(c) < 0x20)
        return;
    echoByte(c);
    if (line_.size() < MaxLine)
        line_ += c;
    else
        lineOverflow_ = true;
}

void AtEngine::runLine(const QByteArray &raw, AtOutput &out)
{
    const QByteArray line = raw.trimmed();
    if (line.isEmpty())
        return;  // an empty line gets no answer (V.250 5.2.1)
    // Anything before the "AT" prefix is noise, e.g. a PDU the phone refused
    // to prompt for: hex digits never form "AT".
    const int at = int(line.toUpper().indexOf("AT"));
    if (at < 0) {
        reply(framed(Error), out);
        out.events += event(AtEvent::Kind::Command, line, Error, QStringLiteral("no AT prefix"));
        return;
    }
    const QByteArray body = withoutBlanks(line.mid(at + 2));
    const QByteArray upper = body.toUpper();
    if (upper.startsWith("+CMGS=")) {
        const QByteArray result = startSubmit(body.mid(6));
        if (result.isEmpty()) {
            reply("\r\n> ", out);
            out.events += event(AtEvent::Kind::Command, line, "> ");
        } else {
            reply(framed(result), out);
            out.events += event(AtEvent::Kind::Command, line, result);
        }
        return;
    }
    QList<QByteArray> info;
    const QByteArray result = execute(body, info);
    QByteArray bytes;
    for (const QByteArray &l : info)
        bytes += framed(l);
    bytes += framed(result);
    reply(bytes, out);
    out.events += event(AtEvent::Kind::Command, line, result);
}

QByteArray AtEngine::execute(const QByteArray &body, QList<QByteArray> &info)
{
    const QByteArray u = body.toUpper();
    int v = 0;
    if (u.isEmpty())
        return Ok;
    if (u == "E" || u == "E0" || u == "E1") {
        echo_ = u == "E1";
        return Ok;
    }
    if (u == "Z") {
        echo_ = true;
        textMode_ = false;
        return Ok;
    }
    if (u == "I" || u == "I0") {
        info << profile_.maker + " " + profile_.model << "Revision " + profile_.revision;
        return Ok;
    }
    if (u == "+GMI" || u == "+CGMI") {
        info << profile_.maker;
        return Ok;
    }
    if (u == "+GMM" || u == "+CGMM") {
        info << profile_.model;
        return Ok;
    }
    if (u == "+GMR" || u == "+CGMR") {
        info << profile_.revision;
        return Ok;
    }
    if (u == "+GSN" || u == "+CGSN") {
        info << profile_.imei;
        return Ok;
    }
    if (u == "+CBC") {
        info << "+CBC: 0," + QByteArray::number(profile_.batteryPercent);
        return Ok;
    }
    if (u == "+COPS?") {
        info << "+COPS: 0,0,\"" + profile_.operatorName + "\"";
        return Ok;
    }
    if (u == "+CCLK?") {
        info << "+CCLK: \"" + clockText() + "\"";
        return Ok;
    }
    if (u == "+CSCA?") {
        const int type = profile_.centre.startsWith('+') ? 145 : 129;
        info << "+CSCA: \"" + profile_.centre + "\"," + QByteArray::number(type);
        return Ok;
    }
    if (u.startsWith("+CSCA=")) {
        // +CSCA="<number>"[,<type>]: the type follows from the "+".
        const QByteArray args = body.mid(6);
        const int close = int(args.indexOf('"', 1));
        if (!args.startsWith('"') || close < 0 || !isDialString(args.mid(1, close - 1)))
            return Error;
        const QByteArray rest = args.mid(close + 1);
        if (!rest.isEmpty() && !(rest.startsWith(',') && parseDecimal(rest.mid(1), 255, &v)))
            return Error;
        profile_.centre = args.mid(1, close - 1);
        return Ok;
    }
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
    if (u.startsWith("+CNMI=")) {
        if (!isCnmiList(u.mid(6)))
            return Error;
        cnmi_ = u.mid(6);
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
    if (u.startsWith("+CMGF")) {
        if (!parseSwitch(u.mid(5), &v))
            return Error;
        textMode_ = v == 1;
        return Ok;
    }
    return Error;
}

QByteArray AtEngine::startSubmit(const QByteArray &args)
{
    if (textMode_)
        return cmsError(302);  // text-mode sending is not offered by this phone
    int octets = 0;
    if (!parseDecimal(args, MaxTpduOctets, &octets) || octets < 1)
        return cmsError(304);
    announcedOctets_ = octets;
    pdu_.clear();
    pduOverflow_ = false;
    state_ = State::Pdu;
    return {};
}

void AtEngine::onPduByte(char c, AtOutput &out)
{
    const bool afterCommand = lineJustEnded_;
    lineJustEnded_ = false;
    if (c == CtrlZ) {
        finishSubmit(out);
        return;
    }
    if (c == Esc) {
        state_ = State::Command;
        reply(framed(Ok), out);
        out.events += event(AtEvent::Kind::MessageCancelled, pdu_, Ok);
        pdu_.clear();
        return;
    }
    if (c == '\n' && afterCommand && pdu_.isEmpty())
        return;  // the LF of a CR LF ending the AT+CMGS line
    echoByte(c);
    if (pdu_.size() < MaxPduDigits)
        pdu_ += c;
    else
        pduOverflow_ = true;
}

void AtEngine::finishSubmit(AtOutput &out)
{
    state_ = State::Command;
    AtEvent ev;
    ev.line = pdu_;
    PduDecodeResult decoded;
    if (pduOverflow_) {
        decoded.error = PduError::TrailingGarbage;
        decoded.message = QStringLiteral("PDU longer than %1 hex digits").arg(MaxPduDigits);
    } else {
        decoded = PduDecoder::decode(pdu_, announcedOctets_);
    }
    pdu_.clear();
    if (!decoded.ok()) {
        // 303 for what this phone cannot send, 304 for what no phone should take.
        ev.kind = AtEvent::Kind::MessageRejected;
        ev.result = cmsError(decoded.error == PduError::UnsupportedDcs ? 303 : 304);
        ev.detail = decoded.message;
        ev.sms = decoded.pdu;
        reply(framed(ev.result), out);
        out.events += ev;
        return;
    }
    ev.kind = AtEvent::Kind::MessageSent;
    ev.sms = decoded.pdu;
    ev.centre = decoded.pdu.centre.isEmpty() ? QString::fromLatin1(profile_.centre) : decoded.pdu.centre;
    ev.reference = nextReference_;
    nextReference_ = (nextReference_ + 1) % 256;  // TP-MR is one octet
    ev.result = "+CMGS: " + QByteArray::number(ev.reference);
    reply(framed(ev.result) + framed(Ok), out);
    out.events += ev;
}

// "yy/MM/dd,hh:mm:ss±zz", zz in quarters of an hour (TS 27.007 8.15).
QByteArray AtEngine::clockText() const
{
    const QDateTime now = clock_();
    const int quarters = now.offsetFromUtc() / (15 * 60);
    const QByteArray zone = QByteArray(quarters < 0 ? "-" : "+")
                          + QByteArray::number(qAbs(quarters)).rightJustified(2, '0');
    return now.toString(QStringLiteral("yy/MM/dd,hh:mm:ss")).toLatin1() + zone;
}
