// vorsms watch as the one user of its phone: other vorsms commands hand it
// their work over its Unix socket and print what a direct run prints, one
// client's work at a time between the watch's own; what the socket refuses
// (bad lines, another user), a socket file a killed watch left behind, and
// the end of the watch while work runs or waits. Against the simulated phone
// on a pty; every watch has folders of its own (XDG_RUNTIME_DIR for the
// socket, XDG_DATA_HOME for the history), never the user's.
#include "fewerrights.h"
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString Imei = QStringLiteral("353456789012348");
// The phone's own number: a message sent there comes back as a new one.
const QString OwnNumber = QStringLiteral("15550100200");
const QString Time = QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d");
const QString Waiting = QStringLiteral(": waiting for the network\u2026");

const std::string ImeiRequest = R"({"request":"query","item":"imei"})";
const QStringList ImeiAnswers{R"({"out":"353456789012348"})", R"({"status":0})"};

using Clock = std::chrono::steady_clock;

// Polls until done() holds or ms have passed, the event loop running
// meanwhile (the watch's output is read as it comes).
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

bool exists(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isSocket(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The watch's socket for a device: its real path without /dev/, '/' as '_'.
QString socketName(const QString &device)
{
    QString name = QFileInfo(device).canonicalFilePath();
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    return name.replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".sock");
}

// args with the port given after the command's name.
QStringList at(const QString &port, QStringList args)
{
    args.insert(1, QStringLiteral("--port"));
    args.insert(2, port);
    return args;
}

void startVorsms(QProcess &p, const QStringList &args, const QStringList &env)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString &kv : env)
        e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(VORSMS_BINARY), args);
}

QStringList lines(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts);
}

// The same work run directly on a phone of its own, started alike: what a
// client of the watch has to print.
// before: a command run on that phone first (what a watch does at its start).
VorsmsRun runDirect(const QStringList &phoneArgs, const QStringList &args, const QStringList &env,
                    const QStringList &before = {})
{
    SimphoneProcess phone(phoneArgs);
    if (phone.path().isEmpty())
        return {};
    if (!before.isEmpty() && RunVorsms(at(phone.path(), before), {}, env, true).code != 0)
        return {};
    return RunVorsms(at(phone.path(), args), {}, env, true);
}

// Both runs printed the same lines, each to the same stream, and ended alike.
void compareRuns(const VorsmsRun &watched, const VorsmsRun &direct)
{
    QCOMPARE(watched.out, direct.out);
    QCOMPARE(watched.err, direct.err);
    QCOMPARE(watched.code, direct.code);
}

// A client of the watch's socket speaking the line protocol by hand, with
// plain POSIX calls (it also runs in a forked child that gave up root).
class RawClient {
public:
    explicit RawClient(const std::string &path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            hangUp();
    }
    ~RawClient() { hangUp(); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connected() const { return fd_ >= 0; }

    bool send(const std::string &bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    }

    // The next line without its LF; false when none came within ms.
    bool readLine(std::string *line, int ms)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const std::size_t lf = buffer_.find('\n');
            if (lf != std::string::npos) {
                *line = buffer_.substr(0, lf);
                buffer_.erase(0, lf + 1);
                return true;
            }
            if (closed_ || !fill(deadline))
                return false;
        }
    }

    // Up to n lines, as many as came within ms in all.
    QStringList readLines(int n, int ms)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        QStringList got;
        std::string line;
        while (got.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !readLine(&line, int(left)))
                break;
            got << QString::fromStdString(line);
        }
        return got;
    }

    // The watch closed the connection within ms and said nothing more.
    bool closedWithin(int ms)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (!closed_ && fill(deadline)) {
        }
        return closed_ && buffer_.empty();
    }

    // The watch has read everything sent: nothing of it waits in the socket.
    bool takenWithin(int ms)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int queued = 0;
            if (::ioctl(fd_, SIOCOUTQ, &queued) != 0)
                return false;
            if (queued == 0)
                return true;
            if (Clock::now() >= deadline)
                return false;
            ::usleep(2000);
        }
    }

    void hangUp()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    // More bytes, or the end of the connection; false at the deadline.
    bool fill(Clock::time_point deadline)
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p {fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n > 0) {
                buffer_.append(chunk, std::size_t(n));
                return true;
            }
            // The end, or a reset when the watch closed with bytes of ours unread.
            closed_ = true;
            return true;
        }
    }

    int fd_ = -1;
    std::string buffer_;
    bool closed_ = false;
};

