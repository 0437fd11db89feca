// vorsms as a user runs it: a process on the simulated phone's pseudo-terminal,
// its lines and exit status, and what it wrote to the phone read back by
// python3-gammu.
#include "Unit3.h"
#include "ansitext.h"
#include "gammupeer.h"
#include "pdureader.h"
#include "ptypair.h"
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Run = VorsmsRun;

// Passes the arguments, standard input and extra environment on to RunVorsms, leaving its
// remaining parameters at their defaults.
Run vorsms(const QStringList &args, const QByteArray &input = {}, const QStringList &extraEnv = {})
{
    return RunVorsms(args, input, extraEnv);
}

// The simulated phone as a process, logging what it received.
class Phone : public SimphoneProcess {
public:
    using SimphoneProcess::SimphoneProcess;

    // Every byte the phone received, in order, as the log shows it (<1A> for Ctrl-Z).
    QString received() const
    {
        QString all;
        // A log line counts when it is a token followed by " rx "; the captured parts are joined
        // with no separator, so bytes logged over several lines join back in the order they came.
        static const QRegularExpression rx(QStringLiteral("^\\S+ rx (.*)$"));
        for (const QString &line : log().split('\n')) {
            const QRegularExpressionMatch m = rx.match(line);
            if (m.hasMatch())
                all += m.captured(1);
        }
        return all;
    }
    QStringList pdus() const
    {
        QStringList out;
        // A PDU is a run of at least 16 uppercase hex digits ending where Ctrl-Z was received; a
        // shorter hex run before <1A> is not counted.
        static const QRegularExpression pdu(QStringLiteral("([0-9A-F]{16,})<1A>"));
        for (auto it = pdu.globalMatch(received()); it.hasNext();)
            out << it.next().captured(1);
        return out;
    }
};

// Read when the rows are built: MessageSignature is set up in another file.
QString signature() { return FromAnsi(MessageSignature); }

}  // namespace

// Each test starts the vorsms binary as a separate process and judges it only by its output lines,
// exit status, history and the bytes the phone received.
class TestVorsms : public QObject {
    Q_OBJECT
private slots:
    void sendPrintsALinePerRecipient_data();
    void sendPrintsALinePerRecipient();
    void sentPdusDecodeToWhatWasMeant_data();
    void sentPdusDecodeToWhatWasMeant();
    void sendWhenTheNetworkDoesNotAnswer();
    void sendWhenTheLineHangsUp();
    void sentMessageRecordedBeforeTheSendEnds();
    void numbersAsPeopleWriteThem_data();
    void numbersAsPeopleWriteThem();
    void centreWithAPlusKeepsItsOctets();
    void emptyTextOnlyWhenAllowed();
    void silentPortIsNoLink_data();
    void silentPortIsNoLink();
    void historyFiltersMustBeNumbers_data();
    void historyFiltersMustBeNumbers();
    void badInputWritesNothing_data();
    void badInputWritesNothing();
    void noSuchPort_data();
    void noSuchPort();
    void queryPrintsTheFilteredAnswer_data();
    void queryPrintsTheFilteredAnswer();
    void queryAgainstAScriptedPhone_data();
    void queryAgainstAScriptedPhone();
    void decodeShowsEachField_data();
    void decodeShowsEachField();
    void decodeNamesTheBadOctet_data();
    void decodeNamesTheBadOctet();
    void commandLineAsGnuPrograms_data();
    void commandLineAsGnuPrograms();
    void portsIncludesExtraPaths();
};

// Each row gives the simulated phone's arguments, the send flags, the expected exit status, the
// stdout patterns in order and the count of progress lines on stderr.
void TestVorsms::sendPrintsALinePerRecipient_data()
{
    QTest::addColumn<QStringList>("phone");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("lines");  // patterns, in order
    QTest::addColumn<int>("progress");       // "waiting for the network" lines on stderr

    const QStringList three{"--to", "111", "--to", "222", "--to", "333"};
    QTest::newRow("handset, all three sent")
        << QStringList{"--profile", "handset"} << three << 0
        << QStringList{"^111 sent ref=\\d+$", "^222 sent ref=\\d+$", "^333 sent ref=\\d+$"} << 3;
    // --refuse 2=330 makes the phone refuse the second message, so its line shows the error code
    // with its meaning and the exit status is 1, while the third recipient is still sent to.
    QTest::newRow("handset refuses the second: exit 1, the code in words")
        << QStringList{"--profile", "handset", "--refuse", "2=330"} << three << 1
        << QStringList{"^111 sent ref=\\d+$", "^222 failed: \\+CMS ERROR 330 \\(SMSC address unknown\\)$",
                       "^333 sent ref=\\d+$"}
        << 3;
    // --quiet removes the progress lines, so 0 of them are expected; the results on stdout are
    // unchanged.
    QTest::newRow("usb modem, quiet: no progress")
        << QStringList{"--profile", "usb-modem"} << (QStringList{"--quiet"} + three) << 0
        << QStringList{"^111 sent ref=\\d+$", "^222 sent ref=\\d+$", "^333 sent ref=\\d+$"} << 0;
    // Code 199 is absent from the table of meanings, so it is printed bare with nothing in
    // parentheses.
    QTest::newRow("refused, a code the table lacks")
        << QStringList{"--profile", "instant", "--refuse", "1=199"} << QStringList{"--to", "444"} << 1
        << QStringList{"^444 failed: \\+CMS ERROR 199$"} << 1;
}

