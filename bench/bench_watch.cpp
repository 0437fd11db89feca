// One vorsms watch over a long run against the simulated phone: N messages
// arriving fast (a third of them in two parts, a status report after every
// tenth arrival), the watch's own CPU per message, its resident memory once
// it watches, at the middle and at the end, and the time from each +CMTI (the
// phone's log) to the printed line, recorded in the history in the same step
// (the watch's standard output as it comes); with --exec-probe also to the
// start of the program --exec runs for the message. Then the read lag with
// clients sending through the watch while a message arrives every 200 ms.
//
// Usage: bench_watch [--messages N] [--every MS] [--clients N] [--lag-messages N]
//                    [--exec-probe] [--watch-arg ARG]... [--only long|lag] [--folder DIR]
// --watch-arg: one more argument for the watch (repeatable), e.g. --keep.
// --folder: where the history (synced at every event) and the phone's log
// go; default the temporary folder. /dev/shm leaves the disk's syncs out.
// --exec-probe: the watch runs this program for each message (--exec), which
// notes when it started; needs a vorsms with --exec.
#include "deliverpdu.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const char *const ProbeVariable = "BENCH_WATCH_PROBE";
// Where the phone's log and the watch's history go (--folder).
QString folder = QDir::tempPath();

qint64 msOfDay() { return QTime::currentTime().msecsSinceStartOfDay(); }

// The event loop runs until done() or ms have passed; false at the end of ms.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Run as the watch's --exec program: when it started, and for which message.
int probe(const char *file)
{
    const qint64 started = msOfDay();
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    const QJsonObject o = QJsonDocument::fromJson(in.readAll()).object();
    QFile out(QString::fromLocal8Bit(file));
    if (!out.open(QIODevice::Append))
        return 1;
    const QByteArray indexes = QJsonDocument(o.value("indexes").toArray()).toJson(QJsonDocument::Compact);
    out.write(QByteArray::number(started) + ' ' + indexes + '\n');
    return 0;
}

// UCS-2 text, in two parts (concatenation header, 8-bit reference) or one.
QByteArray deliver(int i, int part, int parts, const QString &text)
{
    DeliverFields f;
    f.centre = "+15550000000";
    f.sender = "+1555010" + QByteArray::number(1000 + i % 500);
    f.codingScheme = 0x08;
    f.timestamp = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::OffsetFromUTC, 3600).addSecs(i);
    QByteArray ud;
    if (parts > 1) {
        f.userDataHeader = true;
        ud = QByteArray::fromHex("050003") + char(i % 256) + char(parts) + char(part);
    }
    for (const QChar c : text)
        ud += char(c.unicode() >> 8), ud += char(c.unicode() & 0xFF);
    f.userData = ud;
    f.userDataLength = int(ud.size());
    return deliverPduHex(f);
}

// n messages, every third in two parts; returns the PDUs written.
int writeArrivals(const QString &path, int n)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return 0;
    int pdus = 0;
    for (int i = 0; i < n; ++i) {
        const QString text = QStringLiteral("Message %1 of the long run: Grüße, привет.").arg(i);
        if (i % 3 == 2) {
            out.write(deliver(i, 1, 2, text + QStringLiteral(" First part.")) + '\n');
            out.write(deliver(i, 2, 2, QStringLiteral(" Second part of %1.").arg(i)) + '\n');
            pdus += 2;
        } else {
            out.write(deliver(i, 1, 1, text) + '\n');
            ++pdus;
        }
    }
    return pdus;
}

struct TUsage {
    double cpuMs = 0;
    double rssMiB = 0;
};

TUsage usageOf(qint64 pid)
{
    TUsage u;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray s = stat.readAll();
        const QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 13)
            u.cpuMs = (f[11].toDouble() + f[12].toDouble()) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                u.rssMiB = line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return u;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// A phone and a watch on it, in folders of their own.