// vorsms watch as a process; what it prints gathered as it comes.
class WatchProcess {
public:
    WatchProcess(const QString &port, const QStringList &env, const QStringList &args) : port_(port)
    {
        startVorsms(process_, QStringList{"watch", "--port", port} + args, env);
    }
    ~WatchProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    WatchProcess(const WatchProcess &) = delete;
    WatchProcess &operator=(const WatchProcess &) = delete;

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

    // Its two lines on standard error: where it listens (socket), then that
    // it watches; only after that does it take work.
    bool ready(const QString &socket)
    {
        const QString expected = "vorsms: other vorsms commands hand this watch their work at " + socket +
                                 "\nvorsms: watching " + port_ +
                                 " for new messages and status reports (Ctrl-C ends)\n";
        waitUntil([&] { return err().contains("vorsms: watching") || process_.state() == QProcess::NotRunning; },
                  15000);
        return err() == expected && running();
    }

    bool running() const { return process_.state() == QProcess::Running; }
    qint64 pid() const { return process_.processId(); }
    void signal(int number) { ::kill(pid_t(process_.processId()), number); }
    QProcess &process() { return process_; }

private:
    QString port_;
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

// The watch has ended as SIGTERM ends it: status 0, its socket file gone.
void watchEnded(WatchProcess &watch, const QString &socket)
{
    QVERIFY(watch.process().waitForFinished(5000));
    QCOMPARE(watch.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(watch.process().exitCode() == 0, qPrintable(watch.err()));
    QVERIFY2(!exists(socket), qPrintable(socket));
}

void stopWatch(WatchProcess &watch, const QString &socket)
{
    QVERIFY2(watch.running(), qPrintable(watch.err()));
    watch.signal(SIGTERM);
    watchEnded(watch, socket);
}

// The phone, and a watch on it with folders of its own.
class WatchFixture {
public:
    explicit WatchFixture(const QStringList &phoneArgs, const QStringList &watchArgs = {}) : phone(phoneArgs)
    {
        QDir(dir.path()).mkdir(QStringLiteral("run"));
        QDir(dir.path()).mkdir(QStringLiteral("data"));
        runtime = dir.filePath(QStringLiteral("run"));
        if (phone.path().isEmpty())
            return;
        socket = runtime + "/vorsend/" + socketName(phone.path());
        watch = newWatch(watchArgs);
    }

    std::unique_ptr<WatchProcess> newWatch(const QStringList &args = {}) const
    {
        return std::make_unique<WatchProcess>(phone.path(), env(), args);
    }
    bool ready() { return watch && watch->ready(socket); }
    QString why() { return watch ? watch->err() : QStringLiteral("the phone did not start"); }

    QStringList env() const
    {
        return {"XDG_RUNTIME_DIR=" + runtime, "XDG_DATA_HOME=" + dir.filePath(QStringLiteral("data"))};
    }
    // A vorsms command on the fixture's phone, as a user in the watch's session runs it.
    VorsmsRun vorsms(const QStringList &args) const { return RunVorsms(at(phone.path(), args), {}, env(), true); }
    std::string socketPath() const { return socket.toStdString(); }

    QTemporaryDir dir;
    SimphoneProcess phone;
    QString runtime;
    QString socket;
    std::unique_ptr<WatchProcess> watch;
};

// The sample's messages that are whole in one PDU, rounds times over: each
// arrival prints as a message of its own.
bool writeArrivals(const QString &path, int rounds)
{
    QFile sample(QStringLiteral(INBOX_SAMPLE));
    if (!sample.open(QIODevice::ReadOnly))
        return false;
    QByteArrayList singles;
    QByteArray about;
    for (const QByteArray &raw : sample.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('#'))
            about = line;
        else if (!line.isEmpty() && !line.contains(',') && !about.contains("concatenated"))
            singles << line;
    }
    QFile out(path);
    if (singles.isEmpty() || !out.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < rounds; ++i)
        out.write(singles.join('\n') + '\n');
    return true;
}

// The time of day of a line of the phone's log, in ms.
int logMs(const QString &line)
{
    return QTime::fromString(line.left(12), QStringLiteral("HH:mm:ss.zzz")).msecsSinceStartOfDay();
}

// The history's entries as `vorsms history --json` shows them, without the
// time and port, which differ between two runs.
QList<QJsonObject> historyEntries(const QString &file, const QStringList &env)
{
    const VorsmsRun r = RunVorsms({"history", "--history", file, "--json"}, {}, env);
    QList<QJsonObject> entries;
    for (const QString &line : r.out) {
        QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        o.remove(QStringLiteral("time"));
        o.remove(QStringLiteral("port"));
        entries << o;
    }
    return entries;
}

QSet<int> printedIndexes(const QString &jsonLines)
{
    QSet<int> indexes;
    for (const QString &line : jsonLines.split('\n', Qt::SkipEmptyParts))
        for (const QJsonValue v : QJsonDocument::fromJson(line.toUtf8()).object().value("indexes").toArray())
            indexes << v.toInt();
    return indexes;
}

VorsmsRun withoutTimes(VorsmsRun r)
{
    static const QRegularExpression time(Time);
    for (QString &line : r.out)
        line.replace(time, QStringLiteral("<time>"));
    return r;
}

}  // namespace