void TestVorsms::sendPrintsALinePerRecipient()
{
    QFETCH(QStringList, phone);
    QFETCH(QStringList, flags);
    QFETCH(int, code);
    QFETCH(QStringList, lines);
    QFETCH(int, progress);
    Phone p(phone);
    QVERIFY(!p.path().isEmpty());
    // The command is followed by the port, then the row's flags, and the text comes last as the
    // operand.
    const Run r = vorsms(QStringList{"send", "--port", p.path()} + flags + QStringList{"Hello"});
    QVERIFY2(r.code == code, qPrintable(QStringLiteral("exit %1, stderr: %2").arg(r.code).arg(r.err)));
    // Exactly one stdout line per recipient, and nothing else on stdout.
    QCOMPARE(r.out.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(QRegularExpression(lines[i]).match(r.out[i]).hasMatch(), qPrintable(r.out[i]));
    // The ellipsis is U+2026, not three dots, and one such line is written for each recipient that
    // waits.
    QCOMPARE(r.err.count(QStringLiteral("waiting for the network\u2026")), progress);
}

void TestVorsms::sentPdusDecodeToWhatWasMeant_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QByteArray>("input");  // standard input, for TEXT "-"
    QTest::addColumn<QString>("text");      // TEXT operand
    // Empty means gammu reads no service centre in the PDU.
    QTest::addColumn<QString>("centre");    // as gammu reads it
    QTest::addColumn<QString>("meant");

    // Without --no-signature, the signature is appended to the text as typed.
    QTest::newRow("plain text with the signature")
        << QStringList{} << QByteArray() << "Meet at 8" << "" << QString("Meet at 8" + signature());
    // The text "-" reads standard input; its trailing newline is not part of the message, while
    // the accents, the euro sign and the braces are.
    QTest::newRow("UTF-8 accents and euro from stdin, no signature")
        << QStringList{"--no-signature"} << QString::fromUtf8("Grüße à Zoé: 5 € {x}\n").toUtf8() << "-" << ""
        << QString::fromUtf8("Grüße à Zoé: 5 € {x}");
    // Written without a "+", the centre is still read back as +33609001390, that is, as an
    // international number.
    QTest::newRow("a centre given")
        << QStringList{"--centre", "33609001390", "--no-signature"} << QByteArray() << "via centre"
        << "+33609001390" << "via centre";
}

void TestVorsms::sentPdusDecodeToWhatWasMeant()
{
    QFETCH(QStringList, flags);
    QFETCH(QByteArray, input);
    QFETCH(QString, text);
    QFETCH(QString, centre);
    QFETCH(QString, meant);
    QString why;
    // Without python-gammu these rows are skipped rather than failed, and why gives the reason.
    if (!gammuAvailable(&why))
        QSKIP(qPrintable("python-gammu not available: " + why));
    Phone p({"--profile", "handset"});
    // Two recipients, one national and one of plain digits; -q silences the progress lines.
    const Run r = vorsms(QStringList{"send", "-q", "--port", p.path(), "--to", "4915112345678", "--to", "07700900123"} +
                             flags + QStringList{text},
                         input);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList pdus = p.pdus();
    // Each of these texts fits a single part, so there is one PDU per recipient, in the order of
    // the --to options.
    QCOMPARE(pdus.size(), 2);
    const QList<GammuSms> theirs = gammuDecode(pdus);
    const QStringList numbers{"4915112345678", "07700900123"};
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(theirs[i].ok, qPrintable(theirs[i].error));
        QCOMPARE(theirs[i].number, numbers[i]);
        QCOMPARE(theirs[i].smsc, centre);
        QCOMPARE(theirs[i].text, meant);
    }
}

// The test plays the phone up to the PDU, then stays silent.
void TestVorsms::sendWhenTheNetworkDoesNotAnswer()
{
    // No simulated phone here: the test answers on the pty itself, so it can stop answering at an
    // exact point.
    PtyPair pty;
    QProcess p;
    p.start(QStringLiteral(VORSMS_BINARY),
            {"send", "--wait=1", "--port", pty.slavePath(), "--to", "333", "--no-signature", "hello"});
    QVERIFY(p.waitForStarted());
    // ESC first: a phone left at the prompt by a program killed there ends that PDU.
    QCOMPARE(pty.collectUntil([](const QByteArray &b) { return b.endsWith("\r"); }), QByteArray("\x1b" "AT+CMGF=0\r"));
    // This OK answers the PDU-mode command; the next command is expected to be the submit.
    pty.send("\r\nOK\r\n");
    const QByteArray submit = pty.collectUntil([](const QByteArray &b) { return b.endsWith("\r"); });
    QVERIFY2(submit.startsWith("AT+CMGS="), submit.constData());
    // The "> " prompt asks for the PDU, which vorsms ends with Ctrl-Z.
    pty.send("\r\n> ");
    const QByteArray pdu = pty.collectUntil([](const QByteArray &b) { return b.endsWith("\x1A"); });
    QVERIFY2(pdu.endsWith("\x1A"), pdu.constData());
    // After the Ctrl-Z the test says nothing more; --wait=1 makes vorsms give up after 1 s, well
    // within the 10 s allowed.
    QVERIFY(p.waitForFinished(10000));
    // An unanswered submit counts as failed (exit 1), yet the line on stdout says the message may
    // still have gone out.
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
             QString("333 failed: no answer within 1 s (it may or may not have been sent)\n"));
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains("333: waiting for the network\u2026"));
}

// The phone goes away while the network's answer is awaited.
void TestVorsms::sendWhenTheLineHangsUp()
{
    // The result is delayed by 5 s, leaving time to hang up while vorsms is still waiting for it.
    Phone phone({"--profile", "instant", "--result-delay", "5000"});
    QProcess p;
    p.start(QStringLiteral(VORSMS_BINARY), {"send", "--port", phone.path(), "--to", "333", "hello"});
    QVERIFY(p.waitForStarted());
    QDeadlineTimer deadline(5000);
    QByteArray err;
    // Polls every 50 ms, for at most 5 s, until stderr shows the progress line.
    while (!err.contains("waiting for the network") && !deadline.hasExpired()) {
        p.waitForReadyRead(50);  // wakes for standard output only
        err += p.readAllStandardError();
    }
    QVERIFY2(err.contains("333: waiting for the network"), err.constData());
    // The prompt came; hang up once the whole PDU is with the phone.
    QTRY_VERIFY_WITH_TIMEOUT(phone.received().contains("<1A>"), 3000);
    // The phone goes away after the whole PDU but before its result, so vorsms must notice the
    // lost link rather than wait out its timeout.
    phone.hangUp();
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
             QString("333 failed: the link went away before the phone answered (it may or may not have been sent)\n"));
}

