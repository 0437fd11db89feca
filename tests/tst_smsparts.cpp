// Whole texts as SMS-SUBMIT PDUs: the alphabet chosen per message and long
// texts as concatenated parts, read back part by part and joined by an
// independent decoder (python3-gammu).
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <stdexcept>

#include "gammupeer.h"
#include "smsparts.h"

// Lets the two enums serve as QTest data columns and be read back by QFETCH.
Q_DECLARE_METATYPE(TSmsEncoding)
Q_DECLARE_METATYPE(ESmsRefused::TKind)

namespace {

// Four digits, so with its length and type octets the centre part takes 4 octets; the octet count
// checks below subtract exactly these.
const char *const Centre = "4915";
const char *const Recipient = "49151234567";

// One part as python3-gammu reads it.
struct PeerPart {
    QString number, smsc, coding, text;
    QString udhType, udhHex;
    int ref = -1, total = -1, seq = -1;
};

// One message: its parts, how gammu.LinkSMS grouped them and the text
// gammu.DecodeSMS joined (null for a message without parts).
struct PeerMessage {
    // Set only when the script answered this message with JSON and no "error" key.
    bool ok = false;
    QString error;
    QList<PeerPart> parts;
    // Sizes of the groups gammu.LinkSMS made; one group holding every part reads back as {parts}.
    QList<int> groups;
    QString joined;
};

// Runs gammu_parts.py with one line per message.
QList<PeerMessage> peerRead(const QList<QStringList> &messages)
{
    // Sized up front, so every message gets an entry even when the script fails to start or stops
    // answering.
    QList<PeerMessage> result(messages.size());
    QByteArray input;
    // One input line per message, with its PDUs separated by spaces; output line i answers input
    // line i.
    for (const QStringList &pdus : messages)
        input += pdus.join(QLatin1Char(' ')).toLatin1() + '\n';

    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(GAMMU_PARTS_SCRIPT)});
    // If the script cannot start, every message carries the same error and none is read.
    if (!p.waitForStarted(60000)) {
        for (PeerMessage &m : result)
            m.error = p.errorString();
        return result;
    }
    p.write(input);
    p.closeWriteChannel();
    // On a timeout the script is killed and given a short wait. The output read afterwards may
    // stop early, and messages past its end get the "no answer" error with stderr attached.
    if (!p.waitForFinished(120000))
        p.kill(), p.waitForFinished(10000);
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    const QString stderrText = QString::fromUtf8(p.readAllStandardError()).trimmed();

    for (int i = 0; i < result.size(); ++i) {
        PeerMessage &m = result[i];
        // A missing line or one that is not a JSON object gives an empty object, which is reported
        // as "no answer".
        const QJsonObject o = i < lines.size() ? QJsonDocument::fromJson(lines[i]).object() : QJsonObject();
        if (o.isEmpty()) {
            m.error = QStringLiteral("no answer from gammu_parts.py: ") + stderrText;
            continue;
        }
        if (o.contains(QStringLiteral("error"))) {
            m.error = o.value(QStringLiteral("error")).toString();
            continue;
        }
        m.ok = true;
        for (const QJsonValue v : o.value(QStringLiteral("parts")).toArray()) {
            const QJsonObject po = v.toObject();
            const QJsonObject udh = po.value(QStringLiteral("udh")).toObject();
            PeerPart part;
            part.number = po.value(QStringLiteral("number")).toString();
            part.smsc = po.value(QStringLiteral("smsc")).toString();
            part.coding = po.value(QStringLiteral("coding")).toString();
            part.text = po.value(QStringLiteral("text")).toString();
            // gammu sizes a 7-bit text by septets, so escape pairs leave NULs
            // after it; the GSM alphabet has no NUL, so the text ends at the first.
            if (part.coding == QLatin1String("Default_No_Compression")) {
                const qsizetype nul = part.text.indexOf(QChar(0));
                if (nul >= 0)
                    part.text.truncate(nul);
            }
            part.udhType = udh.value(QStringLiteral("type")).toString();
            part.udhHex = udh.value(QStringLiteral("hex")).toString();
            // ref, total and seq come from the "udh" object; when it has no such keys, toInt()
            // gives 0.
            part.ref = udh.value(QStringLiteral("ref")).toInt();
            part.total = udh.value(QStringLiteral("total")).toInt();
            part.seq = udh.value(QStringLiteral("seq")).toInt();
            m.parts.append(part);
        }
        for (const QJsonValue v : o.value(QStringLiteral("groups")).toArray())
            m.groups.append(v.toInt());
        const QJsonValue joined = o.value(QStringLiteral("joined"));
        // A JSON null leaves joined a null QString, which is how a message with no parts is told
        // apart.
        if (!joined.isNull())
            m.joined = joined.toString();
    }
    return result;
}