class TestVorsmsWatch : public QObject {
    Q_OBJECT
private slots:
    void sendAsDirectWhileMessagesArrive();
    void twoSendersTakeTurns();
    void queryAndListAsDirect_data();
    void queryAndListAsDirect();
    void lateAnswerStaysWithItsCommand_data();
    void lateAnswerStaysWithItsCommand();
    void directIsRefused_data();
    void directIsRefused();
    void killedWatchsSocketIsTakenOver();
    void anotherUserIsTurnedAway();
    void badLinesAreAnswered_data();
    void badLinesAreAnswered();
    void waitDeliveryAsDirect_data();
    void waitDeliveryAsDirect();
    void stoppingTheWatch_data();
    void stoppingTheWatch();
};

// A send to three recipients from another process prints what the send run
// directly prints, records into the history the client named, and the
// messages that arrive meanwhile are still read and printed by the watch.
void TestVorsmsWatch::sendAsDirectWhileMessagesArrive()
{
    QTemporaryDir files;
    const QString arrivals = files.filePath("arrivals.txt");
    QVERIFY(writeArrivals(arrivals, 4));
    // About 0.5 s a recipient; an arrival every 0.4 s from the phone's start on.
    WatchFixture f({"--profile", "handset", "--result-delay", "400", "--arrivals", arrivals, "--arrival-every", "400"},
                   {"--json"});
    QVERIFY2(f.ready(), qPrintable(f.why()));
    const auto send = [](const QString &history) {
        return QStringList{"send", "--no-signature", "--history", history, "--to", "111", "--to", "222",
                           "--to",  "333", "three of them"};
    };
    const QString directHistory = files.filePath("direct.sqlite");
    const QString watchedHistory = files.filePath("watched.sqlite");
    const VorsmsRun direct = runDirect({}, send(directHistory), f.env());
    QCOMPARE(direct.out, (QStringList{"111 sent ref=1", "222 sent ref=2", "333 sent ref=3"}));
    const VorsmsRun watched = f.vorsms(send(watchedHistory));
    compareRuns(watched, direct);
    QCOMPARE(watched.err, "111" + Waiting + "\n222" + Waiting + "\n333" + Waiting + "\n");

    const QList<QJsonObject> recorded = historyEntries(watchedHistory, f.env());
    QCOMPARE(recorded.size(), 3);
    QCOMPARE(recorded, historyEntries(directHistory, f.env()));

    // The messages the phone stored between the send's first submission and
    // its last result.
    const QString log = f.phone.log();
    int firstSubmit = -1;
    int lastResult = -1;
    QList<QPair<int, int>> stored;  // time, index
    static const QRegularExpression arrival("STORED index=(\\d+) \\(arrival \\d+\\)");
    for (const QString &line : log.split('\n')) {
        if (firstSubmit < 0 && line.contains(" rx AT+CMGS="))
            firstSubmit = logMs(line);
        if (line.contains(" SMS from-centre="))
            lastResult = logMs(line);
        const QRegularExpressionMatch m = arrival.match(line);
        if (m.hasMatch())
            stored << qMakePair(logMs(line), m.captured(1).toInt());
    }
    QSet<int> during;
    for (const auto &s : stored)
        if (s.first > firstSubmit && s.first < lastResult)
            during << s.second;
    QVERIFY2(!during.isEmpty(), qPrintable(log));
    QVERIFY2(waitUntil([&] { return printedIndexes(f.watch->out()).contains(during); }, 10000),
             qPrintable(f.watch->out() + f.watch->err()));
    stopWatch(*f.watch, f.socket);
}

