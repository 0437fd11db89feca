// vorsms send with texts that need UCS-2 or several parts: the program runs
// as a process on a pseudo-terminal whose far end answers as a phone, and
// every PDU it wrote is read by python3-gammu, part by part and joined by
// gammu's own concatenation.
#include "gammupeer.h"
#include "promptingphone.h"
#include "ptypair.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// One run's result: code stays -1 when the process never started or did not exit normally, and
// pdus and counts pair up by position.
struct Sent {
    int code = -1;
    QStringList out;
    QString err;
    QStringList pdus;
    QList<int> counts;  // the AT+CMGS length of each
};

// Runs vorsms send on a pty answered by a PromptingPhone.
Sent send(const QStringList &args, const QMap<int, QByteArray> &refusals = {})
{
    // The PromptingPhone answers on the pty's other end while vorsms talks to the slave path.
    PtyPair pty;
    PromptingPhone phone(pty);
    // Each key is a PDU's position from 1, and the value is the reply the phone gives to that PDU.
    for (auto it = refusals.cbegin(); it != refusals.cend(); ++it)
        phone.refuse(it.key(), it.value());
    QProcess p;
    p.start(QStringLiteral(VORSMS_BINARY), QStringList{"send", "-q", "--port", pty.slavePath()} + args);
    Sent s;
    if (!p.waitForStarted())
        return s;
    // The phone is served until vorsms has exited, for at most 30 seconds.
    phone.serveUntil([&](const QByteArray &) { return p.state() == QProcess::NotRunning; }, 30000);
    p.waitForFinished(5000);
    // A crash counts as -1, so it can never pass as a success or as a failure code.
    s.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    s.err = QString::fromUtf8(p.readAllStandardError());
    // In PDU mode a send is AT+CMGS=<length>, a carriage return, then the hex PDU ended by Ctrl-Z
    // (0x1A); each match gives one count and one PDU.
    static const QRegularExpression rx(QStringLiteral("AT\\+CMGS=(\\d+)\r([0-9A-F]+)\x1A"));
    // phone.wire is searched, so a refused PDU is captured as well.
    for (auto it = rx.globalMatch(QString::fromLatin1(phone.wire)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        s.counts << m.captured(1).toInt();
        s.pdus << m.captured(2);
    }
    return s;
}

struct PeerPart {
    QString number, coding, text, udhType;
    // These start at -1 but are set from toInt(), so a missing UDH field reads 0.
    int ref = -1, total = -1, seq = -1;
};
// A non-empty error means the other fields were never filled.
struct PeerMessage {
    QString error;
    QList<PeerPart> parts;
    QList<int> groups;
    QString joined;
};

// gammu_parts.py on the PDUs of one message.
PeerMessage peerRead(const QStringList &pdus)
{
    // The script gets every PDU on one line, separated by spaces, and answers with one JSON line.
    PeerMessage m;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(GAMMU_PARTS_SCRIPT)});
    if (!p.waitForStarted(60000)) {
        m.error = p.errorString();
        return m;
    }
    p.write(pdus.join(QLatin1Char(' ')).toLatin1() + '\n');
    p.closeWriteChannel();
    p.waitForFinished(60000);
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput().split('\n').value(0)).object();
    // No JSON object, or one that carries "error", fails the read; the script's standard error is
    // appended to explain it.
    if (o.isEmpty() || o.contains(QStringLiteral("error"))) {
        m.error = o.value(QStringLiteral("error")).toString() + QString::fromUtf8(p.readAllStandardError());
        return m;
    }
    for (const QJsonValue v : o.value(QStringLiteral("parts")).toArray()) {
        const QJsonObject po = v.toObject(), udh = po.value(QStringLiteral("udh")).toObject();
        PeerPart part{po.value(QStringLiteral("number")).toString(), po.value(QStringLiteral("coding")).toString(),
                      po.value(QStringLiteral("text")).toString(), udh.value(QStringLiteral("type")).toString(),
                      udh.value(QStringLiteral("ref")).toInt(), udh.value(QStringLiteral("total")).toInt(),
                      udh.value(QStringLiteral("seq")).toInt()};
        // gammu sizes a 7-bit text by septets: escape pairs leave NULs after it.
        if (part.coding == QLatin1String("Default_No_Compression") && part.text.indexOf(QChar(0)) >= 0)
            part.text.truncate(part.text.indexOf(QChar(0)));
        m.parts << part;
    }
    // The test expects one group whose size equals the part count.
    for (const QJsonValue v : o.value(QStringLiteral("groups")).toArray())
        m.groups << v.toInt();
    m.joined = o.value(QStringLiteral("joined")).toString();
    return m;
}

