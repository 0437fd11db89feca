// "Send Message" from the real window to the simulated phone with the
// manners of real ones, over a real pty and in one event loop: late prompts,
// a network that takes seconds, refusals, no prompt, text mode, V.250 abort,
// unsolicited lines, a missing OK and a hang-up in the middle. The phone
// reports every byte that reaches it while it is busy; a send causes none.
#include <QtTest>

#include <QElapsedTimer>
#include <QRegularExpression>

#include "Unit3.h"
#include "formfixture.h"
#include "gammupeer.h"
#include "modemsession.h"
#include "phoneservice.h"

namespace {

const char *const Centre = "447700900999";
const QStringList Numbers{"333", "222", "111"};
const char *const Text = "Meet at 10";

PhoneProfile profileNamed(const QString &name)
{
    const std::optional<PhoneProfile> p = PhoneProfile::named(name);
    if (!p)
        qFatal("no phone profile %s", qPrintable(name));
    return *p;
}

struct Pdu {
    int count;
    QByteArray hex;
};

// The PDUs the host wrote, each after its AT+CMGS line.
QList<Pdu> pdusIn(const QByteArray &fromHost)
{
    static const QRegularExpression re(QStringLiteral("AT\\+CMGS=(\\d+)\\r([0-9A-F]*)\\x1A"));
    QList<Pdu> out;
    auto it = re.globalMatch(QString::fromLatin1(fromHost));
    while (it.hasNext()) {
        const auto m = it.next();
        out.push_back({m.captured(1).toInt(), m.captured(2).toLatin1()});
    }
    return out;
}

// Bytes of a send that reached the phone while it was still busy.
QStringList sendBytesWhileBusy(const PhoneTimeline &t)
{
    QStringList bad;
    for (const TimedEvent &e : t.events)
        if ((e.event.kind == AtEvent::Kind::EarlyInput || e.event.kind == AtEvent::Kind::Aborted) &&
            (e.event.command.startsWith("AT+CMG") || e.event.line.contains("AT+CMG") ||
             e.event.line.contains('\x1a')))
            bad << e.text;
    return bad;
}

}  // namespace

class TestSendManners : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void slowHandsetThreeRecipients();
    void manners_data();
    void manners();
    void hangUpWhileAResultIsAwaited();
    void sendRightAfterCommunicate();

private:
    void start(const PhoneProfile &profile, quint32 seed = 7);
    void fillIn(int recipients);
    bool sendAndWait(int timeoutMs);
    void checkPdusWithGammu(int expected);

    std::unique_ptr<PhoneService> phone;
    std::unique_ptr<FormFixture> f;
    qint64 boxAt = -1;  // the phone's clock when the send's box came
};

void TestSendManners::init()
{
    boxAt = -1;
}

void TestSendManners::cleanup()
{
    f.reset();
    phone.reset();
}

void TestSendManners::start(const PhoneProfile &profile, quint32 seed)
{
    phone = std::make_unique<PhoneService>(profile, seed);
    QVERIFY2(phone->isOpen(), qPrintable(phone->errorString()));
    f = std::make_unique<FormFixture>(std::vector<std::string>{phone->devicePath().toStdString()});
    Dialogs::SetSink([this](Dialogs::TKind k, const QString &t) {
        f->boxes.push_back({k, t});
        boxAt = phone ? phone->elapsedMs() : -1;
    });
    f->click("Button23");
    f->click("Button24");
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join('\n')));
    // the phone has done with the maker and model queries (a phone that
    // aborts on input takes the second, written at once, as an abort)
    QVERIFY(QTest::qWaitFor([&] {
        const PhoneTimeline &t = phone->timeline();
        return t.eventsOf(AtEvent::Kind::Command).size() + t.eventsOf(AtEvent::Kind::Aborted).size() >= 2;
    }, 5000));
    QTest::qWait(50);
}