// Two senders at once: each gets its own lines; the phone sees one send
// after the other, each PDU right after its own prompt.
void TestVorsmsWatch::twoSendersTakeTurns()
{
    WatchFixture f({"--profile", "handset", "--result-delay", "300"});
    QVERIFY2(f.ready(), qPrintable(f.why()));
    const QString port = f.phone.path();
    QProcess a;
    QProcess b;
    startVorsms(a, at(port, {"send", "--no-history", "--to", "111", "--to", "112", "from a"}), f.env());
    startVorsms(b, at(port, {"send", "--no-history", "--to", "221", "--to", "222", "from b"}), f.env());
    QVERIFY(a.waitForFinished(30000));
    QVERIFY(b.waitForFinished(30000));
    const QStringList aOut = lines(a.readAllStandardOutput());
    const QStringList bOut = lines(b.readAllStandardOutput());
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(a.readAllStandardError()), "111" + Waiting + "\n112" + Waiting + "\n");
    QCOMPARE(QString::fromUtf8(b.readAllStandardError()), "221" + Waiting + "\n222" + Waiting + "\n");

    // Each client's two messages went out one after the other: references n, n+1.
    static const QRegularExpression sent("^(\\d+) sent ref=(\\d+)$");
    QList<int> refs;
    QStringList numbers;
    for (const QString &line : aOut + bOut) {
        const QRegularExpressionMatch m = sent.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        numbers << m.captured(1);
        refs << m.captured(2).toInt();
    }
    QCOMPARE(numbers, (QStringList{"111", "112", "221", "222"}));
    QCOMPARE(refs[1], refs[0] + 1);
    QCOMPARE(refs[3], refs[2] + 1);
    QCOMPARE(QSet<int>({refs[0], refs[2]}), QSet<int>({1, 3}));

    const QString log = f.phone.log();
    static const QRegularExpression to(" SMS from-centre=\\S+ to=(\\d+) ");
    QStringList order;
    for (auto it = to.globalMatch(log); it.hasNext();)
        order << it.next().captured(1);
    QVERIFY2(order == (QStringList{"111", "112", "221", "222"}) || order == (QStringList{"221", "222", "111", "112"}),
             qPrintable(order.join(',')));
    // What the phone read, in order: each command line and then its PDU alone.
    static const QRegularExpression rx("^\\S+ rx (.*)$", QRegularExpression::MultilineOption);
    QString received;
    for (auto it = rx.globalMatch(log); it.hasNext();)
        received += it.next().captured(1);
    QCOMPARE(received.count(QStringLiteral("AT+CMGS=")), 4);
    QCOMPARE(received.count(QRegularExpression("AT\\+CMGS=\\d+<CR>[0-9A-F]+<1A>")), 4);
    QVERIFY2(!log.contains("EARLY INPUT"), qPrintable(log));
    stopWatch(*f.watch, f.socket);
}

void TestVorsmsWatch::queryAndListAsDirect_data()
{
    QTest::addColumn<QStringList>("args");  // the command and its options; the port goes in after the name

    QTest::newRow("query operator") << QStringList{"query", "operator"};
    QTest::newRow("list") << QStringList{"list", "--no-history"};
    QTest::newRow("list --unread --json") << QStringList{"list", "--no-history", "--unread", "--json"};
    QTest::newRow("list --memory ME, refused by the phone") << QStringList{"list", "--no-history", "--memory", "ME"};
    QTest::newRow("list --memory SR, another memory read")
        << QStringList{"list", "--no-history", "--memory", "SR"};
    QTest::newRow("delete, one index the phone lacks") << QStringList{"delete", "2", "77", "3"};
}

// The lines and status of a query, a list or a delete through the watch are
// the direct run's; afterwards the watch still reads a new message where it is
// (a list of another memory selects the one before again). The watch keeps
// what it listed at its start, which the phone then marks read: the direct
// run's phone is listed first too.
void TestVorsmsWatch::queryAndListAsDirect()
{
    QFETCH(QStringList, args);
    const QStringList phone{"--inbox", INBOX_SAMPLE};
    WatchFixture f(phone, {"--keep"});
    QVERIFY2(f.ready(), qPrintable(f.why()));
    const VorsmsRun direct = runDirect(phone, args, f.env(), {"list", "--no-history"});
    QVERIFY2(direct.code >= 0, qPrintable(direct.err));
    compareRuns(f.vorsms(args), direct);
    if (QTest::currentTestFailed())
        return;

    const QString text = QStringLiteral("back after ") + QTest::currentDataTag();
    const VorsmsRun back = f.vorsms({"send", "--no-history", "--no-signature", "--to", OwnNumber, text});
    QCOMPARE(back.code, 0);
    QVERIFY2(waitUntil([&] { return f.watch->out().contains("text: " + text + "\n"); }, 10000),
             qPrintable(f.watch->out() + f.watch->err() + f.phone.log()));
    // Nothing went wrong on the watch's side meanwhile: only its two lines.
    QCOMPARE(f.watch->err().count('\n'), 2);
    stopWatch(*f.watch, f.socket);
}

