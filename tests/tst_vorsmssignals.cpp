// vorsms interrupted as a user interrupts it, against the simulated phone:
// SIGINT or SIGTERM once lets the command on the line end and starts no
// other (a send's lines printed as each recipient settles, the rest "not
// sent: interrupted", exit 130 or 143, the history holding what the phone
// took); a second SIGINT ends at once, ESC written where the phone waits for
// the message; the next command on the same phone answers cleanly. The same
// through a watch: the client passes the interruption on, the watch stops
// the client's send after the message on the line and goes on serving.
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

namespace {

const QString Waiting = QStringLiteral(": waiting for the network\u2026");

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The watch's socket for a device: its real path without /dev/, '/' as '_'.
QString socketName(const QString &device)
{
    QString name = QFileInfo(device).canonicalFilePath();
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    return name.replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".sock");
}

QStringList lines(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts);
}

// One vorsms process, what it prints gathered as it comes.
class Running {
public:
    Running(const QStringList &args, const QStringList &env)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : env)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        process_.setProcessEnvironment(e);
        process_.start(QStringLiteral(VORSMS_BINARY), args);
    }
    ~Running()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    QString out()
    {
        out_ += process_.readAllStandardOutput();
        return QString::fromUtf8(out_);
    }
    QString err()
    {
        err_ += process_.readAllStandardError();
        return QString::fromUtf8(err_);
    }
    void signal(int number) { ::kill(pid_t(process_.processId()), number); }
    bool running() const { return process_.state() == QProcess::Running; }
    // Its exit status once it ended within ms; -1 when it did not, or died.
    int ended(int ms)
    {
        if (!process_.waitForFinished(ms) || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        out();
        err();
        return process_.exitCode();
    }

private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

// The phone, and folders of the test's own for the history and a watch's socket.
struct Fixture {
    explicit Fixture(const QStringList &phoneArgs) : phone(phoneArgs)
    {
        QDir(dir.path()).mkdir(QStringLiteral("run"));
        history = dir.filePath(QStringLiteral("history.sqlite"));
    }
    QStringList env() const
    {
        return {"XDG_RUNTIME_DIR=" + dir.filePath(QStringLiteral("run")),
                "XDG_DATA_HOME=" + dir.filePath(QStringLiteral("data"))};
    }
    QStringList send(const QStringList &to) const
    {
        QStringList args{"send", "--port", phone.path(), "--history", history, "--no-signature"};
        for (const QString &n : to)
            args << "--to" << n;
        return args << "hi";
    }
    // The recipients of the sent messages the history holds, oldest first.
    QStringList recorded() const
    {
        const VorsmsRun r = RunVorsms({"history", "--history", history, "--json"}, {}, env());
        QStringList to;
        for (const QString &line : r.out)
            to.prepend(QJsonDocument::fromJson(line.toUtf8()).object().value("to").toString());
        return to;
    }
    // The next command on the same phone answers as it always does.
    void nextCommandWorks() const
    {
        const VorsmsRun r = RunVorsms({"query", "--port", phone.path(), "model", "--direct"}, {}, env());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringList{"SP-100"});
        QCOMPARE(r.err, QString());
    }
    // What the phone sent on, one recipient a message.
    QStringList delivered() const
    {
        static const QRegularExpression sms(" SMS from-centre=\\S+ to=(\\d+) ");
        QStringList to;
        for (auto it = sms.globalMatch(phone.log()); it.hasNext();)
            to << it.next().captured(1);
        return to;
    }

    QTemporaryDir dir;
    SimphoneProcess phone;
    QString history;
};

// "err:TEXT": the command has said TEXT on standard error; "log:TEXT": the
// phone's log holds it.
bool reached(Running &vorsms, const Fixture &f, const QString &mark)
{
    const QString text = mark.mid(4);
    return mark.startsWith(QLatin1String("err:")) ? vorsms.err().contains(text) : f.phone.log().contains(text);
}

}  // namespace

class TestVorsmsSignals : public QObject {
    Q_OBJECT
private slots:
    void interruptedSend_data();
    void interruptedSend();
    void interruptedCommand_data();
    void interruptedCommand();
    void interruptedThroughWatch_data();
    void interruptedThroughWatch();
};