QStringList pdusOf(const TEncodedMessage &m)
{
    QStringList out;
    for (const TSmsPart &p : m.parts)
        out << QString::fromStdString(p.pdu);
    return out;
}

QString repeat(const QString &s, int n) { return s.repeated(n); }

// Septets a character takes in the default alphabet: the ten of the
// extension table are escape pairs.
int septetsOf(QChar c)
{
    return QStringLiteral("\f^{}\\[~]|\u20AC").contains(c) ? 2 : 1;
}

int septetsOf(const QString &s)
{
    // Sums per character. For example, "Price 5€ [net]" is 14 characters, and €, [ and ] take 2
    // septets each, giving 17 septets.
    int n = 0;
    for (const QChar c : s)
        n += septetsOf(c);
    return n;
}

// Every character of the default alphabet's basic table, in code order,
// without the escape.
QString basicAlphabet()
{
    return QStringLiteral(
        "@\u00A3$\u00A5\u00E8\u00E9\u00F9\u00EC\u00F2\u00C7\n\u00D8\u00F8\r\u00C5\u00E5"
        "\u0394_\u03A6\u0393\u039B\u03A9\u03A0\u03A8\u03A3\u0398\u039E\u00C6\u00E6\u00DF\u00C9"
        " !\"#\u00A4%&'()*+,-./0123456789:;<=>?"
        "\u00A1ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00C4\u00D6\u00D1\u00DC\u00A7"
        "\u00BFabcdefghijklmnopqrstuvwxyz\u00E4\u00F6\u00F1\u00FC\u00E0");
}

// One code point but two UTF-16 units, so it costs 2 of the 70 units of a UCS-2 message, and a
// part must not split the pair.
const QString Emoji = QStringLiteral("\U0001F600");  // one character, a surrogate pair

TEncodedMessage encode(const QString &text, TSmsEncoding encoding = TSmsEncoding::Auto,
                       int maxParts = 10, unsigned char reference = 0x5A,
                       const char *centre = Centre, const char *recipient = Recipient)
{
    // The QString becomes UTF-8 through toStdString before EncodeSms sees it.
    return EncodeSms(text.toStdString(), centre, recipient, encoding, maxParts, reference);
}

} // namespace

class TestSmsParts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void peerReadsEveryPartAndJoinsThem_data();
    void peerReadsEveryPartAndJoinsThem();
    void handCheckedPdus_data();
    void handCheckedPdus();
    void refusals_data();
    void refusals();
    void partLimitIsInclusive_data();
    void partLimitIsInclusive();
    void numbersInEveryPart_data();
    void numbersInEveryPart();
    void encodingNames_data();
    void encodingNames();

private:
    // Set once in initTestCase. Tests that need python3-gammu skip with noPeer as the reason, and
    // the checks that need only the encoder still run first.
    bool peer = false;
    QString noPeer;
};

void TestSmsParts::initTestCase()
{
    peer = gammuAvailable(&noPeer);
}