// A send killed half-way (a crash, a pulled plug) keeps in the history
// the message the phone had already answered for, and the one it was
// sending as not known whether sent.
void TestVorsms::sentMessageRecordedBeforeTheSendEnds()
{
    // The history database lives in a temporary directory, so every run starts with an empty
    // history.
    QTemporaryDir dir;
    const QString history = dir.filePath("history.sqlite");
    // A 1.5 s delay on each result leaves a window in which the second PDU is with the phone but
    // unanswered.
    Phone phone({"--profile", "instant", "--result-delay", "1500"});
    QProcess p;
    p.start(QStringLiteral(VORSMS_BINARY),
            {"send", "--history", history, "--port", phone.path(), "--to", "111", "--to", "222", "hello"});
    QVERIFY(p.waitForStarted());
    // the first answered, the second PDU with the phone, its result not yet
    QTRY_VERIFY_WITH_TIMEOUT(phone.received().count("<1A>") == 2, 10000);
    // QProcess::kill sends SIGKILL on Unix, so vorsms gets no chance to write anything at exit;
    // what the history holds was written during the send.
    p.kill();
    QVERIFY(p.waitForFinished(5000));
    // With --json the history prints one line per message.
    const Run r = vorsms({"history", "--history", history, "--json"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Newest first: the second, whose PDU the phone had when the send was
    // killed, is not known to be sent or refused; the first is sent.
    QCOMPARE(r.out.size(), 2);
    QVERIFY2(r.out[0].contains("\"222\"") && r.out[0].contains("\"state\":\"not known whether sent\""),
             qPrintable(r.out[0]));
    // The first message got its result before the kill: it counts as sent, with no delivery report
    // yet.
    QVERIFY2(r.out[1].contains("\"111\"") && r.out[1].contains("\"state\":\"no report yet\""), qPrintable(r.out[1]));
}

// --to as people write it: digits alone stay of unknown type (81), "+" in
// front is an international number (91); python3-gammu reads the number back.
void TestVorsms::numbersAsPeopleWriteThem_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("number");  // as gammu reads it
    QTest::addColumn<int>("type");        // TP-DA's type of address

    // Digits alone give type 81, unknown; only a leading "+" gives 91, international.
    QTest::newRow("digits alone") << "447700900123" << "447700900123" << 0x81;
    QTest::newRow("national, a leading 0") << "07700900123" << "07700900123" << 0x81;
    QTest::newRow("a plus in front: international") << "+447700900123" << "+447700900123" << 0x91;
    // 15 digits is the most accepted; with 16, the send refuses the number.
    QTest::newRow("a plus and 15 digits") << "+123456789012345" << "+123456789012345" << 0x91;
    QTest::newRow("a plus and one digit") << "+1" << "+1" << 0x91;
}

void TestVorsms::numbersAsPeopleWriteThem()
{
    QFETCH(QString, to);
    QFETCH(QString, number);
    QFETCH(int, type);
    QString why;
    if (!gammuAvailable(&why))
        QSKIP(qPrintable("python-gammu not available: " + why));
    QTemporaryDir dir;
    Phone p({"--profile", "instant"});
    const QString history = dir.filePath("history.sqlite");
    // The history file is kept so that the number can be looked up again afterwards.
    const Run r = vorsms({"send", "-q", "--history", history, "--port", p.path(), "--to", to, "--no-signature", "hi"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The fresh phone gives this first message reference 1, and the line repeats the number
    // exactly as it was written.
    QCOMPARE(r.out, QStringList{QStringLiteral("%1 sent ref=1").arg(to)});
    const QStringList pdus = p.pdus();
    QCOMPARE(pdus.size(), 1);
    // The PDU is checked by the program's own reader as well as by gammu; the type of address
    // comes from that reading.
    const TPduReading ours = ReadPdu(pdus[0].toStdString());
    QVERIFY2(ours.ok(), ours.message.c_str());
    QCOMPARE(int(ours.pdu.address.type), type);
    const QList<GammuSms> theirs = gammuDecode(pdus);
    QVERIFY2(theirs.value(0).ok, qPrintable(theirs.value(0).error));
    QCOMPARE(theirs[0].number, number);
    // The history finds it by the number either way it is written.
    const QString digits = number.startsWith('+') ? number.mid(1) : "+" + number;
    for (const QString &asked : {to, digits}) {
        // The lookup must find exactly the one message sent, under either spelling.
        const Run h = vorsms({"history", "--history", history, "--json", "--to", asked});
        QVERIFY2(h.code == 0, qPrintable(h.err));
        QCOMPARE(h.out.size(), 1);
    }
}

// A centre is sent as international whether or not it is written with "+".
void TestVorsms::centreWithAPlusKeepsItsOctets()
{
    // Gathers the PDUs of two separate runs, each on its own new phone, one per spelling of the
    // centre.
    QStringList sent;
    for (const QString &centre : {QStringLiteral("33609001390"), QStringLiteral("+33609001390")}) {
        Phone p({"--profile", "instant"});
        const Run r = vorsms({"send", "-q", "--no-history", "--port", p.path(), "--centre", centre, "--to", "333",
                              "--no-signature", "hi"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        sent << p.pdus();
    }
    QCOMPARE(sent.size(), 2);
    // Traced: 07 is the length (the type octet plus 6 digit octets), 91 marks the number as
    // international, and 33609001390 is written in swapped pairs, 33 06 09 10 93, with F0 padding
    // the odd last digit.
    QVERIFY2(sent[0].startsWith("07913306091093F0"), qPrintable(sent[0]));
    // Both spellings give the same PDU, byte for byte.
    QCOMPARE(sent[1], sent[0]);
}

// An empty text is refused unless asked for; then it goes as an SMS of no
// characters (user-data length 0).
void TestVorsms::emptyTextOnlyWhenAllowed()
{
    Phone p({"--profile", "instant"});
    Run r = vorsms({"send", "--no-history", "--port", p.path(), "--to", "333", "--no-signature", ""});
    // An empty text is refused with exit status 2 before the port is used; no AT command reaches
    // the phone.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("vorsms: the text is empty; nothing was sent (--allow-empty sends it)"), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY2(!p.received().contains("AT"), qPrintable(p.received()));
    // The same empty text with --allow-empty, on the same phone, is sent.
    r = vorsms({"send", "-q", "--no-history", "--allow-empty", "--port", p.path(), "--to", "333", "--no-signature",
                ""});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringList{"333 sent ref=1"});
    const QStringList pdus = p.pdus();
    QCOMPARE(pdus.size(), 1);
    // The PDU ends with protocol identifier 00, data coding scheme 00, validity period FF and a
    // user-data length of 00, with no user data after it.
    QVERIFY2(pdus[0].endsWith("0000FF00"), qPrintable(pdus[0]));
}

// Nothing at all comes back on the line, not even an echo: no phone there.
void TestVorsms::silentPortIsNoLink_data()
{
    // Each row starts with the command; the test inserts the port and a shorter ready wait after
    // it.
    QTest::addColumn<QStringList>("args");  // the port goes after the command
    // AT+CMGF=0 of a send waits the session's 10 s whatever --wait says.
    QTest::newRow("send") << QStringList{"send", "--wait", "1", "--to", "111", "--to", "222", "hi"};
    QTest::newRow("send, waiting for delivery") << QStringList{"send", "--wait-delivery", "5", "--to", "111", "hi"};
    QTest::newRow("query") << QStringList{"query", "--wait", "1", "model"};
    QTest::newRow("list") << QStringList{"list", "--wait", "1"};
    QTest::newRow("delete") << QStringList{"delete", "--wait", "1", "3"};
    QTest::newRow("watch") << QStringList{"watch", "--wait", "1"};
}

void TestVorsms::silentPortIsNoLink()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    const QString history = dir.filePath("history.sqlite");
    PtyPair pty;
    // Inserted at positions 1 to 4, giving "CMD --port PTY --ready-wait 3" and then the row's own
    // arguments.
    args.insert(1, "--port");
    args.insert(2, pty.slavePath());
    // A silent phone is tried for --ready-wait seconds (20 by default)
    // before it counts as absent: 3 here, to keep each row short.
    args.insert(3, "--ready-wait");
    args.insert(4, "3");
    // Only commands other than query and delete get a history file to check afterwards.
    const bool recorded = args[0] != "query" && args[0] != "delete";
    if (recorded)
        args << "--history" << history;
    const Run r = RunVorsms(args, {}, {}, false, 30000);
    // An absent phone exits with status 2 and prints nothing on stdout.
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains("vorsms: no answer from the phone on " + pty.slavePath() +
                            ": is it on, and is this its port?"),
             qPrintable(r.err));
    // No recipient may be reported as failed; the whole run ends with the one line about the
    // missing phone.
    QVERIFY2(!r.err.contains("failed"), qPrintable(r.err));
    // Bytes were written to the pty, so the port was tried and not skipped.
    QVERIFY(!pty.drain().isEmpty());  // it was asked
    if (recorded) {
        const Run h = vorsms({"history", "--history", history, "--json"});
        QVERIFY2(h.code == 0, qPrintable(h.err));
        // Nothing is written to the history, not even a failed message.
        QCOMPARE(h.out, QStringList{});  // nothing recorded as failed
    }
}

// A value no message goes to or comes from is said, not an empty listing.
void TestVorsms::historyFiltersMustBeNumbers_data()
{
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("complaint");  // empty: none

    // The common part of every --to and --from complaint; the control-character rows expect the
    // character escaped in the quoted value.
    const QString rule = "must be digits, or \"+\" and digits for an international number";
    QTest::newRow("--to of letters") << QStringList{"--to", "abc"} << 2 << "--to \"abc\" " + rule;
    QTest::newRow("--to with a blank") << QStringList{"--to", "+44 7700"} << 2 << "--to \"+44 7700\" " + rule;
    QTest::newRow("--to with a dash") << QStringList{"--to", "0770-0900"} << 2 << "--to \"0770-0900\" " + rule;
    QTest::newRow("--to of a lone plus") << QStringList{"--to", "+"} << 2 << "--to \"+\" " + rule;
    QTest::newRow("--to empty") << QStringList{"--to", ""} << 2 << "--to \"\" " + rule;
    QTest::newRow("--to with a control character") << QStringList{"--to", "33\x1b"} << 2 << "--to \"33\\x1b\" " + rule;
    QTest::newRow("--to international") << QStringList{"--to", "+447700900123"} << 0 << "";
    QTest::newRow("--to digits") << QStringList{"--to", "07700900123"} << 0 << "";
    QTest::newRow("--from a number") << QStringList{"--from", "+447700900123"} << 0 << "";
    // --from also accepts a sender's name, which --to does not.
    QTest::newRow("--from a sender's name") << QStringList{"--from", "Simnet"} << 0 << "";
    QTest::newRow("--from a name with digits and a blank") << QStringList{"--from", "Info 24"} << 0 << "";
    QTest::newRow("--from digits with a blank")
        << QStringList{"--from", "+44 7700"} << 2 << "--from \"+44 7700\" " + rule;
    // Twelve characters is one over the 11 allowed for a sender's name.
    QTest::newRow("--from a name of 12 characters")
        << QStringList{"--from", "ABCDEFGHIJKL"} << 2 << "--from \"ABCDEFGHIJKL\" " + rule;
    QTest::newRow("--from with a control character")
        << QStringList{"--from", "Bank\x07"} << 2 << "--from \"Bank\\x07\" " + rule;
}

// Runs history on an empty database, so an accepted filter prints nothing on stdout and nothing on
// stderr.
void TestVorsms::historyFiltersMustBeNumbers()
{
    QFETCH(QStringList, filter);
    QFETCH(int, code);
    QFETCH(QString, complaint);
    QTemporaryDir dir;
    const Run r = vorsms(QStringList{"history", "--history", dir.filePath("history.sqlite")} + filter);
    QVERIFY2(r.code == code, qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    if (complaint.isEmpty())
        QCOMPARE(r.err, QString());
    else
        QVERIFY2(r.err.contains("vorsms: " + complaint), qPrintable(r.err));
    // A refused --from value also names the sender-name alternative alongside the number rule.
    if (filter[0] == "--from" && code == 2)
        QVERIFY2(r.err.contains("or a sender's name of 1 to 11 characters with a letter among them"), qPrintable(r.err));
}

// Every row is refused before the port is touched; the complaint is a part of stderr.
void TestVorsms::badInputWritesNothing_data()
{
    QTest::addColumn<QStringList>("args");  // after "send --port PTY"
    QTest::addColumn<QString>("complaint");

    QTest::newRow("recipient with a plus inside") << QStringList{"--to", "33+3", "hi"} << "--to \"33+3\"";
    QTest::newRow("recipient with letters") << QStringList{"--to", "12a4", "hi"} << "--to \"12a4\"";
    // Sixteen digits is one over the limit of 15.
    QTest::newRow("recipient of 16 digits") << QStringList{"--to", "1234567890123456", "hi"} << "at most 15";
    QTest::newRow("a good and a bad recipient")
        << QStringList{"--to", "333", "--to", "44 55", "hi"} << "--to \"44 55\"";
    QTest::newRow("centre with a blank") << QStringList{"--centre", "+33 6", "--to", "333", "hi"} << "--centre";
    QTest::newRow("no recipient") << QStringList{"hi"} << "no recipient";
    // What people write that is no number, refused with the rule in words.
    const QString rule = "must be digits, or \"+\" and digits for an international number (no blanks, dashes or "
                         "letters, a \"+\" only in front), at least 1 and at most 15 digits";
    QTest::newRow("recipient with blanks") << QStringList{"--to", "+44 7700 900123", "hi"}
                                           << "--to \"+44 7700 900123\" " + rule;
    QTest::newRow("recipient with dashes") << QStringList{"--to", "07700-900-123", "hi"}
                                           << "--to \"07700-900-123\" " + rule;
    QTest::newRow("recipient a lone plus") << QStringList{"--to", "+", "hi"} << "--to \"+\" " + rule;
    QTest::newRow("recipient with two pluses") << QStringList{"--to", "++44", "hi"} << "--to \"++44\" " + rule;
    QTest::newRow("recipient of a plus and 16 digits")
        << QStringList{"--to", "+1234567890123456", "hi"} << "--to \"+1234567890123456\" " + rule;
    QTest::newRow("recipient with letters after a plus") << QStringList{"--to", "+44abc", "hi"}
                                                         << "--to \"+44abc\" " + rule;
    QTest::newRow("recipient with a control character, shown escaped")
        << QStringList{"--to", "33\x1b[2J", "hi"} << "--to \"33\\x1b[2J\" " + rule;
    QTest::newRow("centre with a dash") << QStringList{"--centre", "+33-6", "--to", "333", "hi"}
                                        << "--centre \"+33-6\" " + rule;
    // An empty text is no message, whatever would be appended to it.
    QTest::newRow("empty text, no signature") << QStringList{"--to", "333", "--no-signature", ""}
                                              << "the text is empty; nothing was sent (--allow-empty sends it)";
    QTest::newRow("empty text, the signature on") << QStringList{"--to", "333", ""} << "the text is empty";
    QTest::newRow("empty standard input") << QStringList{"--to", "333", "-"} << "the text is empty";
    // Outside the GSM alphabet a text goes as UCS-2, unless GSM is insisted on.
    QTest::newRow("Cyrillic with --encoding gsm")
        << QStringList{"--encoding", "gsm", "--to", "333", QString::fromUtf8("Привет")}
        << QString::fromUtf8("cannot carry these characters: \"П\" U+041F, \"р\" U+0440");
    QTest::newRow("Windows-1252 but not GSM, with --encoding gsm")
        << QStringList{"--encoding=gsm", "--to", "333", QString::fromUtf8("50‰ off")}
        << QString::fromUtf8("cannot carry these characters: \"‰\" U+2030");
    // Long texts go in parts, up to --max-parts.
    QTest::newRow("two parts with the signature, one allowed")
        << QStringList{"--max-parts", "1", "--to", "333", QString(120, 'x')}
        << "with its signature the text needs 2 messages, more than 1";
    QTest::newRow("161 septets without the signature, one part allowed")
        << QStringList{"--to", "333", "--max-parts=1", "--no-signature", QString(81, 'x') + QString(40, '[')}
        << "the text needs 2 messages, more than 1";
    QTest::newRow("11 parts over the default 10")
        << QStringList{"--to", "333", "--no-signature", QString(153 * 10 + 1, 'x')}
        << "needs 11 messages, more than 10 (--max-parts 10)";
    QTest::newRow("UCS-2 forced: 71 units do not fit one part")
        << QStringList{"--to", "333", "--encoding", "ucs2", "--max-parts", "1", "--no-signature", QString(71, 'x')}
        << "needs 2 messages, more than 1";
}

void TestVorsms::badInputWritesNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, complaint);
    PtyPair pty;
    // The pty stays open but unanswered, so any byte written to it would show up in the drain
    // below.
    const Run r = vorsms(QStringList{"send", "--port", pty.slavePath()} + args);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(complaint), qPrintable(r.err));
    QVERIFY2(r.err.contains("nothing was sent"), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    // Not a single byte reached the port.
    QCOMPARE(pty.drain(), QByteArray());
}

void TestVorsms::noSuchPort_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("send") << QStringList{"send", "--port", "/dev/vorsms-none", "--to", "333", "hi"};
    QTest::newRow("query") << QStringList{"query", "--port", "/dev/vorsms-none", "maker"};
}

