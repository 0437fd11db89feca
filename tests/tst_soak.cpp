// The window under a phone that floods the line: random bytes, NULs, storms
// of line breaks, replies cut in half and stray "OK"s, while commands are
// pressed. Every chunk the window received must be shown, filtered, in
// order; nothing may be lost or made up; memory stays bounded and the event
// loop keeps answering.
//
// VORSEND_SOAK_CHUNKS overrides the number of chunks (100000).
#include <QtTest>

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "ansitext.h"
#include "formfixture.h"
#include "ptypair.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// Peak resident memory allowed for the whole test process (VmHWM). The
// displays hold about a megabyte of text twice over; the rest is Qt, the
// document layouts and, under AddressSanitizer, its shadow and quarantine.
const long PeakMemoryLimitKb = Sanitized ? 512 * 1024 : 128 * 1024;
// The longest a zero-timer may wait for the event loop during the flood.
const qint64 MaxLatencyMs = Sanitized ? 1000 : 250;

long statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

int chunkCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VORSEND_SOAK_CHUNKS", &ok);
    return ok && n > 0 ? n : 100000;
}

std::vector<std::string> makeChunks(int n, std::mt19937 &rng)
{
    static const char *const halves[] = {
        "\r\n+COPS: 0,0,\"Quen", "zar Net\"\r\n\r\nOK\r\n", "\r\n+CSCA: \"+4477", "00900\",145\r\n",
        "\r\n+CCLK: \"26/12/16,02:2", "2:50+00\"\r\n", "\r\nQuenzar Mob", "ile\r\n\r\nOK\r\n",
        "\r\n+CMGS: 1", "7\r\n\r\nOK\r\n", "\r\n> ", "\r\n+CME ERROR: 1",
    };
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<std::string> chunks;
    chunks.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        std::string c;
        switch (pick(0, 5)) {
        case 0:  // any bytes at all
            for (int k = pick(1, 24); k > 0; --k)
                c += char(pick(0, 255));
            break;
        case 1:  // NULs, which the line drops
            c.assign(std::size_t(pick(1, 4)), '\0');
            break;
        case 2:  // a storm of line breaks
            for (int k = pick(1, 32); k > 0; --k)
                c += "\r\n"[pick(0, 1)];
            break;
        case 3:
            c = halves[pick(0, int(std::size(halves)) - 1)];
            break;
        case 4:
            c = pick(0, 1) ? "OK" : "\r\nOK\r\n";
            break;
        default:  // a reply with a NUL in it
            c = std::string("\r\nQuen\0zar\r\n", 12);
            break;
        }
        chunks.push_back(std::move(c));
    }
    return chunks;
}

// The phone: writes every chunk as its own write on the master side, as fast
// as the line takes them, and keeps reading what the program sends.
class FloodingPhone {
public:
    FloodingPhone(int masterFd, std::vector<std::string> chunks)
        : fd_(masterFd), chunks_(std::move(chunks)), thread_([this] { run(); }) {}
    ~FloodingPhone() { join(); }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    bool done() const { return done_; }
    bool failed() const { return failed_; }
    std::string received()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    void keepReading(bool on) { reading_ = on; }

private:
    void readWhatIsThere()
    {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.append(buf, std::size_t(n));
        }
    }
    void run()
    {
        std::size_t sentChunks = 0;
        for (const std::string &chunk : chunks_) {
            // A breath now and then, so that the window also sees small
            // batches and replies cut where the chunks end.
            if (++sentChunks % 16 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            std::size_t off = 0;
            while (off < chunk.size()) {
                readWhatIsThere();
                const ssize_t n = ::write(fd_, chunk.data() + off, chunk.size() - off);
                if (n > 0) {
                    off += std::size_t(n);
                } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                    pollfd p{fd_, POLLOUT | POLLIN, 0};
                    ::poll(&p, 1, 5);
                } else {
                    failed_ = true;
                    done_ = true;
                    return;
                }
            }
        }
        done_ = true;
        while (reading_) {
            readWhatIsThere();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    int fd_;
    std::vector<std::string> chunks_;
    std::atomic<bool> done_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> reading_{true};
    std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

// One receive notification as the window handled it.
struct Notification {
    std::string mode;   // ResponseMode when it ran
    int count;          // bytes it was told were waiting
    std::string shown;  // LastResponse afterwards
};

// What the window shows of the bytes one notification brought, by the rules
// of its reply modes, written out here rather than taken from the window's
// own filter functions: "hard" drops every CR and LF; "info" drops them too
// and then keeps the run between the first two double quotes, or all of it
// when there are not two. replyRules() pins them on literal replies.
std::string shownOf(const std::string &mode, const std::string &raw)
{
    if (mode != "hard" && mode != "info")
        return raw;
    std::string flat;
    for (char c : raw)
        if (c != '\r' && c != '\n')
            flat += c;
    if (mode == "hard")
        return flat;
    const std::size_t open = flat.find('"');
    const std::size_t close = open == std::string::npos ? open : flat.find('"', open + 1);
    return close == std::string::npos ? flat : flat.substr(open + 1, close - open - 1);
}

// A chunk line as the boxes give it back through toPlainText(): CR LF, CR and
// LF each end a line, and a no-break space reads as a blank.
QString plainLine(const std::string &chunk)
{
    QString s = FromAnsi(chunk);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QChar::Nbsp, QLatin1Char(' '));
    return s;
}

}  // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void replyRules_data();
    void replyRules();
    void floodWhileCommandsArePressed();
};

