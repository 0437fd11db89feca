// Nothing from the line or a message drives the terminal: the text output of
// list, watch and history shows the control characters of a message escaped
// (ShownText), --json keeps them as JSON does, and a listing is read from its
// entries only, line noise left out with one note. Against the simulated
// phone, and a phone played by the test on a pty for the noise.
#include "ptypair.h"
#include "showntext.h"
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// A text that retitles and clears a terminal, rings its bell and moves its
// cursor back, with a C1 CSI and DEL, over two lines.
const QString Hostile = QStringLiteral("Look\x1b]2;owned\x07\x1b[2J\x08, C1 \u009b1m, DEL \x7f\r\nend");
// As the text output shows it: its first line after "text: ", then the next.
const QString ShownFirst = QStringLiteral("Look\\x1b]2;owned\\x07\\x1b[2J\\x08, C1 \\u009b1m, DEL \\x7f");
const QString ShownSecond = QStringLiteral("end");

// An SMS-DELIVER of text in UCS-2 from +15550100123, centre +15550100999.
QByteArray deliverPdu(const QString &text)
{
    QByteArray ud;
    for (const QChar c : text) {
        ud += char(c.unicode() >> 8);
        ud += char(c.unicode() & 0xFF);
    }
    return "07915155100099F9" "04" "0B915155100021F3" "00" "08" "42305041709080" +
           QByteArray::number(ud.size(), 16).rightJustified(2, '0').toUpper() + ud.toHex().toUpper();
}

// No byte of the output is a control character but its line breaks.
bool drivesNothing(const QByteArray &out)
{
    for (const char c : out)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == '\x7f')
            return false;
    return !out.contains("\xc2\x9b");  // U+009B in UTF-8
}

struct Files {
    QTemporaryDir dir;
    QString inbox() const { return dir.filePath("inbox.txt"); }
    QString history() const { return dir.filePath("history.sqlite"); }
    bool write(const QByteArray &pdu) const
    {
        QFile f(inbox());
        return f.open(QIODevice::WriteOnly) && f.write(pdu + "\n") > 0;
    }
};

// vorsms as a process whose standard output is kept as bytes.
struct Bytes {
    int code = -1;
    QByteArray out;
    QString err;
};

Bytes run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VORSMS_BINARY), args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

class TestShownOutput : public QObject {
    Q_OBJECT
private slots:
    void shownText_data();
    void shownText();
    void listAndHistoryShowControlsEscaped();
    void watchShowsControlsEscaped();
    void listingReadFromItsEntriesOnly();
};

void TestShownOutput::shownText_data()
{
    QTest::addColumn<QByteArray>("text");  // UTF-8, or not
    QTest::addColumn<bool>("keepBreaks");
    QTest::addColumn<QByteArray>("shown");

    QTest::newRow("plain text as it is") << QByteArray("Hello, 5 \xe2\x82\xac!") << false
                                         << QByteArray("Hello, 5 \xe2\x82\xac!");
    QTest::newRow("a backslash as it is") << QByteArray("C:\\x1b") << false << QByteArray("C:\\x1b");
    QTest::newRow("ESC, BEL, backspace") << QByteArray("\x1b]2;t\x07\x08") << false
                                         << QByteArray("\\x1b]2;t\\x07\\x08");
    QTest::newRow("NUL, and what follows it") << QByteArray("a\0b", 3) << false << QByteArray("a\\x00b");
    QTest::newRow("tab and DEL") << QByteArray("\t\x7f") << false << QByteArray("\\x09\\x7f");
    QTest::newRow("C1 CSI and NEL as code points") << QByteArray("\xc2\x9b" "2J\xc2\x85") << false
                                                   << QByteArray("\\u009b2J\\u0085");
    QTest::newRow("U+00A0 is no control") << QByteArray("a\xc2\xa0" "b") << false << QByteArray("a\xc2\xa0" "b");
    QTest::newRow("a byte that is no UTF-8") << QByteArray("a\x9b" "b\xff") << false << QByteArray("a\\x9bb\\xff");
    QTest::newRow("a sequence cut short") << QByteArray("a\xe2\x82") << false << QByteArray("a\\xe2\\x82");
    QTest::newRow("an overlong slash") << QByteArray("\xc0\xaf") << false << QByteArray("\\xc0\\xaf");
    QTest::newRow("an emoji as it is") << QByteArray("\xf0\x9f\x98\x80") << false << QByteArray("\xf0\x9f\x98\x80");
    QTest::newRow("line breaks of a one-line value") << QByteArray("a\r\nb\nc") << false
                                                     << QByteArray("a\\x0d\\x0ab\\x0ac");
    QTest::newRow("line breaks kept: CR LF and CR as LF") << QByteArray("a\r\nb\rc\nd\n\re") << true
                                                          << QByteArray("a\nb\nc\nd\n\ne");
    QTest::newRow("line breaks kept, the rest escaped") << QByteArray("a\n\x1b[2J") << true
                                                        << QByteArray("a\n\\x1b[2J");
}

void TestShownOutput::shownText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, keepBreaks);
    QFETCH(QByteArray, shown);
    const TLineBreaks breaks = keepBreaks ? TLineBreaks::Kept : TLineBreaks::Escaped;
    const std::string got = ShownText(text.toStdString(), breaks);
    QCOMPARE(QByteArray::fromStdString(got), shown);
    // Shown twice is shown once: a backslash is never escaped.
    QCOMPARE(ShownText(got, breaks), got);
}

