// Receive-path, idle and send harness: the real main window (or one of the
// baselines: the bare appends, the floor window) on screen, fed replies
// through a pseudo-terminal, or sending through the simulated phone.
//
//   bench_window chunks   ours|baseline|floor --mode none|hard|info --count N [--page P]
//   bench_window linerate ours|baseline|floor --mode M --seconds S [--page P]
//   bench_window idle     ours|baseline|floor --seconds S
//   bench_window send     ours
//
// Prints one line of key=value figures. CPU is this process's, all threads.
// BENCH_TRACE=1: the send's line traffic and what each step waited, on stderr.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include <csignal>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ComMainForm.h"
#include "baselinelogs.h"
#include "benchclock.h"
#include "dialogs.h"
#include "logview.h"
#include "phoneservice.h"
#include "ptypair.h"

namespace {

struct TArgs {
    QString what, subject, mode = QStringLiteral("hard");
    int count = 10000;
    double seconds = 10;
    int page = 0;
};

TArgs Parse(const QStringList &a)
{
    TArgs r;
    r.what = a.value(1);
    r.subject = a.value(2);
    for (int i = 3; i + 1 < a.size(); i += 2) {
        if (a[i] == "--mode") r.mode = a[i + 1];
        else if (a[i] == "--count") r.count = a[i + 1].toInt();
        else if (a[i] == "--seconds") r.seconds = a[i + 1].toDouble();
        else if (a[i] == "--page") r.page = a[i + 1].toInt();
    }
    return r;
}

// A typical reply to a command of each mode: battery (no mode), maker
// ("hard", 21 bytes), operator ("info").
QByteArray ReplyFor(const QString &mode)
{
    if (mode == "none")
        return QByteArray("\r\n+CBC: 0,85\r\n\r\nOK\r\n");
    if (mode == "info")
        return QByteArray("\r\n+COPS: 0,0,\"Quenzar Net\"\r\n\r\nOK\r\n");
    return QByteArray("\r\nQuenzar Tel\r\n\r\nOK\r\n");
}

// What the window shows for that reply; the baseline appends it as it is.
QString ShownFor(const QString &mode, QByteArray reply)
{
    if (mode == "none")
        return QString::fromLatin1(reply.replace("\r\n", "\n").replace('\r', '\n'));
    reply.replace("\r", "").replace("\n", "");
    if (mode == "info") {
        const int open = reply.indexOf('"');
        return QString::fromLatin1(reply.mid(open + 1, reply.indexOf('"', open + 1) - open - 1));
    }
    return QString::fromLatin1(reply);
}

void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The window under test, whichever it is.
class TSubject {
public:
    virtual ~TSubject() = default;
    virtual QWidget *Window() = 0;
    virtual QTabWidget *Pages() = 0;
    virtual long long Received() const = 0;
    virtual int Lines() const = 0;  // paragraphs in the modem log
    virtual bool Connected() const { return true; }
};

class TOurs : public TSubject {
public:
    TOurs(const PtyPair &phone, const QString &mode)
    {
        form_.ComPort->SetPortLister([path = phone.slavePath().toStdString()] {
            return std::vector<std::string>{path};
        });
        auto deliver = form_.ComPort->OnRxChar;
        form_.ComPort->OnRxChar = [this, deliver](QObject *sender, int count) {
            received_ += count;
            deliver(sender, count);
        };
        form_.show();
        if (!QTest::qWaitForWindowExposed(&form_))
            std::fprintf(stderr, "the main window was not exposed\n");
        form_.findChild<QPushButton *>(QStringLiteral("Button23"))->click();  // Search
        form_.findChild<QPushButton *>(QStringLiteral("Button24"))->click();  // Communicate
        ResponseMode = mode == "none" ? std::string() : mode.toStdString();
    }
    QWidget *Window() override { return &form_; }
    QTabWidget *Pages() override { return form_.findChild<QTabWidget *>(QStringLiteral("PageControl1")); }
    long long Received() const override { return received_; }
    int Lines() const override
    {
        // Read as the program reads a log: every line taken so far.
        auto *memo = form_.findChild<QPlainTextEdit *>(QStringLiteral("Memo2"));
        if (auto *view = memo->findChild<TLogView *>(QString(), Qt::FindDirectChildrenOnly))
            view->Text();  // takes in the lines a frame would show
        return memo->document()->blockCount();
    }
    bool Connected() const override { return form_.ComPort->Connected(); }

private:
    TForm1 form_;
    long long received_ = 0;
};

class TBaseline : public TSubject {
public:
    TBaseline(const PtyPair &phone, const QString &shown, TBaselineLogs::TKind kind)
        : logs_(phone.slavePath(), shown, kind)
    {
        logs_.show();
        if (!QTest::qWaitForWindowExposed(&logs_))
            std::fprintf(stderr, "the baseline window was not exposed\n");
    }
    QWidget *Window() override { return &logs_; }
    QTabWidget *Pages() override { return logs_.Pages; }
    long long Received() const override { return logs_.Received; }
    int Lines() const override { return logs_.Memo->document()->blockCount(); }

private:
    TBaselineLogs logs_;
};

// One reply at a time, the next as soon as the window has handled the last:
// the CPU per chunk, overall and in the first and last tenth.
int RunChunks(TSubject &s, PtyPair &phone, const QByteArray &reply, int n)
{
    Settle(300);
    const int tenth = qMax(1, n / 10);
    double first = 0, lastStart = 0;
    long long target = s.Received();
    QElapsedTimer wall;
    wall.start();
    const double start = Bench::ProcessCpu();
    for (int i = 1; i <= n; ++i) {
        phone.send(reply);
        target += reply.size();
        QElapsedTimer wait;
        wait.start();
        while (s.Received() < target) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            if (wait.elapsed() > 10000) {
                std::fprintf(stderr, "chunk %d was never handled\n", i);
                return 1;
            }
        }
        if (i == tenth)
            first = Bench::ProcessCpu() - start;
        if (i == n - tenth)
            lastStart = Bench::ProcessCpu();
    }
    const double end = Bench::ProcessCpu();
    const double seconds = wall.elapsed() / 1e3;
    Settle(100);
    std::printf("cpu_us_per_chunk=%.3f first_tenth_us=%.3f last_tenth_us=%.3f lines=%d wall_s=%.2f\n",
                (end - start) * 1e6 / n, first * 1e6 / tenth, (end - lastStart) * 1e6 / tenth, s.Lines(),
                seconds);
    return 0;
}