void TestVorsmsWatch::lateAnswerStaysWithItsCommand_data()
{
    QTest::addColumn<QStringList>("phone");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("underway");  // in the phone's log once the work's command is on the line

    QTest::newRow("a query answered after its --wait")
        << QStringList{"--reply-delay", "1200"} << QStringList{"query", "--wait", "1", "operator"}
        << "rx AT+COPS?";
    QTest::newRow("a send whose result comes after its --wait")
        << QStringList{"--result-delay", "1500"}
        << QStringList{"send", "--no-history", "--no-signature", "--wait", "1", "--to", "111", "hi"} << "<1A>";
}

// Work whose answer came too late fails as it does directly; the work
// queued behind it gets the answer to its own command, not the late one.
void TestVorsmsWatch::lateAnswerStaysWithItsCommand()
{
    QFETCH(QStringList, phone);
    QFETCH(QStringList, args);
    QFETCH(QString, underway);
    WatchFixture f(phone);
    QVERIFY2(f.ready(), qPrintable(f.why()));
    const VorsmsRun direct = runDirect(phone, args, f.env());
    QCOMPARE(direct.code, 1);

    QProcess client;
    startVorsms(client, at(f.phone.path(), args), f.env());
    QVERIFY2(waitUntil([&] { return f.phone.log().contains(underway); }, 10000), qPrintable(f.phone.log()));
    RawClient next(f.socketPath());
    QVERIFY(next.connected());
    QVERIFY(next.send(ImeiRequest + "\n"));
    QVERIFY(next.takenWithin(2000));
    QVERIFY(client.waitForFinished(10000));
    VorsmsRun watched;
    watched.code = client.exitCode();
    watched.out = lines(client.readAllStandardOutput());
    watched.err = QString::fromUtf8(client.readAllStandardError());
    compareRuns(watched, direct);

    const QStringList answers = next.readLines(2, 10000);
    QCOMPARE(answers, ImeiAnswers);
    stopWatch(*f.watch, f.socket);
}

void TestVorsmsWatch::directIsRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("command");  // never reaches the phone

    QTest::newRow("send --direct") << QStringList{"send", "--direct", "--no-history", "--to", "111", "hi"}
                                   << "AT+CMGS";
    QTest::newRow("query --direct") << QStringList{"query", "--direct", "imei"} << "AT+CGSN";
    QTest::newRow("list --direct") << QStringList{"list", "--direct", "--no-history"} << "AT+CMGL";
    QTest::newRow("delete --direct") << QStringList{"delete", "--direct", "2"} << "AT+CMGD";
}

// --direct opens the port itself: the watch holds it, so it is refused (the
// watch's own listing at its start is the only AT+CMGL).
void TestVorsmsWatch::directIsRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, command);
    WatchFixture f({});
    QVERIFY2(f.ready(), qPrintable(f.why()));
    QVERIFY(waitUntil([&] { return f.phone.log().contains("AT+CMGL=4 =>"); }, 10000));
    // What the phone received (its echo may be logged later).
    const int before = int(f.phone.log().count("rx " + command));
    const VorsmsRun r = f.vorsms(args);
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(QStringLiteral("It is held by process %1 (vorsms)").arg(f.watch->pid())),
             qPrintable(r.err));
    QCOMPARE(int(f.phone.log().count("rx " + command)), before);
    stopWatch(*f.watch, f.socket);
}