class TRun {
public:
    TRun(const QStringList &phoneArgs, const QStringList &watchArgs, bool execProbe)
    {
        QDir(dir_.path()).mkpath("run");
        QDir(dir_.path()).mkpath("data");
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("XDG_RUNTIME_DIR", dir_.filePath("run"));
        env_.insert("XDG_DATA_HOME", dir_.filePath("data"));
        phone_.start(QStringLiteral(SIMPHONE_BINARY),
                     phoneArgs + QStringList{"--count-reads", "--no-chunk", "--log", logPath()});
        waitUntil([&] { return phone_.canReadLine() || phone_.state() == QProcess::NotRunning; }, 5000);
        const QString first = QString::fromUtf8(phone_.readLine()).trimmed();
        port_ = first.mid(int(qstrlen("simphone: serving ")));
        QStringList args{"watch", "--port", port_, "--json"};
        if (execProbe) {
            env_.insert(ProbeVariable, probePath());
            args << "--exec" << QCoreApplication::applicationFilePath();
        }
        watch_.setProcessEnvironment(env_);
        QObject::connect(&watch_, &QProcess::readyReadStandardOutput, [this] {
            while (watch_.canReadLine()) {
                const qint64 at = msOfDay();
                const QJsonObject o = QJsonDocument::fromJson(watch_.readLine()).object();
                if (o.contains("indexes"))
                    printed_.push_back({at, o.value("indexes").toArray()});
                else
                    ++reports_;
            }
        });
        watch_.start(QStringLiteral(VORSMS_BINARY), args + watchArgs);
        watch_.waitForStarted();
    }
    ~TRun()
    {
        for (auto &c : clients_)
            c->kill(), c->waitForFinished(2000);
        watch_.kill();
        watch_.waitForFinished(3000);
        phone_.kill();
        phone_.waitForFinished(3000);
    }

    bool Ready()
    {
        waitUntil([&] { return err().contains("vorsms: watching") || watch_.state() != QProcess::Running; }, 20000);
        return watch_.state() == QProcess::Running && err().contains("vorsms: watching");
    }
    QString err()
    {
        err_ += watch_.readAllStandardError();
        return QString::fromUtf8(err_);
    }
    qint64 Pid() const { return watch_.processId(); }
    int Printed() const { return int(printed_.size()); }
    int Reports() const { return reports_; }

    // A client sending one message through the watch, again each time it ends.
    void KeepSending(int k, const bool &going)
    {
        clients_.push_back(std::make_unique<QProcess>());
        QProcess *c = clients_.back().get();
        c->setProcessEnvironment(env_);
        const QStringList args{"send", "--port", port_, "--no-history", "--no-signature", "--to", "111",
                               QStringLiteral("client %1").arg(k)};
        QObject::connect(c, &QProcess::finished, [this, c, args, &going](int code) {
            if (code == 0)
                ++sent_;
            if (going)
                QTimer::singleShot(code == 0 ? 0 : 100, c, [c, args] { c->start(QStringLiteral(VORSMS_BINARY), args); });
        });
        c->start(QStringLiteral(VORSMS_BINARY), args);
    }
    int Sent() const { return sent_; }

    // SIGTERM to the watch, then to the phone (which then says what was
    // never read); the count of UNREAD lines.
    int Stop()
    {
        ::kill(pid_t(watch_.processId()), SIGTERM);
        watch_.waitForFinished(20000);
        for (auto &c : clients_)
            c->waitForFinished(5000);
        ::kill(pid_t(phone_.processId()), SIGTERM);
        phone_.waitForFinished(5000);
        return int(logged(QRegularExpression("UNREAD ")).size());
    }