// list prints the message escaped and records it; history shows it escaped
// from there; --json gives the text as it came.
void TestShownOutput::listAndHistoryShowControlsEscaped()
{
    Files files;
    QVERIFY(files.write(deliverPdu(Hostile)));
    SimphoneProcess phone({"--profile", "instant", "--inbox", files.inbox()});
    QVERIFY(!phone.path().isEmpty());

    const Bytes listed = run({"list", "--history", files.history(), "--port", phone.path()});
    QVERIFY2(listed.code == 0, qPrintable(listed.err));
    QVERIFY2(drivesNothing(listed.out), listed.out.constData());
    const QStringList lines = QString::fromUtf8(listed.out).split('\n');
    const int text = int(lines.indexOf("text: " + ShownFirst));
    QVERIFY2(text >= 0, listed.out.constData());
    QCOMPARE(lines.value(text + 1), "  " + ShownSecond);

    const Bytes json = run({"list", "--json", "--no-history", "--port", phone.path()});
    QVERIFY2(json.code == 0, qPrintable(json.err));
    QCOMPARE(QJsonDocument::fromJson(json.out).object().value("text").toString(), Hostile);

    const Bytes history = run({"history", "--history", files.history()});
    QVERIFY2(history.code == 0, qPrintable(history.err));
    QVERIFY2(drivesNothing(history.out), history.out.constData());
    QCOMPARE(QString::fromUtf8(history.out).split('\n').mid(1, 2), (QStringList{"  " + ShownFirst, "  " + ShownSecond}));
    const VorsmsRun historyJson = RunVorsms({"history", "--history", files.history(), "--json"});
    QCOMPARE(QJsonDocument::fromJson(historyJson.out.value(0).toUtf8()).object().value("text").toString(), Hostile);
}

// watch prints the message as the phone announces it, escaped the same.
void TestShownOutput::watchShowsControlsEscaped()
{
    Files files;
    QVERIFY(files.write(deliverPdu(Hostile)));
    // The message arrives once the watch has asked for new messages (after its clean start).
    SimphoneProcess phone(
        {"--profile", "instant", "--arrivals", files.inbox(), "--arrival-every", "300", "--first-arrival", "2500"});
    QVERIFY(!phone.path().isEmpty());
    QTemporaryDir runtime;
    QProcess watch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    watch.setProcessEnvironment(env);
    watch.start(QStringLiteral(VORSMS_BINARY), {"watch", "--no-history", "--port", phone.path()});
    QVERIFY(watch.waitForStarted());
    QByteArray out;
    QDeadlineTimer deadline(15000);
    while (!out.contains("\n  " + ShownSecond.toUtf8()) && !deadline.hasExpired()) {
        watch.waitForReadyRead(100);
        out += watch.readAllStandardOutput();
    }
    ::kill(pid_t(watch.processId()), SIGINT);
    QVERIFY(watch.waitForFinished(5000));
    out += watch.readAllStandardOutput();
    QVERIFY2(drivesNothing(out), out.constData());
    QVERIFY2(out.contains(("text: " + ShownFirst + "\n  " + ShownSecond + "\n").toUtf8()), out.constData());
}

// Line noise inside the answer to AT+CMGL is no message: the one entry is
// listed, the noise left out and said once.
void TestShownOutput::listingReadFromItsEntriesOnly()
{
    const QByteArray pdu = deliverPdu(QStringLiteral("real"));
    const QByteArray entry = "+CMGL: 1,1,," + QByteArray::number(pdu.size() / 2 - 8) + "\r\n" + pdu + "\r\n";
    const QMap<QByteArray, QByteArray> answers{
        {"AT+CMGF=0", "\r\nOK\r\n"},
        {"AT+CPMS?", "\r\n+CPMS: \"SM\",1,30,\"SM\",1,30,\"SM\",1,30\r\n\r\nOK\r\n"},
        {"AT+CMGL=4", "\r\n\x1b[2J~~\x07\r\n" + entry + "\x7f\x08\x08garbage\r\n#%&\r\n\r\nOK\r\n"},
    };
    PtyPair pty;
    QProcess p;
    p.start(QStringLiteral(VORSMS_BINARY), {"list", "--no-history", "--wait", "2", "--port", pty.slavePath()});
    QVERIFY(p.waitForStarted());
    // Each command line gets its answer; whatever comes before "AT" is not the command.
    QByteArray pending;
    QDeadlineTimer deadline(15000);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        pending += pty.collectUntil([](const QByteArray &b) { return b.contains('\r'); }, 100);
        for (int cr; (cr = int(pending.indexOf('\r'))) >= 0;) {
            QByteArray line = pending.left(cr);
            pending.remove(0, cr + 1);
            line = line.mid(std::max<qsizetype>(0, line.indexOf("AT")));
            if (answers.contains(line))
                pty.send(answers.value(line));
        }
    }
    QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(5000));
    const QByteArray out = p.readAllStandardOutput();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    QVERIFY2(drivesNothing(out), out.constData());
    const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), QStringLiteral("index: 1"));
    QCOMPARE(lines.count(QStringLiteral("index: 1")), 1);
    QVERIFY2(lines.contains(QStringLiteral("text: real")), out.constData());
    QVERIFY2(!out.contains("index: -1") && !out.contains("unexpected"), out.constData());
    QCOMPARE(err.count("no message entry"), 1);
    QVERIFY2(err.contains("vorsms: the answer to AT+CMGL=4 held 3 lines that are no message entry; they were left out"),
             qPrintable(err));
}

QTEST_GUILESS_MAIN(TestShownOutput)
#include "tst_shownoutput.moc"