void TestVorsmsSignals::interruptedSend_data()
{
    QTest::addColumn<QStringList>("phone");
    QTest::addColumn<QString>("mark");       // the signals go once the send got this far
    QTest::addColumn<QList<int>>("interrupts");  // the signals, 150 ms apart
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("recorded");  // and what the phone sent on
    QTest::addColumn<bool>("escaped");          // ESC went to the phone, which cancelled the message

    const QStringList slowResult{"--result-delay", "600"};
    QTest::newRow("SIGINT while the first of three awaits its result")
        << slowResult << "err:111" + Waiting << QList<int>{SIGINT}
        << QStringList{"111 sent ref=1", "222 not sent: interrupted", "333 not sent: interrupted"} << 130
        << QStringList{"111"} << false;
    QTest::newRow("SIGTERM while the second awaits its result")
        << slowResult << "err:222" + Waiting << QList<int>{SIGTERM}
        << QStringList{"111 sent ref=1", "222 sent ref=2", "333 not sent: interrupted"} << 143
        << QStringList{"111", "222"} << false;
    // The phone never gives its prompt; only ESC ends its AT+CMGS.
    QTest::newRow("a second SIGINT while the phone is asked for its prompt")
        << QStringList{"--no-prompt"} << "log:rx AT+CMGS=" << QList<int>{SIGINT, SIGINT}
        << QStringList{"111 not sent: interrupted", "222 not sent: interrupted", "333 not sent: interrupted"}
        << 130 << QStringList{} << true;
}

void TestVorsmsSignals::interruptedSend()
{
    QFETCH(QStringList, phone);
    QFETCH(QString, mark);
    QFETCH(QList<int>, interrupts);
    QFETCH(QStringList, out);
    QFETCH(int, code);
    QFETCH(QStringList, recorded);
    QFETCH(bool, escaped);

    Fixture f(phone);
    QVERIFY(!f.phone.path().isEmpty());
    Running send(f.send({"111", "222", "333"}), f.env());
    QVERIFY2(waitUntil([&] { return reached(send, f, mark); }, 10000), qPrintable(send.err()));
    for (int i = 0; i < interrupts.size(); ++i) {
        if (i > 0)
            QTest::qWait(150);
        send.signal(interrupts[i]);
    }
    QCOMPARE(send.ended(5000), code);
    QCOMPARE(lines(send.out().toUtf8()), out);
    QVERIFY2(!send.err().contains("vorsms:"), qPrintable(send.err()));
    QCOMPARE(f.recorded(), recorded);
    QCOMPARE(f.delivered(), recorded);
    const QString log = f.phone.log();
    QCOMPARE(log.count(" rx AT+CMGS="), qMax(1, int(recorded.size())));
    QCOMPARE(log.contains("rx <1B>") && log.contains("SMS cancelled by ESC"), escaped);
    f.nextCommandWorks();
}

void TestVorsmsSignals::interruptedCommand_data()
{
    QTest::addColumn<QStringList>("args");  // the port goes in after the name
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QList<int>>("interrupts");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("neverAsked");  // a command the phone never received

    QTest::newRow("query: the answer on its way still printed")
        << QStringList{"query", "model"} << "log:rx AT+GMM" << QList<int>{SIGINT} << QStringList{"SP-100"} << 130
        << QString();
    QTest::newRow("list: AT+CMGF=0 answered, nothing listed")
        << QStringList{"list", "--no-history"} << "log:rx AT+CMGF=0" << QList<int>{SIGTERM} << QStringList{}
        << 143 << "AT+CPMS";
    QTest::newRow("query twice: at once, the answer not awaited")
        << QStringList{"query", "model"} << "log:rx AT+GMM" << QList<int>{SIGINT, SIGINT} << QStringList{} << 130
        << QString();
}