    // From each printed message's last +CMTI to its line (or to its program's start), ms.
    std::vector<double> Lags(bool toProbe) const
    {
        QMap<int, std::vector<qint64>> notices;  // index: times, oldest first
        static const QRegularExpression cmti("UNSOLICITED \\+CMTI: \"\\w+\",(\\d+)$");
        for (const QString &line : logged(cmti))
            notices[cmti.match(line).captured(1).toInt()].push_back(logMs(line));
        QMap<int, std::size_t> used;
        std::vector<std::pair<qint64, QJsonArray>> seen = printed_;
        if (toProbe) {
            seen.clear();
            QFile f(probePath());
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray &line : f.readAll().split('\n'))
                    if (!line.isEmpty())
                        seen.push_back({line.split(' ').front().toLongLong(),
                                        QJsonDocument::fromJson(line.mid(line.indexOf(' ') + 1)).array()});
        }
        std::vector<double> lags;
        for (const auto &[at, indexes] : seen) {
            qint64 last = -1;
            for (const QJsonValue v : indexes) {
                const std::vector<qint64> &times = notices[v.toInt()];
                std::size_t &n = used[v.toInt()];
                if (n < times.size())
                    last = std::max(last, times[n++]);
            }
            if (last >= 0)
                lags.push_back(double(at - last));
        }
        return lags;
    }

private:
    QString logPath() const { return dir_.filePath("phone.log"); }
    QString probePath() const { return dir_.filePath("probe.txt"); }
    static qint64 logMs(const QString &line)
    {
        return QTime::fromString(line.left(12), "HH:mm:ss.zzz").msecsSinceStartOfDay();
    }
    QStringList logged(const QRegularExpression &re) const
    {
        QFile f(logPath());
        QStringList found;
        if (f.open(QIODevice::ReadOnly))
            for (const QString &line : QString::fromUtf8(f.readAll()).split('\n'))
                if (re.match(line).hasMatch())
                    found << line;
        return found;
    }

    QTemporaryDir dir_{folder + "/bench_watch-XXXXXX"};
    QProcessEnvironment env_;
    QProcess phone_, watch_;
    QString port_;
    QByteArray err_;
    std::vector<std::pair<qint64, QJsonArray>> printed_;
    int reports_ = 0;
    std::vector<std::unique_ptr<QProcess>> clients_;
    int sent_ = 0;
};

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int longRun(int messages, int every, const QStringList &watchArgs, bool execProbe)
{
    QTemporaryDir files;
    const QString arrivals = files.filePath("arrivals.txt");
    const int pdus = writeArrivals(arrivals, messages);
    TRun run({"--profile", "instant", "--memory-size", QString::number(std::min(20000, pdus + 10)), "--arrivals",
              arrivals, "--first-arrival", "4000", "--arrival-every", QString::number(every), "--arrival-reports",
              "10"},
             watchArgs, execProbe);
    if (!run.Ready()) {
        say("the watch did not start: " + run.err());
        return 1;
    }
    const TUsage start = usageOf(run.Pid());
    QElapsedTimer wall;
    wall.start();
    const int limitMs = 60000 + messages * every * 3;
    waitUntil([&] { return run.Printed() >= messages / 2; }, limitMs);
    const TUsage middle = usageOf(run.Pid());
    const bool all = waitUntil([&] { return run.Printed() >= messages; }, limitMs);
    waitUntil([&] { return run.Reports() >= pdus / 10; }, 5000);
    const TUsage end = usageOf(run.Pid());
    const double seconds = double(wall.elapsed()) / 1000.0;
    const std::vector<double> lags = run.Lags(false);
    const std::vector<double> probeLags = execProbe ? run.Lags(true) : std::vector<double>{};
    const int printed = run.Printed(), reports = run.Reports();
    const int unread = run.Stop();
    say(QStringLiteral("watch %1: %2 messages (%3 PDUs, one every %4 ms), %5 printed, %6 reports, in %7 s%8")
            .arg(watchArgs.join(' ') + (execProbe ? " --exec PROBE" : ""))
            .arg(messages)
            .arg(pdus)
            .arg(every)
            .arg(printed)
            .arg(reports)
            .arg(seconds, 0, 'f', 1)
            .arg(all ? "" : " (not all printed)"));
    say(QStringLiteral("  watch CPU per message: %1 ms (goal < 0.65)")
            .arg((end.cpuMs - start.cpuMs) / double(std::max(1, printed)), 0, 'f', 3));
    say(QStringLiteral("  watch RSS start / middle / end: %1 / %2 / %3 MiB; end / middle %4 (goal <= 1.10)")
            .arg(start.rssMiB, 0, 'f', 1)
            .arg(middle.rssMiB, 0, 'f', 1)
            .arg(end.rssMiB, 0, 'f', 1)
            .arg(end.rssMiB / std::max(0.1, middle.rssMiB), 0, 'f', 3));
    say(QStringLiteral("  +CMTI to the printed and recorded message: median %1 ms, 99th %2 ms, max %3 ms")
            .arg(percentile(lags, 0.5))
            .arg(percentile(lags, 0.99))
            .arg(percentile(lags, 1.0)));
    if (execProbe)
        say(QStringLiteral("  +CMTI to the program's start: median %1 ms, 99th %2 ms, max %3 ms (%4 started)")
                .arg(percentile(probeLags, 0.5))
                .arg(percentile(probeLags, 0.99))
                .arg(percentile(probeLags, 1.0))
                .arg(probeLags.size()));
    say(QStringLiteral("  announced but never read at SIGTERM: %1").arg(unread));
    return all ? 0 : 1;
}