void TestSmsParts::peerReadsEveryPartAndJoinsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TSmsEncoding>("asked");
    QTest::addColumn<TSmsEncoding>("used");
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("units");          // septets or UTF-16 units of the whole text
    QTest::addColumn<int>("firstPartLength"); // QString length of part 1 as gammu reads it

    const auto Auto = TSmsEncoding::Auto;
    const auto Gsm = TSmsEncoding::Gsm7;
    const auto Ucs2 = TSmsEncoding::Ucs2;
    const QString a = QStringLiteral("a");
    const QString zh = QStringLiteral("\u4F60\u597D\u4E16\u754C");  // four BMP characters
    const QString cyr = QStringLiteral("\u0416");                   // Ж

    QTest::newRow("GSM, short") << QStringLiteral("Hello, world") << Auto << Gsm << 1 << 12 << 12;
    QTest::newRow("GSM, the basic table, Greek capitals too")
        << basicAlphabet() << Auto << Gsm << 1 << 127 << 127;
    QTest::newRow("GSM, the ten extension characters")
        << QStringLiteral("\f^{}\\[~]|\u20AC") << Auto << Gsm << 1 << 20 << 10;
    QTest::newRow("GSM asked, every character fits")
        << QStringLiteral("Price 5\u20AC [net]") << Gsm << Gsm << 1 << 17 << 14;
    QTest::newRow("GSM, 160 septets") << repeat(a, 160) << Auto << Gsm << 1 << 160 << 160;
    // 161 septets exceed the 160 of a single message, so the text is split into concatenated parts
    // of 153 septets each: 153 + 8.
    QTest::newRow("GSM, 161 septets") << repeat(a, 161) << Auto << Gsm << 2 << 161 << 153;
    QTest::newRow("GSM, 153x2 septets") << repeat(a, 306) << Auto << Gsm << 2 << 306 << 153;
    QTest::newRow("GSM, 153x2+1 septets") << repeat(a, 307) << Auto << Gsm << 3 << 307 << 153;
    // 158 'a' plus the euro's 2 septets is exactly 160, so the text fits one message. Its 159
    // characters are the first part's length.
    QTest::newRow("GSM, escape pair as septets 159-160 of one message")
        << repeat(a, 158) + QStringLiteral("\u20AC") << Auto << Gsm << 1 << 160 << 159;
    QTest::newRow("GSM, escape pair as septets 160-161")
        << repeat(a, 159) + QStringLiteral("\u20AC") << Auto << Gsm << 2 << 161 << 153;
    // 151 'a' and '{' make exactly 153 septets, filling part 1 with 152 characters.
    QTest::newRow("GSM, escape pair as septets 152-153 stays in part 1")
        << repeat(a, 151) + QStringLiteral("{") + repeat(a, 20) << Auto << Gsm << 2 << 173 << 152;
    // 152 'a' and '}' would make 154 septets, so the whole pair moves on and part 1 keeps 152
    // septets.
    QTest::newRow("GSM, escape would be septet 153: the pair moves to part 2")
        << repeat(a, 152) + QStringLiteral("}") + repeat(a, 20) << Auto << Gsm << 2 << 174 << 152;
    // 81 euros are 162 septets, more than 160. Part 1 takes 76 pairs, 152 septets, because a 77th
    // pair would make 154.
    QTest::newRow("GSM, escape pairs only, 81 of them")
        << repeat(QStringLiteral("\u20AC"), 81) << Auto << Gsm << 2 << 162 << 76;
    // 152 '@' and the CR fill part 1's 153 septets; the LF starts part 2. '@' is septet 0 and must
    // not be read as an end of text.
    QTest::newRow("GSM, @ (septet 0) and CR LF around a boundary")
        << repeat(QStringLiteral("@"), 152) + QStringLiteral("\r\n") + repeat(QStringLiteral("@"), 10)
        << Auto << Gsm << 2 << 164 << 153;
    // 1530 septets are exactly 10 x 153, the default limit of 10 parts.
    QTest::newRow("GSM, 10 parts") << repeat(QStringLiteral("0123456789"), 153) << Auto << Gsm << 10
                                   << 1530 << 153;
    // An empty text still gives one part with zero units.
    QTest::newRow("empty text") << QString() << Auto << Gsm << 1 << 0 << 0;
    QTest::newRow("Latin beyond GSM: c cedilla is not C cedilla")
        << QStringLiteral("fa\u00E7ade") << Auto << Ucs2 << 1 << 6 << 6;
    QTest::newRow("Latin beyond GSM, accents and a curly quote")
        << QStringLiteral("Cr\u00E8me br\u00FBl\u00E9e \u2019 \u0141\u00F3d\u017A") << Auto << Ucs2 << 1
        << 19 << 19;
    // The backtick is in neither table, so all 101 characters go as UCS-2. 101 units exceed 70, so
    // two parts of 67 and 34.
    QTest::newRow("one backtick makes the whole text UCS-2")
        << repeat(a, 100) + QStringLiteral("`") << Auto << Ucs2 << 2 << 101 << 67;
    QTest::newRow("Cyrillic") << QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440!")
                              << Auto << Ucs2 << 1 << 12 << 12;
    QTest::newRow("Chinese") << zh << Auto << Ucs2 << 1 << 4 << 4;
    // 200 units give parts of 67, 67 and 66.
    QTest::newRow("Chinese, 3 parts") << repeat(zh, 50) << Auto << Ucs2 << 3 << 200 << 67;
    // "Good morning " is 13 units and the two emoji add 2 units each, making 17.
    QTest::newRow("emoji") << QStringLiteral("Good morning ") + Emoji + QStringLiteral("\U0001F389")
                           << Auto << Ucs2 << 1 << 17 << 17;
    QTest::newRow("UCS-2 asked for a GSM text") << QStringLiteral("hello") << Ucs2 << Ucs2 << 1 << 5 << 5;
    QTest::newRow("UCS-2, 70 units") << repeat(cyr, 70) << Auto << Ucs2 << 1 << 70 << 70;
    QTest::newRow("UCS-2, 71 units") << repeat(cyr, 71) << Auto << Ucs2 << 2 << 71 << 67;
    QTest::newRow("UCS-2, 67x2 units") << repeat(cyr, 134) << Auto << Ucs2 << 2 << 134 << 67;
    QTest::newRow("UCS-2, 67x2+1 units") << repeat(cyr, 135) << Auto << Ucs2 << 3 << 135 << 67;
    // 35 x 2 = 70 units, exactly one UCS-2 message.
    QTest::newRow("UCS-2, 35 emoji are 70 units") << repeat(Emoji, 35) << Auto << Ucs2 << 1 << 70 << 70;
    // 65 units plus the pair's 2 is exactly 67, so the emoji ends part 1.
    QTest::newRow("emoji as units 66-67 stays in part 1")
        << repeat(cyr, 65) + Emoji + repeat(cyr, 10) << Auto << Ucs2 << 2 << 77 << 67;
    // 66 plus 2 would be 68, more than 67, so the pair opens part 2 and part 1 keeps 66 units.
    QTest::newRow("emoji as units 67-68: the pair moves to part 2")
        << repeat(cyr, 66) + Emoji + repeat(cyr, 10) << Auto << Ucs2 << 2 << 78 << 66;
    // 36 emoji are 72 units, more than 70. Part 1 takes 33 of them, 66 units, since a 34th would
    // make 68.
    QTest::newRow("emoji only, 36 of them") << repeat(Emoji, 36) << Auto << Ucs2 << 2 << 72 << 66;
}