// SIGKILL leaves the socket file; nobody answers there, so a command runs on
// its own, and the next watch on the port takes the file over.
void TestVorsmsWatch::killedWatchsSocketIsTakenOver()
{
    WatchFixture f({});
    QVERIFY2(f.ready(), qPrintable(f.why()));
    f.watch->signal(SIGKILL);
    QVERIFY(f.watch->process().waitForFinished(5000));
    QVERIFY(isSocket(f.socket));
    VorsmsRun r = f.vorsms({"query", "imei"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringList{Imei});

    const std::unique_ptr<WatchProcess> second = f.newWatch();
    QVERIFY2(second->ready(f.socket), qPrintable(second->err()));
    // Through the watch: the port is its, a run of its own would be refused.
    r = f.vorsms({"query", "imei"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringList{Imei});
    r = f.vorsms({"query", "--direct", "imei"});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QStringLiteral("held by process %1 (vorsms)").arg(second->pid())), qPrintable(r.err));

    // A watch ends by removing its own socket file only: one put in its
    // place meanwhile (another watch's) stays.
    const QByteArray name = QFile::encodeName(f.socket);
    QVERIFY(::unlink(name.constData()) == 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()) + 1);
    const int other = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(::bind(other, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(other, 1) == 0);
    second->signal(SIGTERM);
    QVERIFY(second->process().waitForFinished(5000));
    QCOMPARE(second->process().exitCode(), 0);
    QVERIFY(isSocket(f.socket));
    ::close(other);
}

// Even with the folder and the socket opened to everyone, a peer of another
// user is answered that it is not served, and the connection is closed.
void TestVorsmsWatch::anotherUserIsTurnedAway()
{
    if (::geteuid() != 0)
        QSKIP("connecting as another user needs root");
    WatchFixture f({});
    QVERIFY2(f.ready(), qPrintable(f.why()));
    for (const QString &folder : {f.dir.path(), f.runtime, f.runtime + "/vorsend"})
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0711) == 0);
    QVERIFY(::chmod(QFile::encodeName(f.socket).constData(), 0666) == 0);
    const std::string path = f.socketPath();
    const std::optional<ChildReport> report = RunWithFewerRights(FewerRights::Nobody, [path] {
        RawClient c(path);
        if (!c.connected())
            return std::string("no connection: ") + std::strerror(errno);
        c.send(ImeiRequest + "\n");  // the watch may have closed already
        std::string line;
        if (!c.readLine(&line, 5000))
            return std::string("no answer");
        return line + (c.closedWithin(5000) ? "\n(closed)" : "\n(open)");
    });
    if (!report)
        QSKIP("cannot become nobody here");
    QVERIFY(report->exitedCleanly);
    QCOMPARE(QString::fromStdString(report->text),
             QStringLiteral(R"({"error":"this watch serves only user %1 and root","status":2})"
                            "\n(closed)")
                 .arg(::geteuid()));
    // Its own user's work goes on; the other user's never reached the phone.
    const VorsmsRun r = f.vorsms({"query", "imei"});
    QCOMPARE(r.out, QStringList{Imei});
    QCOMPARE(f.phone.log().count("rx AT+CGSN"), 1);
    stopWatch(*f.watch, f.socket);
}

