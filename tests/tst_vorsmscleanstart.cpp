// A vorsms killed (SIGKILL, a power cut) at the worst moment of a send
// leaves the simulated phone either waiting at the "> " prompt for a PDU that
// never comes, or with the late "+CMGS: n" / "OK" of the message it took
// still to say. The next vorsms starts clean: ESC ends the prompt, and what
// the phone says before the echo of the first command is nobody's answer.
// So the next query prints its own answer, the next send its own result,
// and a watch restarted after the kill starts and reads new messages.
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>

namespace {

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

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

// One vorsms process, what it prints gathered as it comes; killed when it goes.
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
    ~Running() { Kill(); }

    QString Out()
    {
        out_ += process_.readAllStandardOutput();
        return QString::fromUtf8(out_);
    }
    QString Err()
    {
        err_ += process_.readAllStandardError();
        return QString::fromUtf8(err_);
    }
    // SIGKILL: nothing of the program runs after it.
    void Kill()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    bool Ended(int ms) { return process_.state() == QProcess::NotRunning || process_.waitForFinished(ms); }
    void Signal(int number) { ::kill(pid_t(process_.processId()), number); }

private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

// The phone, a history and a folder for a watch's socket of the test's own.
struct Fixture {
    explicit Fixture(const QStringList &phoneArgs) : phone(phoneArgs)
    {
        QDir(dir.path()).mkdir(QStringLiteral("run"));
    }
    QStringList env() const
    {
        return {"XDG_RUNTIME_DIR=" + dir.filePath(QStringLiteral("run")),
                "XDG_DATA_HOME=" + dir.filePath(QStringLiteral("data"))};
    }
    QStringList send(const QString &to) const
    {
        return {"send", "--port", phone.path(), "--history", dir.filePath(QStringLiteral("history.sqlite")),
                "--no-signature", "--to", to, "hi"};
    }
    // The recipients of what the phone sent on.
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
};

enum class TNext { Query, Send };

// The moment of the kill: the phone has the AT+CMGS and gives its prompt
// late, or has the whole PDU and gives its result late.
struct TMoment {
    QStringList phone;
    QString mark;  // in the phone's log once that moment has come
};

TMoment beforeThePrompt()
{
    return {{"--prompt-delay", "2500"}, QStringLiteral("rx AT+CMGS=")};
}

TMoment afterTheCtrlZ()
{
    return {{"--result-delay", "2500"}, QStringLiteral("<1A>")};
}

}  // namespace

Q_DECLARE_METATYPE(TNext)

class TestVorsmsCleanStart : public QObject {
    Q_OBJECT
private slots:
    void nextCommandAfterAKilledSend_data();
    void nextCommandAfterAKilledSend();
    void watchRestartedAfterAKill_data();
    void watchRestartedAfterAKill();
};

void TestVorsmsCleanStart::nextCommandAfterAKilledSend_data()
{
    QTest::addColumn<QStringList>("phone");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("taken");  // the phone took the killed send's message
    QTest::addColumn<TNext>("next");

    const TMoment prompt = beforeThePrompt();
    const TMoment result = afterTheCtrlZ();
    QTest::newRow("killed before the prompt, then a query") << prompt.phone << prompt.mark << false << TNext::Query;
    QTest::newRow("killed before the prompt, then a send") << prompt.phone << prompt.mark << false << TNext::Send;
    QTest::newRow("killed after the Ctrl-Z, then a query") << result.phone << result.mark << true << TNext::Query;
    QTest::newRow("killed after the Ctrl-Z, then a send") << result.phone << result.mark << true << TNext::Send;
}