void TestSmsParts::peerReadsEveryPartAndJoinsThem()
{
    QFETCH(QString, text);
    QFETCH(TSmsEncoding, asked);
    QFETCH(TSmsEncoding, used);
    QFETCH(int, parts);
    QFETCH(int, units);
    QFETCH(int, firstPartLength);
    // Shows up in every part's header, as A7 in udhHex and as ref.
    const unsigned char reference = 0xA7;

    const TEncodedMessage m = encode(text, asked, 10, reference);
    QCOMPARE(m.used, used);
    QCOMPARE(int(m.parts.size()), parts);
    QCOMPARE(m.units, units);
    for (const TSmsPart &p : m.parts) {
        // The AT+CMGS count is the TPDU: all but the 4 octets of centre "4915".
        QCOMPARE(p.octetCount, int(p.pdu.size() / 2) - 4);
    }
    // The skip comes after the encoder's own checks, so those run without gammu.
    if (!peer)
        QSKIP(qPrintable(QStringLiteral("python3-gammu not usable, no peer check: ") + noPeer));

    // Given in reverse, so joining in order is gammu's own doing.
    QStringList pdus = pdusOf(m);
    std::reverse(pdus.begin(), pdus.end());
    const QList<PeerMessage> read = peerRead({pdus});
    QCOMPARE(read.size(), 1);
    const PeerMessage &r = read.first();
    QVERIFY2(r.ok, qPrintable(r.error + QStringLiteral(" for ") + pdus.join(QLatin1Char(' '))));
    QCOMPARE(int(r.parts.size()), parts);

    const QString coding = used == TSmsEncoding::Gsm7 ? QStringLiteral("Default_No_Compression")
                                                      : QStringLiteral("Unicode_No_Compression");
    QString whole;
    QList<QString> partTexts(parts);
    for (int i = 0; i < parts; ++i) {
        const PeerPart &p = r.parts[parts - 1 - i];  // back in sending order
        QCOMPARE(p.number, QString::fromLatin1(Recipient));
        QCOMPARE(p.smsc, QStringLiteral("+") + QString::fromLatin1(Centre));
        QCOMPARE(p.coding, coding);
        if (parts == 1) {
            QCOMPARE(p.udhType, QStringLiteral("NoUDH"));
        } else {
            QCOMPARE(p.udhType, QStringLiteral("ConcatenatedMessages"));
            // The header is 05 00 03, the reference, the total and the part number, each as two
            // uppercase hex digits. For example, part 2 of 3 gives "050003A70302".
            QCOMPARE(p.udhHex, QStringLiteral("050003A7%1%2").arg(parts, 2, 16, QLatin1Char('0'))
                                   .arg(i + 1, 2, 16, QLatin1Char('0')).toUpper());
            QCOMPARE(p.ref, int(reference));
            QCOMPARE(p.total, parts);
            QCOMPARE(p.seq, i + 1);
            QVERIFY2(!p.text.isEmpty(), qPrintable(QStringLiteral("part %1 is empty").arg(i + 1)));
        }
        partTexts[i] = p.text;
        whole += p.text;
    }
    QCOMPARE(whole, text);
    QCOMPARE(int(partTexts.first().size()), firstPartLength);

    // Each part as full as the unit limit lets it be without cutting a pair:
    // the next character would not have fitted.
    const bool gsm = used == TSmsEncoding::Gsm7;
    // The per-part limits of a concatenated part: septets for GSM, UTF-16 units for UCS-2.
    const int perPart = gsm ? SmsPartSeptets : SmsPartUcs2Units;
    for (int i = 0; i + 1 < parts; ++i) {
        const QString &t = partTexts[i];
        const QString next = partTexts[i + 1];
        const int size = gsm ? septetsOf(t) : int(t.size());
        // The cost of the next part's first character: 2 for a GSM escape pair, and 2 for a high
        // surrogate, which opens a pair.
        const int nextChar = gsm ? septetsOf(next.front()) : (next.front().isHighSurrogate() ? 2 : 1);
        QVERIFY2(size <= perPart && size + nextChar > perPart,
                 qPrintable(QStringLiteral("part %1 holds %2 units").arg(i + 1).arg(size)));
    }
    if (parts > 1) {
        QCOMPARE(r.groups, QList<int>{parts});
        QCOMPARE(r.joined, text);
    }
}