void TestVorsmsWatch::badLinesAreAnswered_data()
{
    QTest::addColumn<QByteArrayList>("writes");  // each sent once the watch has read the one before
    QTest::addColumn<bool>("hangUp");            // the client hangs up after them
    QTest::addColumn<QStringList>("answers");    // patterns, in order
    QTest::addColumn<bool>("closed");            // the watch closes the connection after them
    QTest::addColumn<int>("notBeforeMs");        // from the connection on

    const auto error = [](const QString &why) {
        return QRegularExpression::escape(R"({"error":")" + why + R"(","status":2})");
    };
    const QByteArray imei = QByteArray::fromStdString(ImeiRequest);
    QStringList imeiAnswers;
    for (const QString &a : ImeiAnswers)
        imeiAnswers << QRegularExpression::escape(a);
    const QString tooLong = error("the request line is longer than 65536 bytes");

    QTest::newRow("not JSON") << QByteArrayList{"hello\n"} << false
                              << QStringList{R"(\{"error":"not a JSON object: [^"]+","status":2\})"} << false << 0;
    QTest::newRow("an unknown request")
        << QByteArrayList{R"({"request":"reboot"})" "\n"} << false
        << QStringList{R"(\{"error":"unknown request 'reboot': give [^"]+","status":2\})"} << false << 0;
    QTest::newRow("an unknown field")
        << QByteArrayList{R"({"request":"query","item":"imei","force":true})" "\n"} << false
        << QStringList{error("unknown field 'force' in a query request")} << false << 0;
    QTest::newRow("a field of the wrong type") << QByteArrayList{R"({"request":"query","item":7})" "\n"} << false
                                               << QStringList{error("field 'item' must be a string")} << false << 0;
    QTest::newRow("an item the query does not know")
        << QByteArrayList{R"({"request":"query","item":"weather"})" "\n"} << false
        << QStringList{QRegularExpression::escape(R"({"err":"vorsms: no such item 'weather': ask for one of )"
                                                  R"(maker|model|imei|battery|operator|clock|centre"})"),
                       QRegularExpression::escape(R"({"status":2})")}
        << false << 0;
    // A NUL the client sent is named, escaped, with all that follows it.
    QTest::newRow("an item with a NUL, named whole")
        << QByteArrayList{R"({"request":"query","item":"wea\u0000ther"})" "\n"} << false
        << QStringList{QRegularExpression::escape(R"({"err":"vorsms: no such item 'wea\\x00ther': ask for one of )"
                                                  R"(maker|model|imei|battery|operator|clock|centre"})"),
                       QRegularExpression::escape(R"({"status":2})")}
        << false << 0;
    QTest::newRow("a number with a NUL, named whole")
        << QByteArrayList{R"({"request":"send","to":["33\u00003"],"text":"hi"})" "\n"} << false
        << QStringList{QRegularExpression::escape(R"({"err":"vorsms: --to \"33\\x003\" must be digits, or \"+\" )") +
                           ".*" + QRegularExpression::escape(R"(at most 15 digits; nothing was sent"})"),
                       QRegularExpression::escape(R"({"status":2})")}
        << false << 0;
    QTest::newRow("a field's name with a NUL")
        << QByteArrayList{R"({"request":"query","item":"imei","a\u0000b":1})" "\n"} << false
        << QStringList{error(R"(unknown field 'a\\x00b' in a query request)")} << false << 0;
    QTest::newRow("two requests in one write, answered in turn")
        << QByteArrayList{imei + "\n" + R"({"request":"query","item":"maker"})" "\n"} << false
        << (imeiAnswers + QStringList{QRegularExpression::escape(R"({"out":"Simphone Devices"})"),
                                      QRegularExpression::escape(R"({"status":0})")})
        << false << 0;
    QTest::newRow("a line ended by CR LF") << QByteArrayList{imei + "\r\n"} << false << imeiAnswers << false << 0;
    QTest::newRow("a request padded to 65536 bytes, its line end after them")
        << QByteArrayList{imei.leftJustified(65536, ' '), "\n"} << false << imeiAnswers << false << 0;
    QTest::newRow("65537 bytes and no line end")
        << QByteArrayList{QByteArray(65537, 'x')} << false << QStringList{tooLong} << true << 0;
    QTest::newRow("65537 bytes, the last one and the line end apart")
        << QByteArrayList{QByteArray(65536, 'x'), "x\n"} << false << QStringList{tooLong} << true << 0;
    QTest::newRow("half a line, then the client hangs up")
        << QByteArrayList{R"({"request":"qu)"} << true << QStringList{} << false << 0;
    QTest::newRow("a line never finished")
        << QByteArrayList{R"({"request":"query")"} << false
        << QStringList{error("no whole request line within 10 s")} << true << 9500;
}