// A device path that does not exist gives exit status 2 and the open failure on stderr, for send
// and query alike.
void TestVorsms::noSuchPort()
{
    QFETCH(QStringList, args);
    const Run r = vorsms(args);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("Unable to open com port"), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

void TestVorsms::queryPrintsTheFilteredAnswer_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("answer");  // pattern of the one line printed

    QTest::newRow("maker, line breaks stripped") << "maker" << "^Simphone Devices$";
    QTest::newRow("model") << "model" << "^SP-100$";
    QTest::newRow("imei") << "imei" << "^353456789012348$";
    QTest::newRow("battery, in words") << "battery" << "^85 %, on battery$";
    QTest::newRow("operator, between the quotes") << "operator" << "^Simnet Mobile$";
    QTest::newRow("clock, ISO 8601 with its zone") << "clock" << "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$";
    QTest::newRow("centre, between the quotes") << "centre" << "^\\+15550100999$";
}

// The handset profile answers each item; the row's pattern must match the one line printed.
void TestVorsms::queryPrintsTheFilteredAnswer()
{
    QFETCH(QString, item);
    QFETCH(QString, answer);
    // Echo on: the command comes back before the answer and must not be printed.
    Phone p({"--profile", "handset", "--echo", "on"});
    // The row's item is the query's only operand.
    const Run r = vorsms({"query", "--port", p.path(), item});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out.size(), 1);
    QVERIFY2(QRegularExpression(answer).match(r.out[0]).hasMatch(), qPrintable(r.out[0]));
}