void TestVorsmsCleanStart::nextCommandAfterAKilledSend()
{
    QFETCH(QStringList, phone);
    QFETCH(QString, mark);
    QFETCH(bool, taken);
    QFETCH(TNext, next);

    Fixture f(phone);
    QVERIFY(!f.phone.path().isEmpty());
    {
        Running killed(f.send("111") << "--direct", f.env());
        QVERIFY2(waitUntil([&] { return f.phone.log().contains(mark); }, 10000), qPrintable(killed.Err()));
        killed.Kill();
    }

    if (next == TNext::Query) {
        const VorsmsRun r = RunVorsms({"query", "--port", f.phone.path(), "model", "--direct"}, {}, f.env());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringList{"SP-100"});
        QCOMPARE(r.err, QString());
    } else {
        const VorsmsRun r = RunVorsms(f.send("300") << "--direct", {}, f.env());
        QVERIFY2(r.code == 0, qPrintable(r.err + r.out.join('\n')));
        QCOMPARE(r.out.size(), 1);
        // Its own reference: the killed one's was 1.
        QCOMPARE(r.out[0], taken ? QStringLiteral("300 sent ref=2") : QStringLiteral("300 sent ref=1"));
    }
    const QString log = f.phone.log();
    // At the prompt, ESC cancelled the killed message; after the Ctrl-Z it was sent.
    QCOMPARE(log.contains("SMS cancelled by ESC"), !taken);
    QStringList delivered;
    if (taken)
        delivered << "111";
    if (next == TNext::Send)
        delivered << "300";
    QCOMPARE(f.delivered(), delivered);
}

void TestVorsmsCleanStart::watchRestartedAfterAKill_data()
{
    QTest::addColumn<QStringList>("phone");
    QTest::addColumn<QString>("mark");

    const TMoment prompt = beforeThePrompt();
    const TMoment result = afterTheCtrlZ();
    QTest::newRow("killed before the prompt") << prompt.phone << prompt.mark;
    QTest::newRow("killed after the Ctrl-Z") << result.phone << result.mark;
}

// A watch killed while it sends a client's message, restarted (as a service
// manager does): it says it watches, reads the messages that arrive, and
// serves the next client.
void TestVorsmsCleanStart::watchRestartedAfterAKill()
{
    QFETCH(QStringList, phone);
    QFETCH(QString, mark);

    QTemporaryDir files;
    const QString arrivals = files.filePath(QStringLiteral("arrivals.txt"));
    {
        QFile f(arrivals);
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (int i = 1; i <= 40; ++i)
            f.write(deliverPdu(QStringLiteral("arrival %1").arg(i)) + "\n");
    }
    Fixture f(phone + QStringList{"--arrivals", arrivals, "--arrival-every", "700"});
    QVERIFY(!f.phone.path().isEmpty());
    const QStringList watchArgs{"watch", "--json", "--no-history", "--port", f.phone.path()};
    {
        Running watch(watchArgs, f.env());
        QVERIFY2(waitUntil([&] { return watch.Err().contains("vorsms: watching"); }, 10000), qPrintable(watch.Err()));
        Running client(f.send("111"), f.env());
        QVERIFY2(waitUntil([&] { return f.phone.log().contains(mark); }, 10000), qPrintable(client.Err()));
        watch.Kill();
        QVERIFY(client.Ended(5000));
    }

    Running watch(watchArgs, f.env());
    QVERIFY2(waitUntil([&] { return watch.Err().contains("vorsms: watching"); }, 10000), qPrintable(watch.Err()));
    watch.Out();  // what came before it watched is not looked at
    const int before = int(watch.Out().size());
    // A message that arrives from now on is printed, as a message.
    QVERIFY2(waitUntil([&] { return watch.Out().indexOf('\n', before) >= 0; }, 10000), qPrintable(watch.Err()));
    const QString line = watch.Out().mid(before).section('\n', 0, 0);
    const QString text = QJsonDocument::fromJson(line.toUtf8()).object().value("text").toString();
    QVERIFY2(QRegularExpression("^arrival \\d+$").match(text).hasMatch(), qPrintable(line));

    // And it serves the next client.
    const VorsmsRun query = RunVorsms({"query", "--port", f.phone.path(), "model"}, {}, f.env());
    QVERIFY2(query.code == 0, qPrintable(query.err));
    QCOMPARE(query.out, QStringList{"SP-100"});
    watch.Signal(SIGTERM);
    QVERIFY(watch.Ended(5000));
    QVERIFY2(!watch.Err().contains("no answer"), qPrintable(watch.Err()));
}

QTEST_GUILESS_MAIN(TestVorsmsCleanStart)
#include "tst_vorsmscleanstart.moc"