// The far end sends the reply back to back at the line's rate, 11,520 bytes a
// second (115200 baud, 8N1), from a child process; we count our CPU only.
int RunLineRate(TSubject &s, PtyPair &phone, const QByteArray &reply, double seconds)
{
    Settle(300);
    const double period = reply.size() / 11520.0;
    const pid_t feeder = ::fork();
    if (feeder == 0) {
        // Only async-signal-safe calls in the child of a threaded process.
        timespec next;
        clock_gettime(CLOCK_MONOTONIC, &next);
        const long long total = (long long)((seconds + 3) / period);
        const long step = long(period * 1e9);
        for (long long k = 0; k < total; ++k) {
            if (::write(phone.masterFd(), reply.constData(), size_t(reply.size())) < 0 && errno != EAGAIN)
                ::_exit(1);
            next.tv_nsec += step;
            while (next.tv_nsec >= 1000000000) {
                next.tv_nsec -= 1000000000;
                ++next.tv_sec;
            }
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
            }
        }
        ::_exit(0);
    }
    Settle(1000);  // the logs are filling already when we start counting
    const long long bytes0 = s.Received();
    const double cpu0 = Bench::ProcessCpu();
    const std::int64_t t0 = Bench::MonotonicNs();
    Settle(int(seconds * 1000));
    const double cpu = Bench::ProcessCpu() - cpu0;
    const double wall = (Bench::MonotonicNs() - t0) / 1e9;
    const long long bytes = s.Received() - bytes0;
    ::kill(feeder, SIGTERM);
    ::waitpid(feeder, nullptr, 0);
    std::printf("core_share=%.4f chunks_per_s=%.1f lines=%d\n", cpu / wall,
                bytes / double(reply.size()) / wall, s.Lines());
    return 0;
}

struct TSnapshot {
    double cpu = 0;
    long wakeUps = 0;
};