// Any command: the answer to the command on the line is taken, no other is
// written; the phone answers each command 0.8 s late.
void TestVorsmsSignals::interruptedCommand()
{
    QFETCH(QStringList, args);
    QFETCH(QString, mark);
    QFETCH(QList<int>, interrupts);
    QFETCH(QStringList, out);
    QFETCH(int, code);
    QFETCH(QString, neverAsked);

    Fixture f({"--reply-delay", "800"});
    QVERIFY(!f.phone.path().isEmpty());
    args.insert(1, "--port");
    args.insert(2, f.phone.path());
    Running command(args << "--direct", f.env());
    QVERIFY2(waitUntil([&] { return reached(command, f, mark); }, 10000), qPrintable(command.err()));
    QElapsedTimer since;
    since.start();
    for (int i = 0; i < interrupts.size(); ++i) {
        if (i > 0)
            QTest::qWait(150);
        command.signal(interrupts[i]);
    }
    QCOMPARE(command.ended(5000), code);
    // One signal: the answer awaited; two: not.
    const qint64 took = since.elapsed();
    QVERIFY2(interrupts.size() > 1 ? took < 600 : took >= 500, qPrintable(QString::number(took)));
    QCOMPARE(lines(command.out().toUtf8()), out);
    if (!neverAsked.isEmpty())
        QVERIFY2(!f.phone.log().contains("rx " + neverAsked), qPrintable(f.phone.log()));
    if (interrupts.size() == 1)  // a late answer of the one given up on may still be on its way
        f.nextCommandWorks();
}

void TestVorsmsSignals::interruptedThroughWatch_data()
{
    QTest::addColumn<QList<int>>("interrupts");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("err");  // after the waiting lines
    QTest::addColumn<int>("code");

    QTest::newRow("SIGINT: the watch stops the send after the first")
        << QList<int>{SIGINT} << QStringList{"111 sent ref=1", "222 not sent: interrupted", "333 not sent: interrupted"}
        << QString() << 130;
    QTest::newRow("SIGTERM: 143") << QList<int>{SIGTERM}
                                  << QStringList{"111 sent ref=1", "222 not sent: interrupted",
                                                 "333 not sent: interrupted"}
                                  << QString() << 143;
    QTest::newRow("a second SIGINT: the client hangs up at once") << QList<int>{SIGINT, SIGINT} << QStringList{}
                                                                  << "vorsms: interrupted before the watch of %1 "
                                                                     "ended the work\n"
                                                                  << 130;
}

// A send handed to a watch, interrupted while its first message awaits its
// result: the watch sends that one only, records it, and goes on serving.
void TestVorsmsSignals::interruptedThroughWatch()
{
    QFETCH(QList<int>, interrupts);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    QFETCH(int, code);

    Fixture f({"--result-delay", "600"});
    QVERIFY(!f.phone.path().isEmpty());
    Running watch({"watch", "--port", f.phone.path(), "--no-history"}, f.env());
    QVERIFY2(waitUntil([&] { return watch.err().contains("vorsms: watching"); }, 10000), qPrintable(watch.err()));
    Running send(f.send({"111", "222", "333"}), f.env());
    QVERIFY2(waitUntil([&] { return send.err().contains("111" + Waiting); }, 10000), qPrintable(send.err()));
    QElapsedTimer since;
    since.start();
    for (int i = 0; i < interrupts.size(); ++i) {
        if (i > 0)
            QTest::qWait(150);
        send.signal(interrupts[i]);
    }
    QCOMPARE(send.ended(5000), code);
    QCOMPARE(lines(send.out().toUtf8()), out);
    QCOMPARE(send.err(), "111" + Waiting + "\n" + err.arg(f.phone.path()));
    if (interrupts.size() > 1)
        QVERIFY2(since.elapsed() < 500, qPrintable(QString::number(since.elapsed())));

    // The watch finishes the message on the line and sends no other.
    QVERIFY(waitUntil([&] { return f.delivered().size() == 1; }, 5000));
    QTest::qWait(300);
    QCOMPARE(f.delivered(), QStringList{"111"});
    QVERIFY(waitUntil([&] { return f.recorded() == QStringList{"111"}; }, 5000));
    QVERIFY2(watch.running(), qPrintable(watch.err()));
    QCOMPARE(f.phone.log().count(" rx AT+CMGS="), 1);

    // And goes on serving another client.
    const VorsmsRun query = RunVorsms({"query", "--port", f.phone.path(), "model"}, {}, f.env());
    QVERIFY2(query.code == 0, qPrintable(query.err));
    QCOMPARE(query.out, QStringList{"SP-100"});
    QVERIFY(QFileInfo::exists(f.dir.filePath("run/vorsend/" + socketName(f.phone.path()))));
    watch.signal(SIGTERM);
    QCOMPARE(watch.ended(5000), 0);
}

QTEST_GUILESS_MAIN(TestVorsmsSignals)
#include "tst_vorsmssignals.moc"
