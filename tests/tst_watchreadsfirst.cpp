// vorsms watch reads what the phone announces before its clients' next
// command: with clients sending through it while messages arrive, each
// +CMTI is followed by its AT+CMGR before any client command but the one
// that crossed the notice on the line; and at SIGTERM the watch reads what
// was announced before it ends. The simulated phone counts the commands
// between each notice and its read (--count-reads).
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

namespace {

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

// The sample's single-PDU messages, count of them in all.
bool writeArrivals(const QString &path, int count)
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
    for (int i = 0; i < count; ++i)
        out.write(singles[i % singles.size()] + '\n');
    return true;
}

// The phone, and a watch on it with folders of its own.
struct TWatchOnPhone {
    explicit TWatchOnPhone(const QStringList &phoneArgs) : phone(phoneArgs + QStringList{"--count-reads"})
    {
        QDir(dir.path()).mkpath(QStringLiteral("run"));
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        if (phone.path().isEmpty())
            return;
        // --keep: each notice is one command of the watch's (its AT+CMGR, no
        // AT+CMGD after it), so what the phone counts between a notice and
        // its read is the clients' work and the other notices' reads.
        start(watch, {"watch", "--port", phone.path(), "--json", "--keep"});
    }
    ~TWatchOnPhone()
    {
        for (auto &c : clients)
            c->kill(), c->waitForFinished(3000);
        if (watch.state() != QProcess::NotRunning) {
            watch.kill();
            watch.waitForFinished(3000);
        }
    }
    void start(QProcess &p, const QStringList &args) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        e.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(VORSMS_BINARY), args);
        p.waitForStarted();
    }
    bool ready()
    {
        return waitUntil([&] { return err().contains("vorsms: watching") || watch.state() != QProcess::Running; },
                         15000) &&
               watch.state() == QProcess::Running;
    }
    QProcess &client(const QStringList &args)
    {
        clients.push_back(std::make_unique<QProcess>());
        start(*clients.back(), QStringList{args.front(), "--port", phone.path()} + args.mid(1));
        return *clients.back();
    }
    QString err()
    {
        err_ += watch.readAllStandardError();
        return QString::fromUtf8(err_);
    }
    QString out()
    {
        out_ += watch.readAllStandardOutput();
        return QString::fromUtf8(out_);
    }
    // The phone's log lines that match, with the first group of each.
    QStringList logged(const QString &pattern) const
    {
        const QRegularExpression re(pattern);
        QStringList found;
        for (const QString &line : phone.log().split('\n')) {
            const QRegularExpressionMatch m = re.match(line);
            if (m.hasMatch())
                found << m.captured(1);
        }
        return found;
    }
    QStringList notices() const { return logged(QStringLiteral("UNSOLICITED \\+CMTI: (\"SM\",\\d+)$")); }
    QStringList reads() const { return logged(QStringLiteral("READ (\"SM\",\\d+) after")); }
    // The watch's printed messages, by their indexes.
    QStringList printed()
    {
        QStringList where;
        for (const QString &line : out().split('\n', Qt::SkipEmptyParts))
            for (const QJsonValue v : QJsonDocument::fromJson(line.toUtf8()).object().value("indexes").toArray())
                where << QStringLiteral("\"SM\",%1").arg(v.toInt());
        return where;
    }

    QTemporaryDir dir;
    SimphoneProcess phone;
    QProcess watch;
    std::vector<std::unique_ptr<QProcess>> clients;
    QByteArray err_, out_;
};

}  // namespace

class TestWatchReadsFirst : public QObject {
    Q_OBJECT
private slots:
    void readBeforeTheClientsNextCommand();
    void signalReadsWhatWasAnnounced();
};

// Sixteen clients send to three recipients each while 24 messages arrive.
// Each read comes after at most one other command: the one the host wrote
// as the phone wrote the notice (a client's, once the watch had its
// answer). Every message is read and printed once.
void TestWatchReadsFirst::readBeforeTheClientsNextCommand()
{
    QTemporaryDir files;
    const QString arrivals = files.filePath("arrivals.txt");
    constexpr int Arrivals = 24;
    QVERIFY(writeArrivals(arrivals, Arrivals));
    // The first arrival after the watch is set up, on a loaded or a
    // sanitized build too, and the clients' work long enough that they are
    // still sending while the messages come.
    TWatchOnPhone f({"--profile", "handset", "--result-delay", "150", "--arrivals", arrivals, "--first-arrival",
                     "4000", "--arrival-every", "120"});
    QVERIFY2(f.ready(), qPrintable(f.err()));
    for (int i = 0; i < 16; ++i)
        f.client({"send", "--no-history", "--no-signature", "--to", "111", "--to", "222", "--to", "333",
                  QStringLiteral("client %1").arg(i)});
    for (auto &c : f.clients) {
        QVERIFY(c->waitForFinished(60000));
        QVERIFY2(c->exitCode() == 0, c->readAllStandardError().constData());
    }
    QVERIFY2(waitUntil([&] { return f.reads().size() == Arrivals; }, 20000), qPrintable(f.phone.log()));
    const QStringList counts = f.logged(QStringLiteral("READ \"SM\",\\d+ after (\\d+) other"));
    QCOMPARE(counts.size(), Arrivals);
    int crossed = 0;
    for (const QString &c : counts) {
        QVERIFY2(c.toInt() <= 1, qPrintable(f.logged("(READ .*)").join('\n')));
        crossed += c.toInt();
    }
    // The clients were sending while the messages came.
    QVERIFY2(crossed > 0, qPrintable(f.logged("(READ .*)").join('\n')));
    QVERIFY2(waitUntil([&] { return f.printed().size() == Arrivals; }, 5000), qPrintable(f.out()));
    const QStringList printed = f.printed();
    QCOMPARE(QSet<QString>(printed.begin(), printed.end()).size(), Arrivals);
    ::kill(pid_t(f.watch.processId()), SIGTERM);
    QVERIFY(f.watch.waitForFinished(5000));
    QCOMPARE(f.watch.exitCode(), 0);
}

// Three messages at once on a phone slow to answer (150 ms a command): the
// SIGTERM comes as the notices are out and the first reads under way; the
// watch reads and prints all three before it ends with 0.
void TestWatchReadsFirst::signalReadsWhatWasAnnounced()
{
    QTemporaryDir files;
    const QString arrivals = files.filePath("arrivals.txt");
    QVERIFY(writeArrivals(arrivals, 3));
    TWatchOnPhone f({"--profile", "handset", "--reply-delay", "150", "--arrivals", arrivals, "--first-arrival",
                     "4000", "--arrival-every", "1"});
    QVERIFY2(f.ready(), qPrintable(f.err()));
    QVERIFY2(waitUntil([&] { return f.notices().size() == 3; }, 10000), qPrintable(f.phone.log()));
    QVERIFY2(f.reads().size() < 3, qPrintable(f.phone.log()));  // the signal comes before the reads are done
    ::kill(pid_t(f.watch.processId()), SIGTERM);
    QVERIFY(f.watch.waitForFinished(10000));
    QCOMPARE(f.watch.exitStatus(), QProcess::NormalExit);
    QVERIFY2(f.watch.exitCode() == 0, qPrintable(f.err()));
    QVERIFY2(waitUntil([&] { return f.reads().size() == 3; }, 2000), qPrintable(f.phone.log()));
    QCOMPARE(f.reads(), f.notices());
    QCOMPARE(f.printed().size(), 3);
}

QTEST_GUILESS_MAIN(TestWatchReadsFirst)
#include "tst_watchreadsfirst.moc"