void TestSmsParts::handCheckedPdus_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("centre");
    QTest::addColumn<QByteArray>("recipient");
    QTest::addColumn<int>("part");        // which part, from 0
    QTest::addColumn<QString>("pdu");     // a prefix when ending in "..."
    QTest::addColumn<int>("octetCount");

    const QString a = QStringLiteral("a");
    const QString at = QStringLiteral("@");
    // "hello": h e l l o = 68 65 6C 6C 6F packed to E8 32 9B FD 06.
    QTest::newRow("GSM single, centre 4915")
        << QStringLiteral("hello") << QByteArray("4915") << QByteArray("49151234567") << 0
        << QStringLiteral("03919451" "B1000B819451214365F7" "0000FF05" "E8329BFD06") << 19;
    QTest::newRow("GSM single, the phone's centre, odd recipient")
        << QStringLiteral("hello") << QByteArray() << QByteArray("12345") << 0
        << QStringLiteral("00" "B10005812143F5" "0000FF05" "E8329BFD06") << 16;
    // "+" is the type of number (international, 91), not a digit: 11 digits.
    QTest::newRow("GSM single, an international recipient")
        << QStringLiteral("hello") << QByteArray("4915") << QByteArray("+49151234567") << 0
        << QStringLiteral("03919451" "B1000B919451214365F7" "0000FF05" "E8329BFD06") << 19;
    // The centre part is international either way: the same octets.
    QTest::newRow("GSM single, a centre written with a plus")
        << QStringLiteral("hello") << QByteArray("+4915") << QByteArray("49151234567") << 0
        << QStringLiteral("03919451" "B1000B819451214365F7" "0000FF05" "E8329BFD06") << 19;
    QTest::newRow("empty text: UDL 0, no user data")
        << QString() << QByteArray("4915") << QByteArray("5678") << 0
        << QStringLiteral("03919451" "B10004816587" "0000FF00") << 10;
    // Part 1 of 2: UDHI, UDL 160 = 7 header septets + 153; the fill bit puts
    // "a" (61) one bit up: C2, then E1 for the next. 6 + 134 octets of UD.
    QTest::newRow("GSM part 1 of 2: header 050003 RR 02 01, one fill bit")
        << repeat(a, 153) + repeat(at, 7) + QStringLiteral("b") << QByteArray("4915") << QByteArray("5678") << 0
        << QStringLiteral("03919451" "F10004816587" "0000FFA0" "0500035A0201" "C2E1...") << 150;
    // Seven "@" are 49 zero bits after the fill bit, "b" (62) at bit 50:
    // 22 << 2 = 88, then its top bit 01. "@" is septet 0, not an end.
    QTest::newRow("GSM part 2 of 2: seven @ then b after the fill bit")
        << repeat(a, 153) + repeat(at, 7) + QStringLiteral("b") << QByteArray("4915") << QByteArray("5678") << 1
        << QStringLiteral("03919451" "F10004816587" "0000FF0F" "0500035A0202" "0000000000008801") << 24;
    // 152 + the euro's 2 septets would be 154: the pair opens part 2,
    // escape 1B after the fill bit is 36, then 65, then the zeros of "@".
    QTest::newRow("GSM part 2 of 2 opens with the euro's escape pair")
        << repeat(a, 152) + QStringLiteral("\u20AC") + repeat(at, 7) << QByteArray("4915") << QByteArray("5678") << 1
        << QStringLiteral("03919451" "F10004816587" "0000FF10" "0500035A0202" "3665000000000000") << 24;
    QTest::newRow("GSM part 1 of 2 ends before the pair: UDL 7 + 152")
        << repeat(a, 152) + QStringLiteral("\u20AC") + repeat(at, 7) << QByteArray("4915") << QByteArray("5678") << 0
        << QStringLiteral("03919451" "F10004816587" "0000FF9F" "0500035A0201" "C2E1...") << 150;
    QTest::newRow("UCS-2 single, Cyrillic")
        << QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442") << QByteArray("4915") << QByteArray("5678") << 0
        << QStringLiteral("03919451" "B10004816587" "0008FF0C" "041F04400438043204350442") << 22;
    QTest::newRow("UCS-2 single, an emoji as a surrogate pair")
        << Emoji << QByteArray("4915") << QByteArray("5678") << 0
        << QStringLiteral("03919451" "B10004816587" "0008FF04" "D83DDE00") << 14;
    // UDL in octets: 6 of header + 4 units x 2.
    QTest::newRow("UCS-2 part 2 of 2: 71 units, 4 left")
        << repeat(QStringLiteral("\u0416"), 71) << QByteArray("4915") << QByteArray("5678") << 1
        << QStringLiteral("03919451" "F10004816587" "0008FF0E" "0500035A0202" "0416041604160416") << 24;
    QTest::newRow("UCS-2 part 1 of 2: UDL 6 + 134 = 140 octets")
        << repeat(QStringLiteral("\u0416"), 71) << QByteArray("4915") << QByteArray("5678") << 0
        << QStringLiteral("03919451" "F10004816587" "0008FF8C" "0500035A0201" "04160416...") << 150;
}

