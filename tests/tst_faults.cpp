// The window when the line fails: the device goes away in the middle of a
// send, refuses the open, does not exist, or opens and never answers; and
// the buttons pressed twice or out of turn. Each case shows one clear error
// at most, and the window works afterwards.
#include <QtTest>

#include <QElapsedTimer>

#include <atomic>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "Unit3.h"
#include "formfixture.h"
#include "promptingphone.h"
#include "fewerrights.h"
#include "ptypair.h"

namespace {


// The final results of the two queries Communicate wrote (a send waits for
// them); a lone OK is not shown.
void finishIdentityQueries(FormFixture &f, PtyPair &phone)
{
    for (int i = 0; i < 2; ++i) {
        phone.send("\r\nOK\r\n");
        QVERIFY(f.waitForNotifications(1));
    }
}

// A fresh phone on the line: Search and Communicate reach it, and a command
// gets through. That is what "the window is usable" means here.
void checkUsableWith(FormFixture &f, PtyPair &phone)
{
    f.setPorts({phone.devicePath()});
    f.click("Button23");
    f.click("Button24");
    QVERIFY(f.form->ComPort->Connected());
    QCOMPARE(phone.collect(14), QByteArray("AT+GMI\rAT+GMM\r"));
    phone.send("\r\nQuenzar Mobile\r\n");
    QVERIFY(f.waitForNotifications(1));
    QVERIFY(f.text("Memo2").endsWith("Quenzar Mobile"));
}

}  // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void portGoesAwayDuringSend();
    void openRefused_data();
    void openRefused();
    void openPermissionDenied();
    void silentDevice_data();
    void silentDevice();
    void communicateTwiceKeepsWaitingReply();
    void searchWithLinkOpenThenCommunicate();
};