void TestSoak::replyRules_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("no mode: as it came") << QByteArray("") << QByteArray("\r\n+CBC: 0,80\r\n")
                                         << QByteArray("\r\n+CBC: 0,80\r\n");
    QTest::newRow("hard: name runs into OK") << QByteArray("hard")
                                             << QByteArray("\r\nQuenzar Mobile\r\n\r\nOK\r\n")
                                             << QByteArray("Quenzar MobileOK");
    QTest::newRow("hard: a storm of line breaks is nothing") << QByteArray("hard") << QByteArray("\r\r\n\n\r")
                                                             << QByteArray("");
    QTest::newRow("info: the quoted operator") << QByteArray("info")
                                               << QByteArray("\r\n+COPS: 0,0,\"Quenzar Net\"\r\n\r\nOK\r\n")
                                               << QByteArray("Quenzar Net");
    QTest::newRow("info: two quoted runs, the first") << QByteArray("info")
                                                      << QByteArray("\r\n+CSCA: \"+447700900\",145\"x\"\r\n")
                                                      << QByteArray("+447700900");
    QTest::newRow("info: cut inside the quotes") << QByteArray("info") << QByteArray("\r\n+COPS: 0,0,\"Quen")
                                                 << QByteArray("+COPS: 0,0,\"Quen");
    QTest::newRow("info: the other half") << QByteArray("info") << QByteArray("zar Net\"\r\n\r\nOK\r\n")
                                          << QByteArray("zar Net\"OK");
    QTest::newRow("info: empty quotes") << QByteArray("info") << QByteArray("\"\"OK") << QByteArray("");
}

void TestSoak::replyRules()
{
    QFETCH(QByteArray, mode);
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(shownOf(mode.toStdString(), raw.toStdString())), shown);
}