// Repeating a one-unit character such as Ж n times gives exactly n UCS-2 units.
QString rep(const QString &s, int n) { return s.repeated(n); }

}  // namespace

class TestVorsmsParts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyPartReadsBackInGammu_data();
    void everyPartReadsBackInGammu();
    void referenceCyclesPerRecipient();
    void aFailedPartIsNamed_data();
    void aFailedPartIsNamed();
};

// QSKIP in initTestCase skips every test of the class when python-gammu is absent.
void TestVorsmsParts::initTestCase()
{
    QString why;
    if (!gammuAvailable(&why))
        QSKIP(qPrintable("python-gammu not available: " + why));
}

void TestVorsmsParts::everyPartReadsBackInGammu_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("coding");  // as gammu names it

    const QString gsm = QStringLiteral("Default_No_Compression");
    const QString ucs2 = QStringLiteral("Unicode_No_Compression");
    const QString zhe = QString::fromUtf8("Ж");
    const QString grin = QString::fromUtf8("😀");
    QTest::newRow("GSM, one message") << QStringList{} << "Meet at 8, ok?" << 1 << gsm;
    QTest::newRow("GSM with escapes, one message") << QStringList{} << QString::fromUtf8("{x} [y] ~ | € \\ ^") << 1
                                                   << gsm;
    // 152 septets, then an escape pair that would straddle the 153rd.
    QTest::newRow("GSM escape pair at the part boundary")
        << QStringList{} << QString(152, 'x') + "{}" + QString(10, 'y') << 2 << gsm;
    // The euro sign is an escape pair in the GSM alphabet; after 152 septets it cannot fit in part
    // 1's 153, so it moves whole into part 2.
    QTest::newRow("euro at the part boundary") << QStringList{} << QString(152, 'a') + QString::fromUtf8("€") + QString(10, 'b')
                                               << 2 << gsm;
    QTest::newRow("Latin beyond GSM: UCS-2") << QStringList{} << QString::fromUtf8("Łódź, ĕ, ő") << 1 << ucs2;
    QTest::newRow("Cyrillic") << QStringList{} << QString::fromUtf8("Привет, мир!") << 1 << ucs2;
    QTest::newRow("Chinese") << QStringList{} << QString::fromUtf8("你好，世界") << 1 << ucs2;
    QTest::newRow("emoji, a surrogate pair") << QStringList{} << "ok " + grin << 1 << ucs2;
    // 160 septets fill one message; once parts are needed, the concatenation header leaves 153
    // septets per part, so 161 makes two, 306 still two and 307 three.
    QTest::newRow("160 septets, one message") << QStringList{} << QString(160, 'x') << 1 << gsm;
    QTest::newRow("161 septets, two parts") << QStringList{} << QString(161, 'x') << 2 << gsm;
    QTest::newRow("153x2 septets, two parts") << QStringList{} << QString(306, 'x') << 2 << gsm;
    QTest::newRow("153x2+1 septets, three parts") << QStringList{} << QString(307, 'x') << 3 << gsm;
    // 70 UCS-2 units fit one message and 67 fit a part: 71 makes two and 135 = 67 × 2 + 1 makes
    // three.
    QTest::newRow("70 UCS-2 units, one message") << QStringList{} << rep(zhe, 70) << 1 << ucs2;
    QTest::newRow("71 UCS-2 units, two parts") << QStringList{} << rep(zhe, 71) << 2 << ucs2;
    QTest::newRow("67x2+1 UCS-2 units, three parts") << QStringList{} << rep(zhe, 135) << 3 << ucs2;
    // 66 units plus the emoji's two would be 68, past 67, so part 1 ends before the emoji and part
    // 2 holds the emoji and the ten Ж.
    QTest::newRow("emoji not split at the UCS-2 part boundary")
        << QStringList{} << rep(zhe, 66) + grin + rep(zhe, 10) << 2 << ucs2;
    QTest::newRow("GSM text forced to UCS-2") << QStringList{"--encoding", "ucs2"} << "plain" << 1 << ucs2;
    // The row expects the signature to take 150 septets past 160, so the text splits into two
    // parts.
    QTest::newRow("the signature makes two parts") << QStringList{"--signature-kept"} << QString(150, 'x') << 2
                                                   << gsm;
}