// The test plays the phone on a pty: the command the window writes for the
// item, then the reply given here.
void TestVorsms::queryAgainstAScriptedPhone_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");  // empty: the phone stays silent
    // True sends the reply one byte at a time, so the answer has to be put together from many
    // reads.
    QTest::addColumn<bool>("byteByByte");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("err");

    // The unsolicited +CMTI and RING lines come before the answer and are skipped; the number
    // between the quotes is printed.
    QTest::newRow("unsolicited lines around the answer are not it")
        << "centre" << QByteArray("AT+CSCA?\r")
        << QByteArray("\r\n+CMTI: \"SM\",3\r\n\r\nRING\r\n\r\n+CSCA: \"+4477\",145\r\n\r\nOK\r\n") << false << 0
        << QStringList{"+4477"} << "";
    QTest::newRow("answer split byte by byte, echo first")
        << "maker" << QByteArray("AT+GMI\r") << QByteArray("AT+GMI\r\r\nACME\r\nPhones\r\n\r\nOK\r\n") << true << 0
        << QStringList{"ACMEPhones"} << "";
    QTest::newRow("imei: the lines as they came") << "imei" << QByteArray("AT+CGSN\r")
                                                 << QByteArray("\r\n490154203237518\r\n\r\nOK\r\n") << false << 0
                                                 << QStringList{"490154203237518"} << "";
    QTest::newRow("an error, with its meaning")
        << "operator" << QByteArray("AT+COPS?\r") << QByteArray("\r\n+CME ERROR: 10\r\n") << false << 1
        << QStringList{} << "the phone answered AT+COPS? with +CME ERROR: 10 (SIM not inserted)";
    QTest::newRow("an answer with control characters, shown escaped")
        << "maker" << QByteArray("AT+GMI\r") << QByteArray("\r\nACME\x1b]2;x\x07\r\n\r\nOK\r\n") << false << 0
        << QStringList{"ACME\\x1b]2;x\\x07"} << "";
    // OK with no answer line before it is a failure, exit status 1.
    QTest::newRow("OK and nothing else") << "battery" << QByteArray("AT+CBC\r") << QByteArray("\r\nOK\r\n")
                                        << false << 1 << QStringList{} << "with OK alone";
    QTest::newRow("the echo, then silence: the wait runs out")
        << "clock" << QByteArray("AT+CCLK?\r") << QByteArray("AT+CCLK?\r") << false << 1 << QStringList{}
        << "no answer to AT+CCLK? within 1 s";
}

