// vorsms watch --exec: the program run for each message, against the
// simulated phone, with small programs the test writes (shell scripts that
// copy their input and variables to files, sleep, fail or hang): what it
// gets byte for byte, reading that goes on while it runs, the order of the
// runs, a failure and a time-out recorded and tried again at the next start
// (three tries in all), a time-out that ends what the program started too,
// a program that cannot run refused at once, and the end of the watch while
// one runs.
#include "pduhex.h"
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

namespace {

const QString Sender = QStringLiteral("+15551234567");
// Everything a shell would take for its own, and more than Latin.
const QString Tricky = QStringLiteral("It's \"q\" $(touch x) `id` ;|&\nline 2 \\n * \u041F\u0440\u0438\u0432\u0435\u0442 \u2713");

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

// An SMS-DELIVER in UCS-2 from Sender (TS 23.040 9.2.2.1), at most 70 units.
QByteArray deliverPdu(const QString &text)
{
    std::string pdu = "07915155100099F9";  // the centre
    pdu += "040B91" + pduhex::SemiOctetsOf(Sender.mid(1).toStdString());
    pdu += "0008";            // TP-PID, TP-DCS UCS-2
    pdu += "42305041709080";  // 2024-03-05 14:07:09 +02:00
    std::vector<std::uint8_t> ud;
    for (const QChar c : text) {
        ud.push_back(std::uint8_t(c.unicode() >> 8));
        ud.push_back(std::uint8_t(c.unicode() & 0xFF));
    }
    pdu += pduhex::HexOctet(int(ud.size())) + pduhex::HexOf(ud);
    return QByteArray::fromStdString(pdu);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A vorsms watch as a process, its standard error gathered as it comes.
class Watch {
public:
    Watch(const QString &port, const QStringList &env, const QStringList &args)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : env)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        process_.setProcessEnvironment(e);
        process_.start(QStringLiteral(VORSMS_BINARY), QStringList{"watch", "--port", port} + args);
    }
    ~Watch()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    QString err()
    {
        err_ += process_.readAllStandardError();
        return QString::fromUtf8(err_);
    }
    QString out()
    {
        out_ += process_.readAllStandardOutput();
        return QString::fromUtf8(out_);
    }
    bool says(const QString &text, int ms)
    {
        return waitUntil([&] { return err().contains(text) || process_.state() == QProcess::NotRunning; }, ms) &&
               err().contains(text);
    }
    // SIGTERM, and its end within ms: its exit status, -1 when it did not end.
    int stop(int ms = 10000)
    {
        ::kill(pid_t(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(ms) || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        return process_.exitCode();
    }

private:
    QProcess process_;
    QByteArray err_, out_;
};

// The phone with the messages that will arrive, folders of the test's own,
// and the programs it writes there.
class Fixture {
public:
    explicit Fixture(const QStringList &texts, const QStringList &more = {}) : phone(phoneArgs(texts) + more) {}

    QStringList env() const
    {
        return {"XDG_RUNTIME_DIR=" + path("run"), "XDG_DATA_HOME=" + path("data"), "VORSMS_TO=stale"};
    }
    QString history() const { return path("history.sqlite"); }
    QString path(const QString &name) const { return dir.filePath(name); }

    // An executable script; $D in it is the test's folder.
    QString program(const QString &name, const QString &body)
    {
        const QString file = path(name);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(("#!/bin/sh\nD='" + dir.path() + "'\n" + body + "\n").toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return file;
    }

    std::unique_ptr<Watch> watch(const QString &program, const QStringList &more = {})
    {
        return std::make_unique<Watch>(phone.path(), env(),
                                       QStringList{"--history", history(), "--exec", program} + more);
    }

    // `vorsms history --json`: each entry's object.
    QList<QJsonObject> entries() const
    {
        const VorsmsRun r = RunVorsms({"history", "--history", history(), "--json", "--limit", "0"}, {}, env());
        QList<QJsonObject> out;
        for (const QString &line : r.out)
            out << QJsonDocument::fromJson(line.toUtf8()).object();
        return out;
    }

    QTemporaryDir dir;
    SimphoneProcess phone;

private:
    QStringList phoneArgs(const QStringList &texts)
    {
        QDir(dir.path()).mkdir(QStringLiteral("run"));
        QDir(dir.path()).mkdir(QStringLiteral("data"));
        if (texts.isEmpty())
            return {};
        QFile f(dir.filePath(QStringLiteral("arrivals.txt")));
        if (f.open(QIODevice::WriteOnly))
            for (const QString &text : texts)
                f.write(deliverPdu(text) + '\n');
        // The first once the watch has set the phone up.
        return {"--arrivals", f.fileName(), "--first-arrival", "3000", "--arrival-every", "300"};
    }
};

// Copies what it is given to files of the test's folder.
const QString CopyingProgram = QStringLiteral("cat > \"$D/stdin\"\n"
                                              "printf '%s' \"$VORSMS_KIND\" > \"$D/kind\"\n"
                                              "printf '%s' \"${VORSMS_FROM-unset}\" > \"$D/from\"\n"
                                              "printf '%s' \"${VORSMS_TO-unset}\" > \"$D/to\"\n"
                                              "printf '%s' \"$VORSMS_TEXT\" > \"$D/text\"\n"
                                              "printf '%s' \"$VORSMS_TIME\" > \"$D/time\"\n"
                                              "printf '%s' \"$VORSMS_PORT\" > \"$D/port\"\n"
                                              "echo 'said by the program'");

QString handlerOf(const QList<QJsonObject> &entries, const QString &text)
{
    for (const QJsonObject &o : entries)
        if (o.value("text").toString() == text)
            return o.value("handler").toString();
    return QStringLiteral("(no entry)");
}

}  // namespace

class TestVorsmsExec : public QObject {
    Q_OBJECT
private slots:
    void programGetsTheMessageAsItCame();
    void programGetsEachReport();
    void slowProgramDoesNotHoldUpReading();
    void failureIsTriedAgainAtTheNextStart_data();
    void failureIsTriedAgainAtTheNextStart();
    void timeOutEndsWhatTheProgramStarted();
    void withoutHistoryAFailureIsOnlySaid();
    void programThatCannotRunIsRefused_data();
    void programThatCannotRunIsRefused();
    void endOfTheWatchLetsTheProgramFinish();
};

void TestVorsmsExec::programGetsTheMessageAsItCame()
{
    Fixture f({Tricky});
    QVERIFY(!f.phone.path().isEmpty());
    const QString program = f.program("copy", CopyingProgram);
    auto watch = f.watch(program, {"--json"});
    QVERIFY2(waitUntil([&] { return QFile::exists(f.path("port")); }, 15000), qPrintable(watch->err()));
    QVERIFY(waitUntil([&] { return handlerOf(f.entries(), Tricky) == "handled"; }, 5000));

    // Its standard input: the object --json printed, and which kind it is.
    const QByteArray input = fileBytes(f.path("stdin"));
    QVERIFY(input.endsWith('\n'));
    QJsonObject object = QJsonDocument::fromJson(input).object();
    QCOMPARE(object.value("type").toString(), QStringLiteral("message"));
    QCOMPARE(object.value("text").toString(), Tricky);
    object.remove("type");
    const QString printed = watch->out().trimmed();
    QCOMPARE(object, QJsonDocument::fromJson(printed.toUtf8()).object());

    // The variables, byte for byte; a VORSMS_TO of the watch's own is not passed on.
    QCOMPARE(fileBytes(f.path("text")), Tricky.toUtf8());
    QCOMPARE(fileBytes(f.path("kind")), QByteArray("message"));
    QCOMPARE(fileBytes(f.path("from")), Sender.toUtf8());
    QCOMPARE(fileBytes(f.path("to")), QByteArray("unset"));
    QCOMPARE(fileBytes(f.path("time")), object.value("time").toString().toUtf8());
    QCOMPARE(fileBytes(f.path("port")), f.phone.path().toUtf8());
    // Nothing of the text was run, and the program's output is not among the messages.
    QVERIFY(!QFile::exists(f.path("x")) && !QFile::exists(QDir::current().filePath("x")));
    QVERIFY(!watch->out().contains("said by the program"));
    QVERIFY(watch->says("said by the program", 2000));
    QCOMPARE(watch->stop(), 0);
}

// A status report on a message a client sent through the watch.
void TestVorsmsExec::programGetsEachReport()
{
    Fixture f({}, {"--report", "delivered"});
    QVERIFY(!f.phone.path().isEmpty());
    auto watch = f.watch(f.program("copy", CopyingProgram));
    QVERIFY2(watch->says("watching", 15000), qPrintable(watch->err()));
    const VorsmsRun sent = RunVorsms(
        {"send", "--port", f.phone.path(), "--history", f.history(), "--no-signature", "--to", "111", "hi"}, {},
        f.env());
    QCOMPARE(sent.code, 0);
    QVERIFY2(waitUntil([&] { return QFile::exists(f.path("port")); }, 10000), qPrintable(watch->err()));

    const QJsonObject object = QJsonDocument::fromJson(fileBytes(f.path("stdin"))).object();
    QCOMPARE(object.value("type").toString(), QStringLiteral("report"));
    QCOMPARE(object.value("delivered").toBool(), true);
    QCOMPARE(fileBytes(f.path("kind")), QByteArray("report"));
    QCOMPARE(fileBytes(f.path("from")), QByteArray("unset"));
    QCOMPARE(fileBytes(f.path("to")), object.value("recipient").toString().toUtf8());
    QVERIFY(fileBytes(f.path("to")).endsWith("111"));
    QCOMPARE(fileBytes(f.path("text")), object.value("statusText").toString().toUtf8());
    QCOMPARE(fileBytes(f.path("time")), object.value("dischargeTime").toString().toUtf8());
    // The sent message shows what became of its report's program.
    QVERIFY(waitUntil([&] { return handlerOf(f.entries(), "hi") == "handled"; }, 5000));
    const VorsmsRun text = RunVorsms({"history", "--history", f.history()}, {}, f.env());
    QVERIFY2(text.out.value(0).endsWith("; report handled"), qPrintable(text.out.join('\n')));
    QCOMPARE(watch->stop(), 0);
}

void TestVorsmsExec::slowProgramDoesNotHoldUpReading()
{
    const QStringList texts{"one", "two", "three", "four"};
    Fixture f(texts);
    QVERIFY(!f.phone.path().isEmpty());
    const QString program = f.program("slow", "echo \"start $VORSMS_TEXT\" >> \"$D/order\"\n"
                                              "sleep 2\n"
                                              "echo \"end $VORSMS_TEXT\" >> \"$D/order\"");
    auto watch = f.watch(program, {"--json"});
    // All four read and recorded while the first program still runs.
    QVERIFY2(waitUntil([&] { return watch->out().count('\n') == 4; }, 15000), qPrintable(watch->err()));
    const QList<QJsonObject> meanwhile = f.entries();
    QVERIFY(!fileBytes(f.path("order")).contains("end two"));
    QCOMPARE(meanwhile.size(), 4);
    for (const QString &text : texts)
        QCOMPARE(handlerOf(meanwhile, text).isEmpty(), false);

    // One at a time, in the order they came.
    QVERIFY(waitUntil([&] { return fileBytes(f.path("order")).contains("end four"); }, 15000));
    QStringList expected;
    for (const QString &text : texts)
        expected << "start " + text << "end " + text;
    QCOMPARE(QString::fromUtf8(fileBytes(f.path("order"))).split('\n', Qt::SkipEmptyParts), expected);
    QVERIFY(waitUntil([&] { return handlerOf(f.entries(), "four") == "handled"; }, 5000));
    QCOMPARE(watch->stop(), 0);
}

void TestVorsmsExec::failureIsTriedAgainAtTheNextStart_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("recorded");
    QTest::newRow("exit 3") << "exit 3" << QStringList() << "failed: exit 3" << "handler failed: exit 3";
    // It ignores SIGTERM (and so does its sleep): SIGKILL after the grace.
    QTest::newRow("hangs past its time-out") << "trap '' TERM\nsleep 60" << QStringList{"--exec-timeout", "1"}
                                             << "timed out" << "handler timed out";
}

void TestVorsmsExec::failureIsTriedAgainAtTheNextStart()
{
    QFETCH(QString, body);
    QFETCH(QStringList, options);
    QFETCH(QString, said);
    QFETCH(QString, recorded);
    Fixture f({Tricky});
    QVERIFY(!f.phone.path().isEmpty());
    const QString program = f.program("failing", "echo run >> \"$D/runs\"\n" + body);
    const QString about = program + " " + said + " for the message from " + Sender + " of 2024-03-05T14:07:09+02:00";
    const QStringList ends{"; tried again at the next start", "; tried again at the next start",
                           "; given up after 3 tries"};
    for (int start = 1; start <= 3; ++start) {
        auto watch = f.watch(program, options);
        QVERIFY2(watch->says(about + ends[start - 1], 20000), qPrintable(watch->err()));
        QCOMPARE(watch->stop(), 0);
        QCOMPARE(fileBytes(f.path("runs")).count('\n'), start);
        const QString expected = start < 3 ? recorded : recorded + ", given up after 3 tries";
        QCOMPARE(handlerOf(f.entries(), Tricky), expected);
    }
    // A fourth start runs it no more.
    auto watch = f.watch(program, options);
    QVERIFY2(watch->says("watching", 15000), qPrintable(watch->err()));
    QTest::qWait(500);
    QCOMPARE(watch->stop(), 0);
    QCOMPARE(fileBytes(f.path("runs")).count('\n'), 3);
    const VorsmsRun text = RunVorsms({"history", "--history", f.history()}, {}, f.env());
    QVERIFY2(text.out.value(0).endsWith(": " + recorded + ", given up after 3 tries"), qPrintable(text.out.join('\n')));
}

// A program past its time-out that left a child of its own behind (a curl
// in the background): the child is ended with it.
void TestVorsmsExec::timeOutEndsWhatTheProgramStarted()
{
    Fixture f({Tricky});
    QVERIFY(!f.phone.path().isEmpty());
    const QString program = f.program("forks", "(sleep 3; touch \"$D/survived\") &\nwait");
    auto watch = f.watch(program, {"--exec-timeout", "1"});
    QVERIFY2(watch->says(program + " timed out", 15000), qPrintable(watch->err()));
    QTest::qWait(3500);
    QVERIFY(!QFile::exists(f.path("survived")));
    QCOMPARE(watch->stop(), 0);
}

// --no-history: nothing to try again from, and nothing promised. Without a
// history the watch keeps what it read on the phone and would list it again
// at its next start, so the message is taken off the phone in between.
void TestVorsmsExec::withoutHistoryAFailureIsOnlySaid()
{
    Fixture f({Tricky});
    QVERIFY(!f.phone.path().isEmpty());
    const QString program = f.program("failing", "echo run >> \"$D/runs\"\nexit 3");
    const QString line = "vorsms: " + program + " failed: exit 3 for the message from " + Sender +
                         " of 2024-03-05T14:07:09+02:00\n";
    {
        Watch watch(f.phone.path(), f.env(), {"--no-history", "--exec", program});
        QVERIFY2(watch.says(line, 15000), qPrintable(watch.err()));
        QCOMPARE(watch.stop(), 0);
    }
    const VorsmsRun listed = RunVorsms({"list", "--port", f.phone.path(), "--all", "--json"}, {}, f.env());
    QCOMPARE(listed.code, 0);
    QStringList indexes;
    for (const QString &l : listed.out)
        for (const QJsonValue &i : QJsonDocument::fromJson(l.toUtf8()).object().value("indexes").toArray())
            indexes << QString::number(i.toInt());
    QCOMPARE(indexes.size(), 1);
    QCOMPARE(RunVorsms(QStringList{"delete", "--port", f.phone.path()} + indexes, {}, f.env()).code, 0);
    Watch again(f.phone.path(), f.env(), {"--no-history", "--exec", program});
    QVERIFY2(again.says("watching", 15000), qPrintable(again.err()));
    QTest::qWait(500);
    QCOMPARE(again.stop(), 0);
    QCOMPARE(fileBytes(f.path("runs")), QByteArray("run\n"));
}

void TestVorsmsExec::programThatCannotRunIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("why");
    QTest::newRow("no such file") << "missing" << "no such file";
    QTest::newRow("not executable") << "plain" << "not executable";
    QTest::newRow("a folder") << "run" << "not a file";
    QTest::newRow("no such name in PATH") << "vorsms-no-such-program" << "no such program in PATH";
}