// Idle with the link open, then after the far end has hung up. A watcher
// thread does the counting, so that nothing of ours wakes the window's thread
// while it is being measured.
int RunIdle(TSubject &s, PtyPair &phone, const QByteArray &burst, double seconds)
{
    Settle(1000);
    TSnapshot a, b, c, d, e, f;
    bool connectedAfter = true, boxShown = false;
    std::thread watcher([&] {
        const long self = long(::syscall(SYS_gettid));
        const auto snap = [self] { return TSnapshot{Bench::ProcessCpu() - Bench::ThreadCpu(), Bench::WakeUps(self)}; };
        const auto nap = [](double s) { std::this_thread::sleep_for(std::chrono::milliseconds(int(s * 1000))); };
        a = snap();
        nap(seconds);
        b = snap();
        // A burst of replies, then quiet: whatever the burst armed must stop.
        for (int i = 0; i < 200; ++i) {
            if (::write(phone.masterFd(), burst.constData(), size_t(burst.size())) < 0)
                break;
            nap(0.002);
        }
        nap(1);
        e = snap();
        nap(seconds);
        f = snap();
        phone.closeMaster();
        nap(2);
        QMetaObject::invokeMethod(qApp, [&] {
            connectedAfter = s.Connected();
            boxShown = QApplication::activeModalWidget() != nullptr;
        }, Qt::BlockingQueuedConnection);
        nap(0.2);
        c = snap();
        nap(seconds);
        d = snap();
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    QApplication::exec();
    watcher.join();
    std::printf("open_cpu_share=%.6f open_wakeups=%ld burst_lines=%d after_burst_cpu_share=%.6f "
                "after_burst_wakeups=%ld closed_cpu_share=%.6f closed_wakeups=%ld "
                "closed_link=%d error_box=%d\n",
                (b.cpu - a.cpu) / seconds, b.wakeUps - a.wakeUps, s.Lines(), (f.cpu - e.cpu) / seconds,
                f.wakeUps - e.wakeUps, (d.cpu - c.cpu) / seconds,
                d.wakeUps - c.wakeUps, int(!connectedAfter), int(boxShown));
    return 0;
}

// "Send Message" to three recipients through the simulated phone's instant
// profile, in this process: wall time from the click to the box that reports
// the send. What the exchange itself must wait is the pauses it keeps (50 ms
// after each AT+CMGS line before its PDU, 10 ms after the first and the second
// recipient box) and the phone's delays, none in this profile.
int RunSend()
{
    const std::optional<PhoneProfile> profile = PhoneProfile::named(QStringLiteral("instant"));
    PhoneService phone(*profile, 7);
    if (!phone.isOpen()) {
        std::fprintf(stderr, "the simulated phone did not start: %s\n", qPrintable(phone.errorString()));
        return 1;
    }
    std::int64_t boxAt = 0;
    int boxes = 0;
    Dialogs::TKind kind = Dialogs::TKind::Error;
    QString text;
    Dialogs::SetSink([&](Dialogs::TKind k, const QString &t) {
        boxAt = Bench::MonotonicNs();
        kind = k;
        text = t;
        ++boxes;
    });
    TForm1 form;
    form.ComPort->SetPortLister([path = phone.devicePath().toStdString()] {
        return std::vector<std::string>{path};
    });
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        std::fprintf(stderr, "the main window was not exposed\n");
    const auto button = [&form](const char *name) {
        return form.findChild<QPushButton *>(QString::fromLatin1(name));
    };
    button("Button23")->click();  // Search
    button("Button24")->click();  // Communicate
    // The phone has answered the maker and model queries.
    if (!QTest::qWaitFor([&] { return phone.timeline().eventsOf(AtEvent::Kind::Command).size() >= 2; }, 5000))
        std::fprintf(stderr, "the phone never answered the maker and model queries\n");
    Settle(300);
    form.findChild<QLineEdit *>(QStringLiteral("Edit7"))->setText(QStringLiteral("447700900999"));
    form.findChild<QLineEdit *>(QStringLiteral("Edit8"))->setText(QStringLiteral("333"));
    form.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("222"));
    form.findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QStringLiteral("111"));
    form.findChild<QPlainTextEdit *>(QStringLiteral("Memo3"))->setPlainText(QStringLiteral("Meet at 10"));
    boxes = 0;
    const qint64 clickPhoneMs = phone.elapsedMs();
    const std::int64_t clickAt = Bench::MonotonicNs();
    button("Button38")->click();
    if (!QTest::qWaitFor([&] { return boxes > 0; }, 20000)) {
        std::fprintf(stderr, "the send never ended in a box\n");
        return 1;
    }
    const double sendMs = (boxAt - clickAt) / 1e6;
    const qint64 boxPhoneMs = clickPhoneMs + qint64(sendMs + 0.5);
    if (kind != Dialogs::TKind::Information)
        std::fprintf(stderr, "the send failed: %s\n", qPrintable(text));

    // What the exchange had to wait, from the phone's record: after each line
    // it wrote, until the phone's last piece of the answer (the phone's own
    // pace, though this profile adds no delay), and no less than the pause
    // the exchange keeps there.
    const QList<LinePiece> &pieces = phone.timeline().pieces;
    QList<LinePiece> writes;
    for (const LinePiece &p : pieces)
        if (p.fromHost && p.ms >= clickPhoneMs)
            writes.push_back(p);
    double needed = 0;
    int pdus = 0;
    const int messages = phone.timeline().fromHost().count('\x1a');
    for (qsizetype i = 0; i < writes.size(); ++i) {
        const qint64 from = writes[i].ms;
        const qint64 to = i + 1 < writes.size() ? writes[i + 1].ms : boxPhoneMs;
        qint64 answered = from;
        for (const LinePiece &p : pieces)
            if (!p.fromHost && p.ms >= from && p.ms <= to)
                answered = p.ms;
        qint64 wait = answered - from;
        if (writes[i].bytes.startsWith("AT+CMGS="))
            wait = qMax<qint64>(wait, 50);
        if (writes[i].bytes.endsWith('\x1a') && ++pdus < messages)
            wait += 10;  // the pause before the next recipient box
        needed += double(wait);
        if (qEnvironmentVariableIsSet("BENCH_TRACE"))
            std::fprintf(stderr, "%6lld %s: waits %lld ms\n", (long long)from,
                         writes[i].bytes.left(12).toPercentEncoding(" +,:=").constData(), (long long)wait);
    }
    std::printf("send_ms=%.2f needed_ms=%.0f minimum_ms=%d messages=%d sent=%d\n", sendMs, needed,
                3 * 50 + 2 * 10, messages, int(kind == Dialogs::TKind::Information));
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenzar SMS Sender"));
    const TArgs args = Parse(QCoreApplication::arguments());
    if (args.subject != "ours" && args.subject != "baseline" && args.subject != "floor") {
        std::fprintf(stderr, "usage: %s chunks|linerate|idle|send ours|baseline|floor [--mode M] [--count N] "
                             "[--seconds S] [--page P]\n", argv[0]);
        return 2;
    }
    if (args.what == "send")
        return RunSend();
    // An error here is a broken run, not a figure: say it and go on. The idle
    // run keeps the real message box, as the hang-up is meant to show one.
    if (args.what != "idle")
        Dialogs::SetSink([](Dialogs::TKind, const QString &text) {
            std::fprintf(stderr, "error box: %s\n", qPrintable(text));
        });

    PtyPair phone;
    const QByteArray reply = ReplyFor(args.mode);
    std::unique_ptr<TSubject> subject;
    if (args.subject == "ours")
        subject = std::make_unique<TOurs>(phone, args.mode);
    else
        subject = std::make_unique<TBaseline>(phone, ShownFor(args.mode, reply),
                                              args.subject == "floor" ? TBaselineLogs::TKind::Floor
                                                                      : TBaselineLogs::TKind::BareAppends);
    subject->Pages()->setCurrentIndex(args.page);
    phone.drain();

    if (args.what == "chunks")
        return RunChunks(*subject, phone, reply, args.count);
    if (args.what == "linerate")
        return RunLineRate(*subject, phone, reply, args.seconds);
    if (args.what == "idle")
        return RunIdle(*subject, phone, reply, args.seconds);
    std::fprintf(stderr, "unknown run %s\n", qPrintable(args.what));
    return 2;
}