void TestSendManners::fillIn(int recipients)
{
    f->get<QLineEdit>("Edit7")->setText(Centre);
    const char *boxes[] = {"Edit8", "Edit1", "Edit2"};
    for (int i = 0; i < 3; ++i)
        f->get<QLineEdit>(boxes[i])->setText(i < recipients ? Numbers[i] : QString());
    f->get<QPlainTextEdit>("Memo3")->setPlainText(Text);
}

bool TestSendManners::sendAndWait(int timeoutMs)
{
    const std::size_t before = f->boxes.size();
    f->click("Button38");
    return QTest::qWaitFor([&] { return f->boxes.size() > before; }, timeoutMs);
}

void TestSendManners::checkPdusWithGammu(int expected)
{
    const QList<Pdu> pdus = pdusIn(phone->timeline().fromHost());
    QCOMPARE(pdus.size(), expected);
    QString why;
    if (!gammuAvailable(&why))
        QSKIP(qPrintable("python3-gammu is not available: " + why));
    QStringList hex;
    for (const Pdu &p : pdus)
        hex << QString::fromLatin1(p.hex);
    const QList<GammuSms> decoded = gammuDecode(hex);
    for (int i = 0; i < decoded.size(); ++i) {
        QVERIFY2(decoded[i].ok, qPrintable(decoded[i].error));
        QCOMPARE(decoded[i].smsc, QStringLiteral("+") + Centre);
        QCOMPARE(decoded[i].text, Text + QString::fromStdString(MessageSignature));
    }
}

// Prompt after 100 ms, the network takes each message in a second: every
// PDU waits for its prompt, every command line for the result before it,
// the box for the last result, and the window keeps painting and switching
// pages all along.
void TestSendManners::slowHandsetThreeRecipients()
{
    start(profileNamed("handset"));
    fillIn(3);

    // what the window does while the send runs
    int pageSwitches = 0, paints = 0;
    qint64 longestStall = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceTick.restart());
    });
    QTimer switcher;
    switcher.setInterval(150);
    auto *pages = f->get<QTabWidget>("PageControl1");
    QObject::connect(&switcher, &QTimer::timeout, [&] {
        pages->setCurrentIndex((pages->currentIndex() + 1) % 3);
        ++pageSwitches;
    });
    struct PaintCounter : QObject {
        int *count;
        explicit PaintCounter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&paints);
    for (int i = 0; i < pages->count(); ++i)
        pages->widget(i)->installEventFilter(&counter);

    QElapsedTimer took;
    took.start();
    const std::size_t before = f->boxes.size();
    f->click("Button38");
    sinceTick.start();
    ticker.start();
    switcher.start();
    QVERIFY(QTest::qWaitFor([&] { return f->boxes.size() > before; }, 20000));
    ticker.stop();
    switcher.stop();

    QCOMPARE(f->messages(), QStringList{Text + QString::fromStdString(MessageSignature)});
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join('\n')));
    const PhoneTimeline &t = phone->timeline();
    QCOMPARE(t.eventsOf(AtEvent::Kind::MessageSent).size(), 3);
    QVERIFY2(sendBytesWhileBusy(t).isEmpty(), qPrintable(sendBytesWhileBusy(t).join('\n')));
    QVERIFY(t.fromHost().contains("AT+CMGF=0\r"));
    // the box only after the network took the last message
    QVERIFY(boxAt >= t.eventsOf(AtEvent::Kind::MessageSent).last().ms);
    // three prompts of 100 ms and three results of 1 s at least
    QVERIFY2(took.elapsed() >= 3 * 1100, qPrintable(QString::number(took.elapsed())));
    // each PDU no sooner than 50 ms after its command line (the phone's clock)
    qsizetype from = 0;
    for (int i = 0; i < 3; ++i) {
        const qsizetype at = t.fromHost().indexOf("AT+CMGS=", from);
        QVERIFY(at >= 0);
        const qsizetype cr = t.fromHost().indexOf('\r', at);
        const qint64 line = t.firstSeen(true, t.fromHost().mid(at, cr - at + 1), at);
        const qint64 pdu = t.firstSeen(true, t.fromHost().mid(at, cr - at + 2), at);
        // Stamped when the phone reads them: a late read of the line shrinks
        // the gap, so most of the 50 ms (exact in tst_sendexchange).
        QVERIFY2(pdu - line >= 35, qPrintable(QStringLiteral("%1 ms").arg(pdu - line)));
        from = cr;
    }
    // the window lived: pages switched and were painted, the loop never stalled
    QVERIFY(pageSwitches >= 10);
    QVERIFY2(paints >= pageSwitches, qPrintable(QStringLiteral("%1 paints").arg(paints)));
    // A window that waited inside a handler would stall for the network's
    // second; a loaded machine alone may hold the loop a few hundred ms.
    QVERIFY2(longestStall < 500, qPrintable(QStringLiteral("%1 ms").arg(longestStall)));
    qInfo("longest event-loop stall during the send: %lld ms", longestStall);
    checkPdusWithGammu(3);
}