void TestVorsmsExec::programThatCannotRunIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, why);
    Fixture f({});
    QVERIFY(!f.phone.path().isEmpty());
    QFile plain(f.path("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\n");
    plain.close();
    const QString given = name.startsWith("vorsms-") ? name : f.path(name);
    const VorsmsRun r = RunVorsms({"watch", "--port", f.phone.path(), "--exec", given}, {}, f.env(), false, 10000);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.err, "vorsms: --exec '" + given + "': " + why + "\n");
    // Refused before the phone was spoken to.
    QVERIFY2(!f.phone.log().contains("AT"), qPrintable(f.phone.log()));
}

// SIGTERM while the program runs: the watch waits for it (within its
// time-out) and records it as handled, rather than cutting it off.
void TestVorsmsExec::endOfTheWatchLetsTheProgramFinish()
{
    Fixture f({Tricky});
    QVERIFY(!f.phone.path().isEmpty());
    const QString program = f.program("mail", "touch \"$D/started\"\nsleep 2\ncat > \"$D/done\"");
    auto watch = f.watch(program);
    QVERIFY2(waitUntil([&] { return QFile::exists(f.path("started")); }, 15000), qPrintable(watch->err()));
    QElapsedTimer ending;
    ending.start();
    QCOMPARE(watch->stop(), 0);
    QVERIFY(ending.elapsed() >= 1000);
    QVERIFY(QFile::exists(f.path("done")));
    QCOMPARE(handlerOf(f.entries(), Tricky), QStringLiteral("handled"));
}

QTEST_GUILESS_MAIN(TestVorsmsExec)
#include "tst_vorsmsexec.moc"