void TestVorsmsParts::everyPartReadsBackInGammu()
{
    QFETCH(QStringList, flags);
    QFETCH(QString, text);
    QFETCH(int, parts);
    QFETCH(QString, coding);
    // The marker belongs to the test and is taken out of the flags; every other row sends with
    // --no-signature.
    const bool signature = flags.removeAll(QStringLiteral("--signature-kept")) > 0;
    if (!signature)
        flags << QStringLiteral("--no-signature");
    const Sent s = send(flags + QStringList{"--to", "4915112345678", text});
    QVERIFY2(s.code == 0, qPrintable(s.err));
    QCOMPARE(s.pdus.size(), parts);
    QCOMPARE(s.out.size(), 1);
    // Each part has one reference: three parts match "sent 3 parts ref=\d+(,\d+){2}".
    const QString refs = parts == 1 ? QStringLiteral("^4915112345678 sent ref=\\d+$")
                                    : QStringLiteral("^4915112345678 sent %1 parts ref=\\d+(,\\d+){%2}$")
                                          .arg(parts).arg(parts - 1);
    QVERIFY2(QRegularExpression(refs).match(s.out[0]).hasMatch(), qPrintable(s.out[0]));
    // For example, a PDU of 40 hex digits is 20 octets, and the centre octet leaves a count of 19.
    for (int i = 0; i < parts; ++i)  // the AT+CMGS length: the TPDU, not the centre part "00"
        QCOMPARE(s.counts[i], int(s.pdus[i].size()) / 2 - 1);

    const PeerMessage m = peerRead(s.pdus);
    QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
    QCOMPARE(m.parts.size(), parts);
    QString whole;
    for (int i = 0; i < parts; ++i) {
        const PeerPart &p = m.parts[i];
        QCOMPARE(p.number, QStringLiteral("4915112345678"));
        QCOMPARE(p.coding, coding);
        whole += p.text;
        // A single message carries no user data header, so it has no reference, total or sequence
        // to check.
        if (parts == 1) {
            QCOMPARE(p.udhType, QStringLiteral("NoUDH"));
            continue;
        }
        QCOMPARE(p.udhType, QStringLiteral("ConcatenatedMessages"));
        QCOMPARE(p.total, parts);
        QCOMPARE(p.seq, i + 1);
        // Every part must share part 1's reference, or gammu would not join them.
        QCOMPARE(p.ref, m.parts[0].ref);
    }
    // The signature is appended after the text, so the text must be a strict prefix.
    if (signature)
        QVERIFY2(whole.startsWith(text) && whole.size() > text.size(), qPrintable(whole));
    else
        QCOMPARE(whole, text);
    if (parts > 1) {
        // Gammu's own join must match the parts as read one by one.
        QCOMPARE(m.groups, QList<int>{parts});
        QCOMPARE(m.joined, whole);
    }
}

// One reference per recipient and message, the next byte each time.
void TestVorsmsParts::referenceCyclesPerRecipient()
{
    // 200 septets need two parts for each of three recipients: six PDUs, each recipient's two in a
    // row.
    const Sent s = send({"--no-signature", "--to", "111", "--to", "222", "--to", "333", QString(200, 'r')});
    QVERIFY2(s.code == 0, qPrintable(s.err));
    QCOMPARE(s.pdus.size(), 6);
    QList<int> refs;
    for (int i = 0; i < 6; i += 2) {
        const PeerMessage m = peerRead({s.pdus[i], s.pdus[i + 1]});
        QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
        QCOMPARE(m.parts[0].ref, m.parts[1].ref);
        QCOMPARE(m.joined, QString(200, 'r'));
        refs << m.parts[0].ref;
    }
    // The reference is one byte, so 255 is followed by 0.
    QCOMPARE(refs[1], (refs[0] + 1) % 256);
    QCOMPARE(refs[2], (refs[0] + 2) % 256);
}

void TestVorsmsParts::aFailedPartIsNamed_data()
{
    QTest::addColumn<int>("refused");  // the PDU the phone refuses, from 1
    QTest::addColumn<QString>("line");

    QTest::newRow("the second of three")
        << 2 << "^333 failed: part 2 of 3: \\+CMS ERROR 330 \\(SMSC address unknown\\) \\(parts 1,3 sent ref=1,3\\)$";
    QTest::newRow("the first of three")
        << 1 << "^333 failed: part 1 of 3: \\+CMS ERROR 330 \\(SMSC address unknown\\) \\(parts 2,3 sent ref=2,3\\)$";
}

void TestVorsmsParts::aFailedPartIsNamed()
{
    QFETCH(int, refused);
    QFETCH(QString, line);
    // 307 septets give three parts, and the phone refuses only the one at the position "refused".
    const Sent s = send({"--no-signature", "--to", "333", QString(307, 'p')}, {{refused, "+CMS ERROR: 330"}});
    // One refused part makes the whole send exit 1, reported on one output line.
    QCOMPARE(s.code, 1);
    QCOMPARE(s.out.size(), 1);
    QVERIFY2(QRegularExpression(line).match(s.out[0]).hasMatch(), qPrintable(s.out[0]));
}

QTEST_GUILESS_MAIN(TestVorsmsParts)
#include "tst_vorsmsparts.moc"