void TestSmsParts::handCheckedPdus()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, centre);
    QFETCH(QByteArray, recipient);
    QFETCH(int, part);
    QFETCH(QString, pdu);
    QFETCH(int, octetCount);

    const TEncodedMessage m = encode(text, TSmsEncoding::Auto, 10, 0x5A, centre.constData(),
                                     recipient.constData());
    // Checks the part exists before indexing, so a row for a missing part fails and does not read
    // past the end.
    QVERIFY(part < int(m.parts.size()));
    const QString got = QString::fromStdString(m.parts[std::size_t(part)].pdu);
    // Rows ending in "..." give only the start of a long part; the octet count still covers the
    // whole part.
    if (pdu.endsWith(QLatin1String("..."))) {
        pdu.chop(3);
        QVERIFY2(got.startsWith(pdu), qPrintable(got));
    } else {
        QCOMPARE(got, pdu);
    }
    QCOMPARE(m.parts[std::size_t(part)].octetCount, octetCount);
}

void TestSmsParts::refusals_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<TSmsEncoding>("encoding");
    QTest::addColumn<int>("maxParts");
    QTest::addColumn<QByteArray>("centre");
    QTest::addColumn<QByteArray>("recipient");
    QTest::addColumn<QStringList>("named");  // each must be in the message
    QTest::addColumn<ESmsRefused::TKind>("kind");

    const auto Auto = TSmsEncoding::Auto;
    const auto Gsm = TSmsEncoding::Gsm7;
    const auto Ucs2 = TSmsEncoding::Ucs2;
    const QByteArray c(Centre), r(Recipient);
    const QByteArray a(1, 'a');
    using K = ESmsRefused::TKind;

    QTest::newRow("GSM asked, a Cyrillic letter")
        << QStringLiteral("Hello \u0416!").toUtf8() << Gsm << 10 << c << r
        << QStringList{QStringLiteral("GSM 7-bit"), QStringLiteral("\"\u0416\" U+0416")}
        << K::NotInAlphabet;
    // ç appears twice but is named once, and each missing character comes with its code point.
    QTest::newRow("GSM asked, each missing character once")
        << QStringLiteral("\u00E7a \u00E7a \U0001F600").toUtf8() << Gsm << 10 << c << r
        << QStringList{QStringLiteral("\"\u00E7\" U+00E7, \"\U0001F600\" U+1F600")}
        << K::NotInAlphabet;
    // A control character has no printable form in the message, so only its code point is named.
    QTest::newRow("GSM asked, a control character named by number")
        << QByteArray("bell\x07") << Gsm << 10 << c << r << QStringList{QStringLiteral(": U+0007")}
        << K::NotInAlphabet;
    // 1531 = 153 x 10 + 1 septets need 11 parts, one more than the limit.
    QTest::newRow("GSM, 153x10+1 septets: 11 parts, limit 10")
        << a.repeated(1531) << Auto << 10 << c << r << QStringList{QStringLiteral("needs 11 messages, more than 10")}
        << K::TooManyParts;
    QTest::newRow("UCS-2, 67x10+1 units: 11 parts, limit 10")
        << QStringLiteral("\u0416").repeated(671).toUtf8() << Auto << 10 << c << r
        << QStringList{QStringLiteral("needs 11 messages, more than 10")}
        << K::TooManyParts;
    QTest::newRow("161 septets, limit 1") << a.repeated(161) << Auto << 1 << c << r
                                          << QStringList{QStringLiteral("needs 2 messages, more than 1")}
        << K::TooManyParts;
    // 67 x 255 + 1 units need 256 parts. The one-octet count in the header stops at 255, which is
    // below the asked limit of 1000.
    QTest::newRow("256 parts are past the one-octet count")
        << QStringLiteral("\u0416").repeated(67 * 255 + 1).toUtf8() << Ucs2 << 1000 << c << r
        << QStringList{QStringLiteral("needs 256 messages, more than 255")}
        << K::TooManyParts;
    QTest::newRow("limit 0") << QByteArray("hi") << Auto << 0 << c << r
                             << QStringList{QStringLiteral("part limit")}
        << K::BadLimit;
    // The byte number counts from 0: the lone lead byte 0xC3 is byte 2.
    QTest::newRow("UTF-8 cut short") << QByteArray("ab\xC3") << Auto << 10 << c << r
                                     << QStringList{QStringLiteral("not valid UTF-8 (byte 2)")}
        << K::BadText;
    QTest::newRow("UTF-8 continuation without a lead") << QByteArray("\x80") << Auto << 10 << c << r
                                                       << QStringList{QStringLiteral("(byte 0)")}
        << K::BadText;
    QTest::newRow("UTF-8 overlong slash") << QByteArray("x\xC0\xAF") << Auto << 10 << c << r
                                          << QStringList{QStringLiteral("(byte 1)")}
        << K::BadText;
    // The UTF-8 form of a surrogate code point is refused even when UCS-2 is asked for.
    QTest::newRow("UTF-8 of a surrogate") << QByteArray("\xED\xA0\x80") << Ucs2 << 10 << c << r
                                          << QStringList{QStringLiteral("(byte 0)")}
        << K::BadText;
    QTest::newRow("UTF-8 past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << Auto << 10 << c << r
                                         << QStringList{QStringLiteral("(byte 0)")}
        << K::BadText;
    QTest::newRow("no recipient") << QByteArray("hi") << Auto << 10 << c << QByteArray()
                                  << QStringList{QStringLiteral("recipient number")}
        << K::BadNumber;
    QTest::newRow("recipient with a plus inside") << QByteArray("hi") << Auto << 10 << c << QByteArray("49+15")
                                                  << QStringList{QStringLiteral("\"49+15\"")}
        << K::BadNumber;
    // A leading plus marks the type of number and is not a digit; 1 to 20 digits must follow it.
    QTest::newRow("recipient a lone plus") << QByteArray("hi") << Auto << 10 << c << QByteArray("+")
                                           << QStringList{QStringLiteral("1 to 20 digits")}
        << K::BadNumber;
    QTest::newRow("recipient of a plus and 21 digits")
        << QByteArray("hi") << Auto << 10 << c << QByteArray("+123456789012345678901")
        << QStringList{QStringLiteral("1 to 20 digits")} << K::BadNumber;
    QTest::newRow("recipient of 21 digits") << QByteArray("hi") << Auto << 10 << c
                                            << QByteArray("123456789012345678901")
                                            << QStringList{QStringLiteral("1 to 20 digits")}
        << K::BadNumber;
    QTest::newRow("centre with a dash") << QByteArray("hi") << Auto << 10 << QByteArray("49-15") << r
                                        << QStringList{QStringLiteral("service centre number")}
        << K::BadNumber;
}