void TestSendManners::manners_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("change");     // what differs from the profile
    QTest::addColumn<int>("recipients");
    QTest::addColumn<int>("delivered");      // messages the phone sent on
    QTest::addColumn<QStringList>("error");  // lines of the error box; empty: the text box

    QTest::newRow("second refused: SMSC address unknown")
        << "handset" << "refuse 2=330" << 3 << 2
        << QStringList{"\"First Telephone Number\" 333: sent, message reference 1",
                       "\"Second Telephone Number\" 222: refused by the phone: +CMS ERROR: 330 "
                       "(SMSC address unknown)",
                       "\"Third Telephone Number\" 111: sent, message reference 2"};
    QTest::newRow("no prompt: ESC, no PDU")
        << "handset" << "no prompt" << 1 << 0
        << QStringList{"\"First Telephone Number\" 333: not sent: the phone did not ask for the message "
                       "within 600 ms (the command was cancelled)"};
    QTest::newRow("phone left in text mode") << "handset" << "text mode" << 3 << 3 << QStringList{};
    QTest::newRow("USB modem: text mode, CR CR LF, chatter") << "usb-modem" << "" << 2 << 2 << QStringList{};
    QTest::newRow("flaky: aborts on input, chatter in replies, no OK after +CMGS")
        << "flaky" << "" << 3 << 3 << QStringList{};
    QTest::newRow("replies with a leading blank, every OK missing after +CMGS")
        << "handset" << "blank and missing OK" << 2 << 2 << QStringList{};
    // V.250's end-of-call report is no result of AT+CMGS: every box keeps
    // its own answer.
    QTest::newRow("a call ends while the first result is awaited")
        << "handset" << "call ends" << 3 << 3 << QStringList{};
    QTest::newRow("SIMCom A76xx: the prompt a bare > line") << "handset" << "bare prompt" << 3 << 3 << QStringList{};
    QTest::newRow("Huawei USB modem: vendor lines at any moment") << "huawei" << "" << 3 << 3 << QStringList{};
}