void TestVorsms::queryAgainstAScriptedPhone()
{
    QFETCH(QString, item);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(bool, byteByByte);
    QFETCH(int, code);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    PtyPair pty;
    QProcess p;
    // --wait 1 keeps the silent row short; the test plays the phone on the pty.
    p.start(QStringLiteral(VORSMS_BINARY), {"query", "--wait", "1", "--port", pty.slavePath(), item});
    QVERIFY(p.waitForStarted());
    // ESC before the first command: the clean start.
    QCOMPARE(pty.collectUntil([&](const QByteArray &b) { return b.endsWith(command); }), "\x1b" + command);
    // An empty reply leaves the phone silent.
    if (!reply.isEmpty())
        pty.send(reply, byteByByte);
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitCode(), code);
    // Empty lines are dropped, so a trailing newline does not count as a line.
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), out);
    QVERIFY2(QString::fromUtf8(p.readAllStandardError()).contains(err), qPrintable(err));
    // After its one command, vorsms wrote nothing else to the port.
    QCOMPARE(pty.drain(), QByteArray());  // one command line, nothing after it
}

void TestVorsms::decodeShowsEachField_data()
{
    // Each expected line must be among those printed; other lines may appear as well.
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QStringList>("lines");  // each among the lines printed

    // A receiver ignores octets after the user data (the user-data length
    // decides where the text ends), and says so.
    QTest::newRow("octets after the user data, ignored")
        << "0011000B916407281553F80000AA05E8329BFD0600"
        << QStringList{"text: hello", "note: 1 octets after the user data (00), ignored"};
    QTest::newRow("STATUS-REPORT")
        << "00062A0C91447700091032423050417090804230504180108046"
        << QStringList{"SMS-STATUS-REPORT, 25 octets of TPDU", "message reference: 2A (42)",
                       "recipient: +447700900123 (12 digits, type 91: international, ISDN/telephone (E.164))",
                       "centre time stamp: 24-03-05 14:07:09 UTC+02:00", "discharge time: 24-03-05 14:08:01 UTC+02:00",
                       "status: 46 (permanent error: validity period expired)",
                       "parameter indicator: none (no protocol identifier, coding scheme or user data)"};
    QTest::newRow("SUBMIT with centre, even numbers")
        << "03912143B100048165870000FF05E8329BFD06"
        << QStringList{"SMS-SUBMIT, 15 octets of TPDU",
                       "service centre: +1234 (type 91: international, ISDN/telephone (E.164))",
                       "first octet: B1 (message type SMS-SUBMIT, reject duplicates no, validity period relative, "
                       "status report requested yes, user-data header no, reply path yes)",
                       "message reference: 00 (0)",
                       "destination: 5678 (4 digits, type 81: unknown, ISDN/telephone (E.164))",
                       "protocol identifier: 00 (plain short message, no interworking)",
                       "data coding scheme: 00 (GSM 7-bit default alphabet, no message class)",
                       "validity period: FF (relative, 63 weeks)", "user-data length: 5 septets", "text: hello"};
    QTest::newRow("SUBMIT with centre, odd numbers")
        << "04912143F5B100038176F80000FF02C834"
        << QStringList{"service centre: +12345 (type 91: international, ISDN/telephone (E.164))",
                       "destination: 678 (3 digits, type 81: unknown, ISDN/telephone (E.164))", "text: Hi"};
    // Control characters of a text are shown escaped, never written raw.
    QTest::newRow("SUBMIT, UCS-2 text with ESC and BEL")
        << "0011000B916407281553F80008AA080061001B00070062"
        << QStringList{"user-data length: 8 octets", "text: a\\x1b\\x07b"};
    // 1B14 is the escape followed by its code, two septets for the single character "{".
    QTest::newRow("SUBMIT, an escape pair") << "03912143B100048165870000FF021B14"
                                            << QStringList{"user-data length: 2 septets", "text: {"};
    QTest::newRow("SUBMIT, empty centre part")
        << "00B100048165870000FF05E8329BFD06"
        << QStringList{"service centre: none given (length 00), the phone's stored one", "text: hello"};
    QTest::newRow("bare TPDU, no centre part")
        << "B100048165870000FF05E8329BFD06"
        << QStringList{"service centre: not part of this PDU (bare TPDU)", "text: hello"};
    QTest::newRow("SUBMIT, 4 days relative validity")
        << "0011000B916407281553F80000AA0AE8329BFD4697D9EC37"
        << QStringList{"destination: +46708251358 (11 digits, type 91: international, ISDN/telephone (E.164))",
                       "validity period: AA (relative, 4 days)", "text: hellohello"};
    QTest::newRow("DELIVER")
        << "0791447758100650040B916407281553F80000993092516195800AE8329BFD4697D9EC37"
        << QStringList{"SMS-DELIVER, 28 octets of TPDU",
                       "service centre: +447785016005 (type 91: international, ISDN/telephone (E.164))",
                       "first octet: 04 (message type SMS-DELIVER, more messages waiting no, loop prevention no, "
                       "status report indicated no, user-data header no, reply path no)",
                       "originating address: +46708251358 (11 digits, type 91: international, ISDN/telephone (E.164))",
                       "centre time stamp: 99-03-29 15:16:59 UTC+02:00", "user-data length: 10 septets",
                       "text: hellohello"};
    QTest::newRow("DELIVER, UCS-2 part 1 of 2")
        << "07915155100099F9440B919761214365F7000842306090000021220500030702010427043004410442044C0020043F0435044004320430044F002C0020"
        << QStringList{"data coding scheme: 08 (UCS-2, no message class)", "user-data length: 34 octets",
                       "user-data header: 00 03 07 02 01", "concatenated: part 1 of 2, reference 7 (8-bit)",
                       QString::fromUtf8("text: Часть первая, ")};
    QTest::newRow("DELIVER, 8-bit data")
        << "07915155100099F9040781551532F40004423050417090800601027F80FEFF"
        << QStringList{"data coding scheme: 04 (8-bit data, no message class)", "user-data length: 6 octets",
                       "data: 01 02 7F 80 FE FF (6 octets)"};
    QTest::newRow("DELIVER, 7-bit part 2 of 3")
        << "07915155100099F9440B915155100021F300004230504101008023050003420302E8E832685E1EBFDD64103C2CA783CC6F36FB7D9F83D2741608"
        << QStringList{"concatenated: part 2 of 3, reference 66 (8-bit)", "text: the second part follows it, "};
    QTest::newRow("DELIVER, alphanumeric sender, west of UTC")
        << "000408D0D4F29C0E00006221619030008902E834"
        << QStringList{"service centre: none given (length 00), the phone's stored one",
                       "originating address: Test (8 semi-octets, type D0: alphanumeric, unknown plan)",
                       "centre time stamp: 26-12-16 09:03:00 UTC-04:30", "text: hi"};
}