void TestSoak::floodWhileCommandsArePressed()
{
    const int n = chunkCount();
    std::mt19937 rng(20261216);
    std::vector<std::string> chunks = makeChunks(n, rng);
    std::string sent;
    for (const std::string &c : chunks)
        for (char ch : c)
            if (ch != '\0')
                sent += ch;

    PtyPair line;
    FormFixture f({line.devicePath()});
    f.click("Button23");
    f.click("Button24");
    QCOMPARE(line.collect(14), QByteArray("AT+GMI\rAT+GMM\r"));
    const long rssBeforeKb = statusKb("VmRSS");

    std::vector<Notification> seen;
    std::size_t delivered = 0;
    const auto inner = f.form->ComPort->OnRxChar;
    f.form->ComPort->OnRxChar = [&](QObject *sender, int count) {
        Notification rec{ResponseMode, count, {}};
        inner(sender, count);
        rec.shown = LastResponse;
        delivered += std::size_t(count);
        seen.push_back(std::move(rec));
    };

    // Commands pressed throughout, changing the reply mode now and then.
    const char *const buttons[] = {"Button17", "Button31", "Button19", "Button35", "Button18", "Button14"};
    const char *const commands[] = {"AT+GMI\r", "AT+COPS?\r", "AT+CBC\r", "AT+CSCA?\r", "AT+GMM\r", "AT+CGSN\r"};
    std::string pressed;
    int presses = 0;
    QTimer pressing;
    QObject::connect(&pressing, &QTimer::timeout, [&] {
        const int i = presses++ % int(std::size(buttons));
        f.click(buttons[i]);
        pressed += commands[i];
    });

    // How long a zero-timer waits for the event loop.
    qint64 worstLatencyMs = 0;
    int probes = 0;
    QTimer probing;
    QObject::connect(&probing, &QTimer::timeout, [&] {
        auto posted = std::make_shared<QElapsedTimer>();
        posted->start();
        QTimer::singleShot(0, [&, posted] {
            worstLatencyMs = std::max(worstLatencyMs, posted->elapsed());
            ++probes;
        });
    });

    QElapsedTimer clock;
    clock.start();
    FloodingPhone phone(line.masterFd(), chunks);
    pressing.start(7);
    probing.start(10);
    // A real event loop, as the program runs it: QTest::qWaitFor would sleep
    // between its rounds and so pace the window.
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if ((phone.done() && delivered >= sent.size()) || clock.elapsed() > 120000)
            loop.quit();
    });
    watch.start(20);
    loop.exec();
    watch.stop();
    const bool all = phone.done() && delivered >= sent.size();
    pressing.stop();
    probing.stop();
    QTest::qWait(50);  // the last commands reach the phone
    phone.keepReading(false);
    phone.join();
    const qint64 floodMs = clock.elapsed();
    const long peakKb = statusKb("VmHWM");
    qInfo("%d chunks, %zu bytes without NULs, %zu notifications, %d presses, %lld ms; "
          "worst zero-timer wait %lld ms over %d probes; VmRSS %ld kB before, VmHWM %ld kB",
          n, sent.size(), seen.size(), presses, floodMs, worstLatencyMs, probes, rssBeforeKb, peakKb);

    QVERIFY(!phone.failed());
    QVERIFY2(all, qPrintable(QStringLiteral("%1 of %2 bytes shown").arg(delivered).arg(sent.size())));
    QVERIFY(f.errors().isEmpty());
    QCOMPARE(delivered, sent.size());

    // The chunks the window read, one per notification, make up exactly what
    // the phone sent less its NULs; each was filtered in the mode of its time.
    std::size_t at = 0;
    QString display;
    for (const Notification &rec : seen) {
        const std::string raw = sent.substr(at, std::size_t(rec.count));
        at += std::size_t(rec.count);
        const std::string expected = shownOf(rec.mode, raw);
        if (expected != rec.shown)
            QFAIL(qPrintable(QStringLiteral("notification at byte %1 in mode \"%2\" shows the wrong text")
                                 .arg(at - raw.size()).arg(QString::fromStdString(rec.mode))));
        if (expected == "OK")
            continue;
        if (!display.isEmpty())  // an empty box takes its first line in place
            display += QLatin1Char('\n');
        display += plainLine(expected);
    }
    QCOMPARE(at, sent.size());
    QVERIFY2(f.text("Memo2") == display, "Memo2 differs from the filtered chunks");
    QVERIFY2(f.text("RichEdit2") == display, "RichEdit2 differs from the filtered chunks");

    // Every command pressed went out whole and in order.
    QCOMPARE(QString::fromStdString(phone.received()), QString::fromStdString(pressed));
    QVERIFY(presses > 10);

    QVERIFY2(probes > 10, "the event loop stopped answering");
    QVERIFY2(worstLatencyMs <= MaxLatencyMs,
             qPrintable(QStringLiteral("a zero-timer waited %1 ms").arg(worstLatencyMs)));
    QVERIFY2(peakKb > 0 && peakKb <= PeakMemoryLimitKb,
             qPrintable(QStringLiteral("peak memory %1 kB over the %2 kB bound").arg(peakKb).arg(PeakMemoryLimitKb)));
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