void TestSendManners::manners()
{
    QFETCH(QString, profile);
    QFETCH(QString, change);
    QFETCH(int, recipients);
    QFETCH(int, delivered);
    QFETCH(QStringList, error);

    PhoneProfile p = profileNamed(profile);
    if (change == "refuse 2=330")
        p.at.refusals[2] = 330;
    if (change == "no prompt")
        p.at.prompt = false;
    if (change == "text mode")
        p.at.textMode = true;
    if (change == "call ends")
        QVERIFY(p.callEnd.set("no-carrier:1"));
    if (change == "bare prompt")
        p.at.barePrompt = true;
    if (change == "blank and missing OK") {
        p.at.leadingBlank = true;
        p.at.missingOk = MissingOk::AfterCmgs;
    }
    p.resultDelay = DelayRange{150, 400};  // the network, a little quicker than real
    start(p, 20261216);
    TExchangeTimes times;
    times.prompt = 600;
    times.okAfterReference = 700;
    f->form->Session->SetTimes(times);
    fillIn(recipients);

    QVERIFY(sendAndWait(30000));
    const PhoneTimeline &t = phone->timeline();
    QVERIFY2(sendBytesWhileBusy(t).isEmpty(), qPrintable(sendBytesWhileBusy(t).join('\n')));
    QCOMPARE(t.eventsOf(AtEvent::Kind::MessageSent).size(), delivered);
    QCOMPARE(t.eventsOf(AtEvent::Kind::TextMessageSent).size(), 0);  // never hex sent as text
    QVERIFY(t.fromHost().startsWith("AT+CMGF=0\r") || t.fromHost().contains("\rAT+CMGF=0\r"));
    if (error.isEmpty()) {
        QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join('\n')));
        QCOMPARE(f->messages(), QStringList{Text + QString::fromStdString(MessageSignature)});
    } else {
        QVERIFY(f->messages().isEmpty());
        QCOMPARE(f->errors().size(), 1);
        const QStringList lines = f->errors().first().split('\n');
        for (const QString &l : error)
            QVERIFY2(lines.contains(l), qPrintable(f->errors().first()));
    }
    if (change == "call ends")  // before the first result, as the row says
    {
        const qsizetype ended = t.toHost().indexOf("NO CARRIER");
        QVERIFY(ended >= 0 && ended < t.toHost().indexOf("+CMGS:"));
    }
    if (change == "bare prompt")
        QVERIFY(t.toHost().contains("\r\n>\r\n") && !t.toHost().contains("> "));
    if (change == "no prompt") {
        QVERIFY(t.fromHost().contains('\x1b'));
        QVERIFY(!t.fromHost().contains('\x1a'));
        QCOMPARE(t.eventsOf(AtEvent::Kind::MessageCancelled).size(), 1);
        return;
    }
    checkPdusWithGammu(recipients);
}

// The phone goes away after the second PDU, before its result: one report,
// which says what became of each box, and nothing more is written.
void TestSendManners::hangUpWhileAResultIsAwaited()
{
    PhoneProfile p = profileNamed("handset");
    p.resultDelay = DelayRange::fixed(800);
    start(p);
    fillIn(3);
    f->click("Button38");
    QVERIFY(QTest::qWaitFor([&] { return phone->timeline().fromHost().count('\x1a') == 2; }, 10000));
    phone.reset();  // closes the line
    QVERIFY(QTest::qWaitFor([&] { return !f->boxes.empty(); }, 3000));
    QTest::qWait(300);

    QCOMPARE(f->errors().size(), 1);
    QVERIFY(f->messages().isEmpty());
    const QString report = f->errors().first();
    QVERIFY2(report.startsWith("Lost the link on com port "), qPrintable(report));
    const QStringList lines = report.split('\n');
    QVERIFY2(lines.contains("\"First Telephone Number\" 333: sent, message reference 1"), qPrintable(report));
    QVERIFY2(lines.contains("\"Second Telephone Number\" 222: the link went away before the phone answered "
                            "(it may or may not have been sent)"),
             qPrintable(report));
    QVERIFY2(lines.contains("\"Third Telephone Number\" 111: not sent"), qPrintable(report));
    QVERIFY(!f->form->ComPort->Connected());
    QVERIFY(!f->form->Session->Sending());
}

// Communicate writes its two queries back to back; a send pressed at once
// waits until the phone has answered both before its first line.
void TestSendManners::sendRightAfterCommunicate()
{
    PhoneProfile p = profileNamed("handset");
    p.replyDelay = DelayRange::fixed(150);
    phone = std::make_unique<PhoneService>(p, 3);
    f = std::make_unique<FormFixture>(std::vector<std::string>{phone->devicePath().toStdString()});
    f->click("Button23");
    fillIn(1);
    f->click("Button24");
    QVERIFY(sendAndWait(10000));
    const PhoneTimeline &t = phone->timeline();
    QVERIFY2(sendBytesWhileBusy(t).isEmpty(), qPrintable(sendBytesWhileBusy(t).join('\n')));
    QCOMPARE(t.eventsOf(AtEvent::Kind::MessageSent).size(), 1);
    QCOMPARE(f->messages().size(), 1);
}

QTEST_MAIN(TestSendManners)
#include "tst_sendmanners.moc"