// The phone takes PDU mode, then hangs up after the AT+CMGS line, before its
// prompt: the send ends at once, with the fault as its one report.
void TestFaults::portGoesAwayDuringSend()
{
    auto line = std::make_unique<PtyPair>();
    FormFixture f({line->devicePath()});
    f.click("Button23");
    f.click("Button24");
    QCOMPARE(line->collect(14), QByteArray("AT+GMI\rAT+GMM\r"));
    finishIdentityQueries(f, *line);
    f.get<QLineEdit>("Edit7")->setText("1234");
    f.get<QLineEdit>("Edit8")->setText("5678");
    f.get<QLineEdit>("Edit1")->setText("111");
    f.get<QLineEdit>("Edit2")->clear();
    f.get<QPlainTextEdit>("Memo3")->setPlainText("hello");

    QByteArray received;
    std::thread phone([&] {
        QElapsedTimer t;
        t.start();
        const int fd = line->masterFd();
        while (t.elapsed() < 3000) {
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0)
                received.append(buf, int(n));
            if (received == "AT+CMGF=0\r") {
                line->send("\r\nOK\r\n");
                received.clear();
            }
            if (received.startsWith("AT+CMGS=") && received.contains('\r'))
                break;
            if (n <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        line->closeMaster();
    });
    f.click("Button38");
    QVERIFY(QTest::qWaitFor([&] { return !f.boxes.empty(); }, 3000));
    phone.join();

    const TSubmitPdu first = BuildSubmitPdu("1234", "5678", "hello" + MessageSignature);
    QCOMPARE(received, "AT+CMGS=" + QByteArray::number(first.octetCount) + "\r");
    QCOMPARE(f.errors().size(), 1);
    const QString report = f.errors().first();
    QVERIFY2(report.startsWith("Lost the link on com port " + line->slavePath()), qPrintable(report));
    QVERIFY2(report.contains("\"First Telephone Number\" 5678: not sent"), qPrintable(report));
    QVERIFY2(report.contains("\"Second Telephone Number\" 111: not sent"), qPrintable(report));
    QVERIFY(f.messages().isEmpty());
    QVERIFY(!f.form->ComPort->Connected());
    QTest::qWait(300);  // the hang-up must not be reported a second time
    QCOMPARE(f.errors().size(), 1);

    // Nothing of the failed send follows on the next line, and a send works:
    // a new link, so PDU mode again first.
    PtyPair back;
    checkUsableWith(f, back);
    finishIdentityQueries(f, back);
    PromptingPhone answers(back);
    f.click("Button38");
    QVERIFY(answers.serveUntil([&](const QByteArray &) { return f.boxes.size() == 2; }));
    QCOMPARE(answers.wire.count('\x1a'), 2);
    QVERIFY(answers.wire.startsWith("AT+CMGF=0\rAT+CMGS=" + QByteArray::number(first.octetCount) + "\r" +
                                    QByteArray::fromStdString(first.pdu) + "\x1a"));
    QCOMPARE(f.messages().size(), 1);
    QCOMPARE(f.errors().size(), 1);
}

void TestFaults::openRefused_data()
{
    QTest::addColumn<QStringList>("ports");  // what Search lists
    QTest::addColumn<QString>("says");       // the error text begins so

    QTest::newRow("device that does not exist") << QStringList{"/dev/vorsend-no-such-port"}
                                                << "Unable to open com port /dev/vorsend-no-such-port: No such file";
    QTest::newRow("Windows name on Linux") << QStringList{"COM1"} << "Unable to open com port COM1: No such file";
    QTest::newRow("Search found nothing") << QStringList{} << "Unable to open com port";
    QTest::newRow("not a serial device") << QStringList{"/dev/null"} << "Unable to open com port /dev/null";
}

void TestFaults::openRefused()
{
    QFETCH(QStringList, ports);
    QFETCH(QString, says);
    std::vector<std::string> list;
    for (const QString &p : ports)
        list.push_back(p.toStdString());
    FormFixture f(list);
    f.click("Button23");
    f.click("Button24");

    QCOMPARE(f.errors().size(), 1);
    QVERIFY2(f.errors().first().startsWith(says), qPrintable(f.errors().first()));
    QVERIFY(!f.form->ComPort->Connected());
    // the commands after it fail as without a link, once each
    f.click("Button17");
    QCOMPARE(f.errors().size(), 2);
    QVERIFY2(f.errors().last().contains("not open"), qPrintable(f.errors().last()));

    PtyPair phone;
    checkUsableWith(f, phone);
    QCOMPARE(f.errors().size(), 2);
}

// Root opens any device, so Communicate runs in a child that has given up
// root for nobody; the child reports what the window showed.
void TestFaults::openPermissionDenied()
{
    PtyPair phone;
    QCOMPARE(::chmod(phone.slavePath().toLocal8Bit().constData(), 0), 0);
    FormFixture f({phone.devicePath()});
    f.click("Button23");

    const auto child = RunWithFewerRights(FewerRights::Nobody, [&] {
        f.click("Button24");
        f.click("Button17");
        f.click("Button2");
        return (QString::number(f.form->ComPort->Connected()) + "\n" + f.errors().join("\n")).toStdString();
    });
    if (!child)
        QSKIP("running as root and cannot switch to nobody, so no open is refused");
    QVERIFY(child->exitedCleanly);
    const QStringList report = QString::fromStdString(child->text).split('\n');

    QCOMPARE(report.size(), 3);
    QCOMPARE(report[0], QStringLiteral("0"));
    QVERIFY2(report[1].startsWith("Unable to open com port " + phone.slavePath() + ": Permission denied"),
             qPrintable(report[1]));
    QVERIFY2(report[1].contains("dialout"), qPrintable(report[1]));
    QVERIFY2(report[2].contains("not open"), qPrintable(report[2]));
    QCOMPARE(phone.drain(), QByteArray());
}

void TestFaults::silentDevice_data()
{
    QTest::addColumn<bool>("lineFull");
    QTest::newRow("reads every command, never answers") << false;
    QTest::newRow("takes no bytes, output suspended") << true;
}

// A device that takes the open and then stays silent: the handlers return
// at once, and a write the line did not take within the write time-out of
// 1000 ms plus 100 ms a byte is reported then.
void TestFaults::silentDevice()
{
    QFETCH(bool, lineFull);
    PtyPair phone;
    FormFixture f({phone.devicePath()});
    f.click("Button23");
    f.click("Button24");
    QCOMPARE(phone.collect(14), QByteArray("AT+GMI\rAT+GMM\r"));

    if (lineFull) {
        // Output on the line suspended, as by a device that stopped taking
        // bytes: every write towards the phone waits.
        QCOMPARE(::tcflow(phone.slaveFd(), TCOOFF), 0);
    }

    const struct {
        const char *button;
        QByteArray bytes;
    } presses[] = {{"Button17", "AT+GMI\r"}, {"Button31", "AT+COPS?\r"}, {"Button19", "AT+CBC\r"}};
    for (const auto &p : presses) {
        QElapsedTimer t;
        t.start();
        f.click(p.button);
        const qint64 took = t.elapsed();
        const qint64 limit = 1000 + 100 * p.bytes.size();
        QVERIFY2(took < 200, qPrintable(QString::number(took)));
        if (lineFull) {
            // the write is given up at the time-out, and says so
            QVERIFY(QTest::qWaitFor([&] { return !f.errors().isEmpty(); }, int(limit) + 2000));
            const qint64 reported = t.elapsed();
            QVERIFY2(reported >= limit - 100 && reported <= limit + 500, qPrintable(QString::number(reported)));
            QVERIFY2(f.errors().last().contains("the write timed out"), qPrintable(f.errors().join('\n')));
            QCOMPARE(f.errors().size(), 1);
            f.boxes.clear();
        } else {
            QCOMPARE(phone.collect(int(p.bytes.size())), p.bytes);
        }
    }
    QVERIFY2(f.errors().isEmpty(), qPrintable(f.errors().join('\n')));
    QCOMPARE(f.text("Memo2"), QString());
    QVERIFY(f.form->ComPort->Connected());

    // Once the phone takes bytes again, commands go out as before.
    if (lineFull)
        QCOMPARE(::tcflow(phone.slaveFd(), TCOON), 0);
    phone.drain();
    f.click("Button18");
    QCOMPARE(phone.collect(7), QByteArray("AT+GMM\r"));
    phone.send("\r\nQuenzar Mobile\r\n");
    QVERIFY(f.waitForNotifications(1));
    QCOMPARE(f.text("Memo2"), QStringLiteral("Quenzar Mobile"));
}

// The second press must not reopen the port: the reply already waiting on
// the line would be lost with it.
void TestFaults::communicateTwiceKeepsWaitingReply()
{
    PtyPair phone;
    FormFixture f({phone.devicePath()});
    f.click("Button23");
    f.click("Button24");
    QCOMPARE(phone.collect(14), QByteArray("AT+GMI\rAT+GMM\r"));
    phone.send("\r\nQuenzar\r\n\r\nOK\r\n");
    QTest::qWait(50);  // read by the serial layer, not yet shown

    f.click("Button24");
    QVERIFY(f.errors().isEmpty());
    QCOMPARE(phone.collect(14), QByteArray("AT+GMI\rAT+GMM\r"));
    phone.send("\r\nMobile 5\r\n\r\nOK\r\n");
    QVERIFY(QTest::qWaitFor([&] { return f.text("Memo2").contains("Mobile 5"); }, 3000));
    QCOMPARE(f.text("Memo2"), QStringLiteral("QuenzarOK\nMobile 5OK"));
    QCOMPARE(f.text("RichEdit2"), f.text("Memo2"));
}

// Search with the link open reopens it under each listed name and leaves it
// on the last; Communicate then goes back to the device the selector names.
void TestFaults::searchWithLinkOpenThenCommunicate()
{
    PtyPair a, b;
    std::vector<std::string> ports{a.devicePath(), b.devicePath()};
    std::sort(ports.begin(), ports.end());
    PtyPair &first = ports[0] == a.devicePath() ? a : b;
    PtyPair &last = &first == &a ? b : a;
    FormFixture f(ports);
    f.click("Button23");
    f.click("Button24");
    QCOMPARE(first.collect(14), QByteArray("AT+GMI\rAT+GMM\r"));

    f.click("Button23");
    QVERIFY(f.errors().isEmpty());
    QVERIFY(f.form->ComPort->Connected());
    f.click("Button17");
    QCOMPARE(last.collect(7), QByteArray("AT+GMI\r"));
    last.send("\r\nQuenzar\r\n");
    QVERIFY(f.waitForNotifications(1));
    QCOMPARE(f.text("Memo2"), QStringLiteral("Quenzar"));

    QCOMPARE(f.get<QComboBox>("ComboBox2")->currentText(), QStringLiteral("GSM 1"));
    f.click("Button24");
    QCOMPARE(first.collect(14), QByteArray("AT+GMI\rAT+GMM\r"));
    QTest::qWait(20);
    QCOMPARE(last.drain(), QByteArray());
    QVERIFY(f.errors().isEmpty());
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