void TestSmsParts::refusals()
{
    QFETCH(QByteArray, utf8);
    QFETCH(TSmsEncoding, encoding);
    QFETCH(int, maxParts);
    QFETCH(QByteArray, centre);
    QFETCH(QByteArray, recipient);
    QFETCH(QStringList, named);
    QFETCH(ESmsRefused::TKind, kind);

    try {
        const TEncodedMessage m = EncodeSms(utf8.toStdString(), centre.toStdString(), recipient.toStdString(),
                                            encoding, maxParts, 0);
        // Reaching this line means nothing was thrown, so the row fails with the number of parts
        // made.
        QFAIL(qPrintable(QStringLiteral("encoded as %1 parts").arg(m.parts.size())));
    } catch (const std::invalid_argument &e) {
        const QString message = QString::fromUtf8(e.what());
        for (const QString &n : named)
            QVERIFY2(message.contains(n), qPrintable(message));
        // The message alone is not enough: the thrown object must be an ESmsRefused with the
        // expected kind.
        const auto *refused = dynamic_cast<const ESmsRefused *>(&e);
        QVERIFY2(refused, "not an ESmsRefused");
        // Compared as ints, so a mismatch prints two numbers.
        QCOMPARE(int(refused->kind), int(kind));
    }
}

void TestSmsParts::partLimitIsInclusive_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxParts");
    QTest::addColumn<int>("parts");

    // Exactly as many parts as the limit is accepted: 1530 septets with a limit of 10 give 10
    // parts.
    QTest::newRow("GSM, 10 full parts, limit 10") << QStringLiteral("a").repeated(1530) << 10 << 10;
    QTest::newRow("UCS-2, 10 full parts, limit 10") << QStringLiteral("\u0416").repeated(670) << 10 << 10;
    QTest::newRow("160 septets, limit 1") << QStringLiteral("a").repeated(160) << 1 << 1;
    // 153 x 255 septets give 255 parts, the most the one-octet count can hold.
    QTest::newRow("255 parts, limit 1000") << QStringLiteral("a").repeated(153 * 255) << 1000 << 255;
}