void TestVorsms::decodeShowsEachField()
{
    QFETCH(QString, hex);
    QFETCH(QStringList, lines);
    // Decoded once from the argument and once from standard input; both must print exactly the
    // same lines.
    const Run fromArgument = vorsms({"decode", hex});
    QVERIFY2(fromArgument.code == 0, qPrintable(fromArgument.err));
    for (const QString &line : lines)
        QVERIFY2(fromArgument.out.contains(line), qPrintable(line + "\nnot in:\n" + fromArgument.out.join('\n')));
    // The same from standard input, broken over lines as a terminal might paste it.
    const Run fromInput = vorsms({"decode", "-"}, (hex.left(10) + "\n" + hex.mid(10) + "\n").toLatin1());
    QCOMPARE(fromInput.out, fromArgument.out);
}

void TestVorsms::decodeNamesTheBadOctet_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("complaint");

    // Seven digits make three whole octets and half of a fourth, so octet 4 is named.
    QTest::newRow("odd number of digits") << "0011000" << "at octet 4: odd number of hex digits";
    // G is the fifth character, in the third octet.
    QTest::newRow("not a hex digit") << "0011G0" << "at octet 3: character 5";
    QTest::newRow("not a hex digit, named") << "0011Z0" << "at octet 3: character 5, 'Z', is not a hex digit";
    QTest::newRow("a control character, named escaped")
        << "00\x1b" "1" << "at octet 2: character 3, '\\x1b', is not a hex digit";
    QTest::newRow("ends in the reference") << "0011" << "at octet 3: PDU ends in the message reference";
    // A length octet of 0C is 12, one over the 11 allowed.
    QTest::newRow("centre length over 11") << "0C9111" << "at octet 1: service-centre length 12";
    QTest::newRow("destination type without bit 8")
        << "00110003018121F30000AA0141" << "at octet 5: destination address type 01 lacks the extension bit 8";
    QTest::newRow("concatenation part 0") << "0051000B916407281553F80000AA0A050003420300E8329B0D"
                                          << "at octet 21: concatenation part 0 is outside 1..3";
    QTest::newRow("concatenation element of length 4")
        << "0051000B916407281553F80000AA0B0600044203010EE8329B0D"
        << "at octet 18: concatenation element 00 has length 4, not 3";
    QTest::newRow("compressed text") << "0011000B916407281553F80020AA00"
                                     << "at octet 13: data coding scheme 20 is compressed or reserved";
    QTest::newRow("UCS-2 text of three octets") << "0011000B916407281553F80008AA03041F04"
                                                << "at octet 18: UCS-2 text of 3 octets";
    // 5 septets need ceil(35 / 8) = 5 octets, but only 4 follow the length.
    QTest::newRow("user data short") << "03912143B100048165870000FF05E8329BFD"
                                     << "at octet 19: user data has 4 octets, 5 septets need 5";
    QTest::newRow("DELIVER cut in its time stamp")
        << "0791447758100650040B916407281553F800009930925161"
        << "at octet 20: PDU ends in the service-centre time stamp";
}