// Each bad line gets its answer, and the connection stays open for the next
// line or is closed as the row says; the watch goes on serving either way.
void TestVorsmsWatch::badLinesAreAnswered()
{
    QFETCH(QByteArrayList, writes);
    QFETCH(bool, hangUp);
    QFETCH(QStringList, answers);
    QFETCH(bool, closed);
    QFETCH(int, notBeforeMs);
    WatchFixture f({});
    QVERIFY2(f.ready(), qPrintable(f.why()));
    {
        QElapsedTimer since;
        since.start();
        RawClient c(f.socketPath());
        QVERIFY(c.connected());
        for (const QByteArray &bytes : writes) {
            QVERIFY(c.send(bytes.toStdString()));
            QVERIFY(c.takenWithin(5000));
        }
        if (hangUp)
            c.hangUp();
        const QStringList got = c.readLines(int(answers.size()), notBeforeMs + 5000);
        QVERIFY2(since.elapsed() >= notBeforeMs, qPrintable(QString::number(since.elapsed())));
        bool expected = got.size() == answers.size();
        for (int i = 0; expected && i < answers.size(); ++i)
            expected = QRegularExpression("^" + answers[i] + "$").match(got[i]).hasMatch();
        QVERIFY2(expected, qPrintable(got.join('\n')));
        if (closed) {
            QVERIFY(c.closedWithin(2000));
        } else if (!hangUp) {
            QVERIFY(c.send(ImeiRequest + "\n"));
            QCOMPARE(c.readLines(2, 5000), ImeiAnswers);
        }
    }
    const VorsmsRun r = f.vorsms({"query", "imei"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringList{Imei});
    stopWatch(*f.watch, f.socket);
}

void TestVorsmsWatch::waitDeliveryAsDirect_data()
{
    QTest::addColumn<QStringList>("phone");
    QTest::addColumn<int>("wait");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("reports");  // the report lines the watch prints itself

    QTest::newRow("both delivered") << QStringList{"--report", "delivered"} << 10 << 0 << 2;
    QTest::newRow("one refused by the network")
        << QStringList{"--report", "delivered", "--report", "failed=0x41"} << 10 << 1 << 2;
    QTest::newRow("no report within the wait") << QStringList{"--report", "none"} << 1 << 1 << 0;
}

// send --wait-delivery through the watch: its status reports come through
// the watch's routing, and the client prints what a direct send prints.
void TestVorsmsWatch::waitDeliveryAsDirect()
{
    QFETCH(QStringList, phone);
    QFETCH(int, wait);
    QFETCH(int, code);
    QFETCH(int, reports);
    WatchFixture f(phone);
    QVERIFY2(f.ready(), qPrintable(f.why()));
    const QStringList args{"send", "--no-history", "--no-signature", "--to", "111", "--to", "222",
                           "--wait-delivery", QString::number(wait), "hi"};
    const VorsmsRun direct = runDirect(phone, args, f.env());
    QCOMPARE(direct.code, code);
    QCOMPARE(direct.out.size(), 4);
    compareRuns(withoutTimes(f.vorsms(args)), withoutTimes(direct));

    static const QRegularExpression reportLine("^(111|222) (delivered " + Time + "|not delivered: .*)$",
                                               QRegularExpression::MultilineOption);
    QVERIFY2(waitUntil([&] { return int(f.watch->out().count(reportLine)) == reports; }, 5000),
             qPrintable(f.watch->out()));
    stopWatch(*f.watch, f.socket);
}

void TestVorsmsWatch::stoppingTheWatch_data()
{
    QTest::addColumn<QStringList>("phone");
    QTest::addColumn<QString>("underway");  // in the client's output once the send has come that far
    QTest::addColumn<QStringList>("out");   // the client's lines before the end
    QTest::addColumn<bool>("queued");       // another request waits behind the send

    QTest::newRow("a send waiting for its status reports")
        << QStringList{"--report", "none"} << "111 sent ref=1" << QStringList{"111 sent ref=1"} << false;
    QTest::newRow("a send under way, a query queued behind it")
        << QStringList{"--result-delay", "5000"} << "111" + Waiting << QStringList{} << true;
}

// SIGTERM: the work under way is told it was cut short, the work queued that
// it never began, and the watch ends as always.
void TestVorsmsWatch::stoppingTheWatch()
{
    QFETCH(QStringList, phone);
    QFETCH(QString, underway);
    QFETCH(QStringList, out);
    QFETCH(bool, queued);
    WatchFixture f(phone);
    QVERIFY2(f.ready(), qPrintable(f.why()));
    QProcess client;
    startVorsms(client,
                at(f.phone.path(), {"send", "--no-history", "--no-signature", "--to", "111", "--wait-delivery", "30",
                                    "hi"}),
                f.env());
    QByteArray said;
    QByteArray complained;
    QVERIFY2(waitUntil(
                 [&] {
                     said += client.readAllStandardOutput();
                     complained += client.readAllStandardError();
                     return QString::fromUtf8(said + complained).contains(underway);
                 },
                 10000),
             qPrintable(said + complained));
    std::unique_ptr<RawClient> next;
    if (queued) {
        next = std::make_unique<RawClient>(f.socketPath());
        QVERIFY(next->connected());
        QVERIFY(next->send(ImeiRequest + "\n"));
        QVERIFY(next->takenWithin(2000));
    }
    f.watch->signal(SIGTERM);
    QVERIFY(client.waitForFinished(5000));
    said += client.readAllStandardOutput();
    complained += client.readAllStandardError();
    QCOMPARE(client.exitCode(), 1);
    QCOMPARE(lines(said), out);
    QCOMPARE(QString::fromUtf8(complained),
             "111" + Waiting + "\nvorsms: the watch was stopped before the work ended\n");
    if (queued) {
        QCOMPARE(next->readLines(1, 5000),
                 QStringList{R"({"error":"the watch was stopped before the work began; nothing was sent",)"
                             R"("status":2})"});
        QVERIFY(next->closedWithin(2000));
        QVERIFY(!f.phone.log().contains("AT+CGSN"));
    }
    watchEnded(*f.watch, f.socket);
}

QTEST_GUILESS_MAIN(TestVorsmsWatch)
#include "tst_vorsmswatch.moc"