void TestSmsParts::partLimitIsInclusive()
{
    QFETCH(QString, text);
    QFETCH(int, maxParts);
    QFETCH(int, parts);

    const TEncodedMessage m = encode(text, TSmsEncoding::Auto, maxParts);
    QCOMPARE(int(m.parts.size()), parts);
    // The last part carries the count and its own number.
    if (parts > 1)
        QVERIFY(QString::fromStdString(m.parts.back().pdu)
                    .contains(QStringLiteral("0500035A%1%1").arg(parts, 2, 16, QLatin1Char('0')).toUpper()));
}

void TestSmsParts::numbersInEveryPart_data()
{
    QTest::addColumn<QByteArray>("centre");
    QTest::addColumn<QByteArray>("recipient");

    QTest::newRow("phone's centre, 1 digit") << QByteArray() << QByteArray("7");
    QTest::newRow("odd centre, even recipient") << QByteArray("12345") << QByteArray("678901");
    // 20 digits is the longest recipient accepted, as the refusal rows show.
    QTest::newRow("15 and 20 digits") << QByteArray("123456789012345") << QByteArray("12345678901234567890");
}

void TestSmsParts::numbersInEveryPart()
{
    QFETCH(QByteArray, centre);
    QFETCH(QByteArray, recipient);
    if (!peer)
        QSKIP(qPrintable(QStringLiteral("python3-gammu not usable, no peer check: ") + noPeer));

    // 140 units give parts of 67, 67 and 6.
    const QString text = QStringLiteral("\u0416").repeated(140);  // 3 parts
    const TEncodedMessage m = encode(text, TSmsEncoding::Auto, 10, 0x01, centre.constData(), recipient.constData());
    QCOMPARE(int(m.parts.size()), 3);
    // The centre part is one octet for the phone's own centre, otherwise length and type octets
    // plus the BCD digits two to an octet. "12345" gives 2 + 3 = 5.
    const int centreOctets = centre.isEmpty() ? 1 : 2 + int(centre.size() + 1) / 2;
    for (const TSmsPart &p : m.parts)
        QCOMPARE(p.octetCount, int(p.pdu.size() / 2) - centreOctets);

    const QList<PeerMessage> read = peerRead({pdusOf(m)});
    QVERIFY2(read.first().ok, qPrintable(read.first().error));
    for (const PeerPart &p : read.first().parts) {
        QCOMPARE(p.number, QString::fromLatin1(recipient));
        // With no centre in the PDU, gammu reports an empty smsc; with one, the number with a
        // plus.
        QCOMPARE(p.smsc, centre.isEmpty() ? QString() : QStringLiteral("+") + QString::fromLatin1(centre));
    }
    QCOMPARE(read.first().joined, text);
}

void TestSmsParts::encodingNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<TSmsEncoding>("encoding");

    QTest::newRow("auto") << QStringLiteral("auto") << true << TSmsEncoding::Auto;
    QTest::newRow("gsm") << QStringLiteral("gsm") << true << TSmsEncoding::Gsm7;
    QTest::newRow("ucs2") << QStringLiteral("ucs2") << true << TSmsEncoding::Ucs2;
    // Names are matched exactly, so upper case is not accepted.
    QTest::newRow("upper case is not a name") << QStringLiteral("GSM") << false << TSmsEncoding::Auto;
    QTest::newRow("utf8 is no SMS alphabet") << QStringLiteral("utf8") << false << TSmsEncoding::Auto;
    QTest::newRow("empty") << QString() << false << TSmsEncoding::Auto;
}

void TestSmsParts::encodingNames()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(TSmsEncoding, encoding);

    // Starts as Ucs2, which no failing row expects, so the else branch shows that an unknown name
    // leaves the output unchanged.
    TSmsEncoding parsed = TSmsEncoding::Ucs2;
    QCOMPARE(ParseSmsEncoding(name.toStdString(), parsed), known);
    if (known) {
        QCOMPARE(parsed, encoding);
        // A known name must read back the same through SmsEncodingName.
        QCOMPARE(QString::fromLatin1(SmsEncodingName(parsed)), name);
    } else {
        QCOMPARE(parsed, TSmsEncoding::Ucs2);  // left alone
    }
}

QTEST_GUILESS_MAIN(TestSmsParts)
#include "tst_smsparts.moc"