void TestVorsms::decodeNamesTheBadOctet()
{
    QFETCH(QString, hex);
    QFETCH(QString, complaint);
    // Each row must fail with exit status 1, name the octet in a "malformed PDU" message, and
    // print nothing on stdout.
    const Run r = vorsms({"decode", hex});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("vorsms: malformed PDU " + complaint), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

void TestVorsms::commandLineAsGnuPrograms_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");  // start of standard output
    QTest::addColumn<QString>("err");  // in standard error

    // The test trims this expected start, so the newline after "ports" is not compared against the
    // joined lines.
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: vorsms ports\n" << "";
    QTest::newRow("--help after a command") << QStringList{"send", "--help"} << 0 << "Usage: vorsms" << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "vorsms (vorsend) " << "";
    QTest::newRow("unknown option") << QStringList{"send", "--frobnicate"} << 2 << ""
                                    << "unrecognized option '--frobnicate'\nTry 'vorsms --help'";
    QTest::newRow("option without its value") << QStringList{"send", "--port"} << 2 << ""
                                              << "option '--port' requires an argument";
    QTest::newRow("no command") << QStringList{} << 2 << "" << "no command given";
    QTest::newRow("unknown command") << QStringList{"fly"} << 2 << "" << "unknown command 'fly'";
    QTest::newRow("unknown query item") << QStringList{"query", "--port", "/dev/null", "weather"} << 2 << ""
                                        << "no such item 'weather'";
    QTest::newRow("send without a port") << QStringList{"send", "--to", "1", "hi"} << 2 << ""
                                         << "send needs --port DEV";
    QTest::newRow("an encoding that does not exist") << QStringList{"send", "--encoding", "latin1"} << 2 << ""
                                                     << "invalid --encoding 'latin1': give gsm, ucs2 or auto";
    QTest::newRow("zero parts") << QStringList{"send", "--max-parts=0"} << 2 << ""
                                << "invalid --max-parts '0'";
    QTest::newRow("more parts than a header can number") << QStringList{"send", "--max-parts", "256"} << 2 << ""
                                                         << "invalid --max-parts '256'";
    QTest::newRow("parts not a number") << QStringList{"send", "--max-parts", "3x"} << 2 << ""
                                        << "invalid --max-parts '3x'";
}

void TestVorsms::commandLineAsGnuPrograms()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run r = vorsms(args);
    QCOMPARE(r.code, code);
    // An empty expectation means stdout must be empty; otherwise only its start is compared.
    if (out.isEmpty())
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out.join('\n')));
    else
        QVERIFY2(r.out.join('\n').startsWith(out.trimmed()), qPrintable(r.out.join('\n')));
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
}

void TestVorsms::portsIncludesExtraPaths()
{
    PtyPair pty;
    // VORSEND_EXTRA_PORTS takes paths separated by colons; both paths given here must appear in
    // the listing.
    const Run r = vorsms({"ports"}, {}, {"VORSEND_EXTRA_PORTS=" + pty.slavePath() + ":/tmp/vorsms-extra"});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(pty.slavePath()), qPrintable(r.out.join('\n')));
    QVERIFY(r.out.contains("/tmp/vorsms-extra"));
}

QTEST_GUILESS_MAIN(TestVorsms)
#include "tst_vorsms.moc"