int lagRun(int clients, int messages, const QStringList &watchArgs)
{
    QTemporaryDir files;
    const QString arrivals = files.filePath("arrivals.txt");
    QFile out(arrivals);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    for (int i = 0; i < messages; ++i)
        out.write(deliver(i, 1, 1, QStringLiteral("Lag %1").arg(i)) + '\n');
    out.close();
    bool going = true;  // outlives the run: the clients' ends read it
    TRun run({"--profile", "handset", "--memory-size", QString::number(messages + 10), "--arrivals", arrivals,
              "--first-arrival", "6000", "--arrival-every", "200"},
             watchArgs, false);
    if (!run.Ready()) {
        say("the watch did not start: " + run.err());
        return 1;
    }
    for (int k = 0; k < clients; ++k)
        run.KeepSending(k, going);
    const bool all = waitUntil([&] { return run.Printed() >= messages; }, 600 * 1000);
    going = false;
    const std::vector<double> lags = run.Lags(false);
    const int printed = run.Printed();
    const int unread = run.Stop();
    say(QStringLiteral("read lag, %1 clients sending through the watch, %2 messages one every 200 ms: %3 printed, "
                       "%4 client sends done")
            .arg(clients)
            .arg(messages)
            .arg(printed)
            .arg(run.Sent()));
    say(QStringLiteral("  +CMTI to the printed and recorded message: median %1 ms, max %2 ms")
            .arg(percentile(lags, 0.5))
            .arg(percentile(lags, 1.0)));
    say(QStringLiteral("  announced but never read at SIGTERM: %1").arg(unread));
    return all ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    if (const char *file = std::getenv(ProbeVariable))
        return probe(file);
    QCoreApplication app(argc, argv);
    int messages = 10000, every = 5, clients = 50, lagMessages = 100;
    bool execProbe = false;
    QString only;
    QStringList watchArgs;
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        const QString next = i + 1 < a.size() ? a[i + 1] : QString();
        if (a[i] == "--messages")
            messages = next.toInt(), ++i;
        else if (a[i] == "--every")
            every = next.toInt(), ++i;
        else if (a[i] == "--clients")
            clients = next.toInt(), ++i;
        else if (a[i] == "--lag-messages")
            lagMessages = next.toInt(), ++i;
        else if (a[i] == "--watch-arg")
            watchArgs << next, ++i;
        else if (a[i] == "--folder")
            folder = next, ++i;
        else if (a[i] == "--only")
            only = next, ++i;
        else if (a[i] == "--exec-probe")
            execProbe = true;
        else {
            std::fprintf(stderr, "usage: bench_watch [--messages N] [--every MS] [--clients N] [--lag-messages N] "
                                 "[--exec-probe] [--watch-arg ARG]... [--only long|lag] [--folder DIR]\n");
            return 2;
        }
    }
    int status = 0;
    if (only.isEmpty() || only == "long")
        status |= longRun(messages, every, watchArgs, execProbe);
    if (only.isEmpty() || only == "lag")
        status |= lagRun(clients, lagMessages, watchArgs);
    return status;
}
