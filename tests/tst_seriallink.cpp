// The serial layer against real pseudo-terminal pairs: the test plays the
// phone on the master side of each pair.
#include "fewerrights.h"
#include "ptypair.h"
#include "seriallink.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using Ports = std::vector<std::string>;
Q_DECLARE_METATYPE(Ports)
Q_DECLARE_METATYPE(TBaudRate)

namespace {

// A link opened the way the window opens it: 115200 set before the first open.
struct Link {
    // Declared before the port, so the pair is built first and destroyed last: the port is always
    // closed before its device disappears.
    PtyPair pty;
    TComPort port;
    // Filled only by the handler set below; the tests wait on its size and compare it with what
    // the pty end sent.
    std::string received;  // what OnRxChar read, in order
    // One entry per OnRxChar call, holding the count it was given; readsChunksAsTheyArrive sums
    // them, and nulBytesDropped requires that there are none.
    std::vector<int> counts;

    // The rate is set before SetPort and Open because a rate set on an open port only takes effect
    // at the next Open (see baudTakesEffectAtNextOpen).
    Link()
    {
        port.SetBaudRate(br115200);
        port.SetPort(pty.devicePath());
        port.Open();
        // Reads exactly the count it is told, so nothing is left waiting and each later count
        // covers only bytes that arrived since.
        port.OnRxChar = [this](QObject *, int count) {
            counts.push_back(count);
            received += port.ReadStr(count);
        };
    }
    // Keeps the event loop turning until at least n bytes have been gathered. It returns false on
    // timeout, so callers wrap it in QVERIFY.
    bool waitReceived(std::size_t n, int ms = 3000)
    {
        return QTest::qWaitFor([&] { return received.size() >= n; }, ms);
    }
};

// Copies with an explicit length so embedded NULs and bytes after them survive; the
// every-byte-value row depends on this.
std::string bytes(const QByteArray &b)
{
    return std::string(b.constData(), std::size_t(b.size()));
}

// The reverse copy, also sized explicitly; the int cast is fine for the few thousand bytes these
// tests move.
QByteArray qbytes(const std::string &s)
{
    return QByteArray(s.data(), int(s.size()));
}

// Processor time this process has used, in seconds.
double processCpuSeconds()
{
    // CPU time of the whole process, not wall time: a line that keeps raising events shows up here
    // even while qWait only sleeps.
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // For example, tv_sec 1 and tv_nsec 250000000 give 1.25 seconds.
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Returns the caught EComPort by value so tests can check its origin, code and text. If f returns
// normally, a runtime_error leaves the test function instead. Exceptions of other types pass
// through untouched.
template <class F>
EComPort expectThrow(F f)
{
    try {
        f();
    } catch (const EComPort &e) {
        return e;
    }
    throw std::runtime_error("no EComPort thrown");
}

} // namespace

// Each private slot is run as a test in the order declared; a slot ending in _data supplies the
// rows for the test of the same name.
class TstSerialLink : public QObject {
    Q_OBJECT
private slots:
    void lineSettings_data();
    void lineSettings();
    void baudTakesEffectAtNextOpen();
    void writeArrivesExactly_data();
    void writeArrivesExactly();
    void emptyWriteSendsNothing();
    void stuckWriteGivenUpWithoutBlocking_data();
    void stuckWriteGivenUpWithoutBlocking();
    void writesQueuedBehindAStallGoOutInOrder();
    void everyListenerSeesEveryByte();
    void readsChunksAsTheyArrive();
    void readStrReturnsAtMostCount();
    void nulBytesDropped();
    void rxNeverInsideWrite();
    void rxNeverNestedInsideHandler();
    void openErrors_data();
    void openErrors();
    void openPermissionDenied();
    void openWithoutAWritableLockFolder();
    void openTwiceHasNoEffect();
    void writeWithoutLink_data();
    void writeWithoutLink();
    void setPortWhileClosedOnlyStores();
    void setPortSameNameKeepsLink();
    void setPortReopensUnderNewName();
    void setPortReopenFailureLeavesLinkClosed();
    void releaseFreesDevice_data();
    void releaseFreesDevice();
    void portListSorted_data();
    void portListSorted();
    void portListerErrorPropagates();
    void mergePorts_data();
    void mergePorts();
    void systemPortsIncludeExtraPaths();
    void hangupReportedOnceAndClosed();
    void writeAfterHangupReportsOnce();
};

// Each row pairs the port's rate with the termios speed constant that the slave side must then
// report for both directions.
void TstSerialLink::lineSettings_data()
{
    QTest::addColumn<TBaudRate>("rate");
    QTest::addColumn<int>("speed");
    QTest::newRow("115200, the program's rate") << br115200 << int(B115200);
    QTest::newRow("9600") << br9600 << int(B9600);
    QTest::newRow("1200, the design value") << br1200 << int(B1200);
}

// The attributes are read through the slave descriptor the fixture keeps, so they are the ones the
// port left on the device: 8N1, no hardware or software flow control, receiver enabled, raw.
void TstSerialLink::lineSettings()
{
    QFETCH(TBaudRate, rate);
    QFETCH(int, speed);
    PtyPair pty;
    TComPort port;
    port.SetBaudRate(rate);
    port.SetPort(pty.devicePath());
    port.Open();
    QVERIFY(port.Connected());

    termios tio{};
    QCOMPARE(::tcgetattr(pty.slaveFd(), &tio), 0);
    QCOMPARE(int(cfgetospeed(&tio)), speed);
    QCOMPARE(int(cfgetispeed(&tio)), speed);
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    QVERIFY(!(tio.c_cflag & PARENB));
    QVERIFY(!(tio.c_cflag & CSTOPB));
    QVERIFY(!(tio.c_cflag & CRTSCTS));
    QVERIFY(tio.c_cflag & CREAD);
    QVERIFY(!(tio.c_iflag & (IXON | IXOFF)));
    // Raw: no echo, no line editing, no CR/LF translation of the bytes.
    QVERIFY(!(tio.c_lflag & (ICANON | ECHO)));
    QVERIFY(!(tio.c_iflag & (ICRNL | INLCR | IGNCR)));
    QVERIFY(!(tio.c_oflag & OPOST));
}

// The rate changes to 115200 while the port is open, yet the device still reports 9600 until Close
// and a new Open apply the stored rate.
void TstSerialLink::baudTakesEffectAtNextOpen()
{
    PtyPair pty;
    TComPort port;
    port.SetPort(pty.devicePath());
    port.SetBaudRate(br9600);
    port.Open();
    port.SetBaudRate(br115200);
    termios tio{};
    ::tcgetattr(pty.slaveFd(), &tio);
    QCOMPARE(int(cfgetospeed(&tio)), int(B9600));
    port.Close();
    port.Open();
    ::tcgetattr(pty.slaveFd(), &tio);
    QCOMPARE(int(cfgetospeed(&tio)), int(B115200));
}

// Ctrl-Z, CR and LF must pass untranslated, and NUL must not be dropped on the way out, unlike on
// the way in (see nulBytesDropped).
void TstSerialLink::writeArrivesExactly_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("command with CR") << QByteArray("AT+GMI\r");
    QTest::newRow("PDU ending in Ctrl-Z") << QByteArray("0011000B916407281553F80000AA0AE8329BFD4697D9EC37\x1a");
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QTest::newRow("every byte value, NUL, CR and LF included") << all;
    QByteArray big;
    for (int i = 0; i < 2000; ++i)
        big.append(char('A' + i % 26));
    QTest::newRow("2000 bytes") << big;
}

// collect waits for exactly the written length. The pause and drain that follow show nothing extra
// came after it, such as an added line end or a second copy.
void TstSerialLink::writeArrivesExactly()
{
    QFETCH(QByteArray, text);
    Link link;
    link.port.WriteStr(bytes(text));
    // Written from the event loop as the line takes it.
    const QByteArray got = link.pty.collect(int(text.size()), 3000);
    QCOMPARE(got, text);
    QTest::qWait(50);
    QCOMPARE(link.pty.drain(), QByteArray());
}

// The empty write must queue nothing, so the single "X" is the first and only byte that arrives.
void TstSerialLink::emptyWriteSendsNothing()
{
    Link link;
    link.port.WriteStr("");
    link.port.WriteStr("X");
    QCOMPARE(link.pty.collect(1), QByteArray("X"));
}

// How the line towards the phone gets stuck.
enum class Stuck { FlowStopped, PhoneNeverReads };
// Registered so a Stuck value can be a data column.
Q_DECLARE_METATYPE(Stuck)

void TstSerialLink::stuckWriteGivenUpWithoutBlocking_data()
{
    QTest::addColumn<Stuck>("stuck");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("output stopped on the line (XOFF)") << Stuck::FlowStopped << QByteArray("AT+CMGF=0\r\n");
    QTest::newRow("phone never reads, its buffer full") << Stuck::PhoneNeverReads << QByteArray("AT\r");
}

// Either way the port's write cannot finish. WriteStr must still return at once, and the port
// gives up on its own timer while the event loop keeps running.
void TstSerialLink::stuckWriteGivenUpWithoutBlocking()
{
    QFETCH(Stuck, stuck);
    QFETCH(QByteArray, text);
    Link link;
    const int fd = link.pty.slaveFd();
    if (stuck == Stuck::FlowStopped) {
        // Suspends output on the terminal the port writes to, so queued bytes stay in the port.
        QCOMPARE(::tcflow(fd, TCOOFF), 0);
    } else {
        // Fill the line towards the phone from the slave end kept by the
        // fixture. The kernel moves queued bytes on in the background; full
        // means that two rounds a little apart both find no room.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        const QByteArray junk(4096, 'j');
        // A round writes 4096-byte blocks until write refuses. Only two rounds in a row that put
        // nothing end the loop; any progress resets the count to zero.
        for (int emptyRounds = 0; emptyRounds < 2;) {
            ssize_t put = 0, n;
            while ((n = ::write(fd, junk.constData(), size_t(junk.size()))) > 0)
                put += n;
            emptyRounds = put == 0 ? emptyRounds + 1 : 0;
            QThread::msleep(20);
        }
    }
    std::vector<EComPort> failures;
    // Collects every WriteFailed; exactly one is expected for the stuck write and none later.
    QObject::connect(&link.port, &TComPort::WriteFailed, [&](const EComPort &e) { failures.push_back(e); });
    // the event loop keeps turning while the line is stuck
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);

    QElapsedTimer clock;
    clock.start();
    // Must return in under 100 ms with the write still pending (Writing() true), so it does not
    // wait for the line inside the call.
    link.port.WriteStr(bytes(text));
    QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(link.port.Writing());
    // The port's give-up time: 1000 ms plus 100 ms per byte. "AT\r" gives 1300 ms and the 11-byte
    // "AT+CMGF=0\r\n" gives 2100 ms. The failure may come no more than 50 ms early and less than
    // 2000 ms late.
    const qint64 allowed = 1000 + 100 * text.size();
    QVERIFY(QTest::qWaitFor([&] { return !failures.empty(); }, int(allowed) + 2000));
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= allowed - 50 && took < allowed + 2000, qPrintable(QString::number(took)));
    // At least half the 50 ms ticks that fit in the allowed time, e.g. 13 of 26 for 1300 ms, so
    // the loop was not held while waiting.
    QVERIFY2(ticks >= int(allowed / 50) / 2, qPrintable(QString::number(ticks)));
    QCOMPARE(failures.size(), std::size_t(1));
    const EComPort &e = failures.front();
    QVERIFY(e.Origin() == EComPort::TOrigin::System);
    // The code is ETIMEDOUT with a System origin, and the text gives how many bytes went out; that
    // number is checked against the line below.
    QCOMPARE(e.SystemCode(), ETIMEDOUT);
    const QRegularExpression form("^Unable to write to com port " + QRegularExpression::escape(link.pty.slavePath())
                                  + ": the write timed out after (\\d+) of " + QString::number(text.size())
                                  + " bytes went out$");
    const QRegularExpressionMatch m = form.match(QString::fromStdString(e.what()));
    QVERIFY2(m.hasMatch(), e.what());
    QVERIFY(link.port.Connected());  // stuck, not gone
    QVERIFY(!link.port.Writing());   // the rest of that write was dropped

    // Let the line go: the phone gets exactly the bytes the text counted,
    // and the link still works.
    if (stuck == Stuck::FlowStopped)
        QCOMPARE(::tcflow(fd, TCOON), 0);
    // Each round gathers for 100 ms with a condition that never matches; the loop stops at the
    // first round that brings nothing new.
    QByteArray arrived, got;
    do {
        got = link.pty.collectUntil([](const QByteArray &) { return false; }, 100);
        arrived += got;
    } while (!got.isEmpty());
    // Drops the 'j' filler from the fill loop. What remains must be exactly the part of the text
    // the error said went out, so the dropped rest was never sent late.
    while (arrived.startsWith('j'))
        arrived.remove(0, 1);
    QCOMPARE(arrived, text.left(m.captured(1).toInt()));
    // After the failure the port still writes, and no second WriteFailed is raised.
    link.port.WriteStr("AT\r");
    QCOMPARE(link.pty.collect(3), QByteArray("AT\r"));
    QCOMPARE(failures.size(), std::size_t(1));
}

// Writes made while the line is stuck go out in order once it moves again.
void TstSerialLink::writesQueuedBehindAStallGoOutInOrder()
{
    Link link;
    // Output is held for 300 ms. That is below the 1000 ms-plus give-up time, so neither write may
    // fail.
    QCOMPARE(::tcflow(link.pty.slaveFd(), TCOOFF), 0);
    int failures = 0;
    QObject::connect(&link.port, &TComPort::WriteFailed, [&](const EComPort &) { ++failures; });
    link.port.WriteStr("AT+CMGS=23\r");
    link.port.WriteStr("0011000B\x1a");
    QTest::qWait(300);
    QCOMPARE(::tcflow(link.pty.slaveFd(), TCOON), 0);
    // 11 plus 9 bytes, back to back in the order written, once output resumes.
    QCOMPARE(link.pty.collect(20, 3000), QByteArray("AT+CMGS=23\r0011000B\x1a"));
    QVERIFY(QTest::qWaitFor([&] { return !link.port.Writing(); }, 1000));
    QCOMPARE(failures, 0);
}

// Every listener of the received bytes and the window's reader see the same
// bytes, in the same order.
void TstSerialLink::everyListenerSeesEveryByte()
{
    // Two BytesArrived listeners and the OnRxChar reader run side by side, and each must end with
    // the whole reply in order.
    Link link;
    std::string first, second;
    QObject::connect(&link.port, &TComPort::BytesArrived, [&](const std::string &c) { first += c; });
    QObject::connect(&link.port, &TComPort::BytesArrived, [&](const std::string &c) {
        QVERIFY(c.size() >= 1);
        second += c;
    });
    const QByteArray reply("\r\n+CMTI: \"SM\",3\r\n\r\nSIEMENS\r\n\r\nOK\r\n");
    link.pty.send(reply, true);
    QVERIFY(link.waitReceived(std::size_t(reply.size())));
    QTest::qWait(50);
    QCOMPARE(qbytes(first), reply);
    QCOMPARE(qbytes(second), reply);
    QCOMPARE(qbytes(link.received), reply);

    // without a reader the bytes still reach the listeners, once each
    link.port.OnRxChar = nullptr;
    first.clear();
    link.pty.send("\r\nRING\r\n");
    QVERIFY(QTest::qWaitFor([&] { return first.size() >= 8; }, 3000));
    link.pty.send("\r\nOK\r\n");
    QVERIFY(QTest::qWaitFor([&] { return first.size() >= 14; }, 3000));
    QTest::qWait(50);
    QCOMPARE(first, std::string("\r\nRING\r\n\r\nOK\r\n"));
}

// Each call reports at least one byte, and the counts add up to the reply's length because the
// handler always reads everything.
void TstSerialLink::readsChunksAsTheyArrive()
{
    Link link;
    const QByteArray reply("\r\nSIEMENS\r\n\r\nOK\r\n");
    link.pty.send(reply, true);
    QVERIFY(link.waitReceived(std::size_t(reply.size())));
    QCOMPARE(qbytes(link.received), reply);
    int total = 0;
    for (int c : link.counts) {
        QVERIFY(c >= 1);
        total += c;
    }
    // The handler read everything each time, so every count was new bytes.
    QCOMPARE(total, int(reply.size()));
}

// This handler only records the count and reads nothing, so after "ABCDEF" the count reaches 6 and
// the bytes stay waiting.
void TstSerialLink::readStrReturnsAtMostCount()
{
    PtyPair pty;
    TComPort port;
    port.SetPort(pty.devicePath());
    port.Open();
    int waiting = 0;
    port.OnRxChar = [&](QObject *sender, int count) {
        // The port passes itself as the sender.
        QCOMPARE(sender, &port);
        waiting = count;
    };
    pty.send("ABCDEF");
    QVERIFY(QTest::qWaitFor([&] { return waiting == 6; }, 3000));
    // ReadStr takes at most the count asked for: 2 gives "AB", 100 gives the remaining 4, and a
    // further read gives an empty string.
    QCOMPARE(port.ReadStr(2), std::string("AB"));
    QCOMPARE(port.ReadStr(100), std::string("CDEF"));
    QCOMPARE(port.ReadStr(5), std::string());
}

// NUL bytes are removed from input before the reader is told: three alone cause no call, and
// "A\0B\0\0C" arrives as "ABC".
void TstSerialLink::nulBytesDropped()
{
    Link link;
    link.pty.send(QByteArray("\0\0\0", 3));
    QTest::qWait(200);
    QVERIFY(link.counts.empty());  // NULs alone are no arrival
    link.pty.send(QByteArray("A\0B\0\0C", 6));
    QVERIFY(link.waitReceived(3));
    QTest::qWait(50);
    QCOMPARE(link.received, std::string("ABC"));
}

// The flag is true only during WriteStr. A handler run in that window would mean the write pumps
// events itself. Each round's 2000 written bytes are drained so the line never fills.
void TstSerialLink::rxNeverInsideWrite()
{
    Link link;
    bool writing = false;
    bool calledInsideWrite = false;
    link.port.OnRxChar = [&](QObject *, int count) {
        calledInsideWrite = calledInsideWrite || writing;
        link.received += link.port.ReadStr(count);
    };
    const std::string block(2000, 'w');
    for (int round = 0; round < 5; ++round) {
        link.pty.send("\r\nOK\r\n");
        writing = true;
        link.port.WriteStr(block);
        writing = false;
        link.pty.drain();
        QTest::qWait(20);
    }
    // Five rounds of the 6-byte "\r\nOK\r\n", 30 bytes in all.
    QVERIFY(link.waitReceived(5 * 6));
    QVERIFY(!calledInsideWrite);
}

// The handler writes from inside itself while more bytes may be arriving. The depth count shows it
// is never entered again before returning, and the echo arrives complete.
void TstSerialLink::rxNeverNestedInsideHandler()
{
    Link link;
    int depth = 0, deepest = 0;
    link.port.OnRxChar = [&](QObject *, int count) {
        deepest = std::max(deepest, ++depth);
        const std::string got = link.port.ReadStr(count);
        link.received += got;
        link.port.WriteStr(got);  // echo while more bytes are arriving
        --depth;
    };
    const QByteArray text("ATE0\rAT+CSQ\rAT+CBC\r");
    link.pty.send(text, true);
    QVERIFY(link.waitReceived(std::size_t(text.size())));
    QCOMPARE(link.pty.collect(int(text.size())), text);
    QCOMPARE(deepest, 1);
}

void TstSerialLink::openErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    // "<dir>" is replaced with a temporary directory in the test below.
    QTest::newRow("missing device") << "/dev/vorsend-no-such-tty"
        << "Unable to open com port /dev/vorsend-no-such-tty: No such file or directory" << ENOENT;
    QTest::newRow("initial name COM1, no such device here") << "COM1"
        << "Unable to open com port COM1: No such file or directory" << ENOENT;
    QTest::newRow("a directory") << "<dir>" << "Unable to open com port <dir>: Is a directory" << EISDIR;
}

void TstSerialLink::openErrors()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, code);
    // A directory of this run only: Qt's lock file is named after the port.
    QTemporaryDir dir;
    name.replace("<dir>", dir.path());
    text.replace("<dir>", dir.path());
    TComPort port;
    port.SetPort(name.toStdString());
    // A failed Open throws with a System origin and the errno. It leaves the port unconnected, and
    // a later write is refused with a Caller origin.
    const EComPort e = expectThrow([&] { port.Open(); });
    QCOMPARE(QString::fromStdString(e.what()), text);
    QCOMPARE(e.SystemCode(), code);
    QVERIFY(e.Origin() == EComPort::TOrigin::System);
    QVERIFY(!port.Connected());
    QVERIFY(expectThrow([&] { port.WriteStr("AT\r"); }).Origin() == EComPort::TOrigin::Caller);
}

// A device the user may not open. Root opens anything, so then the attempt
// runs in a child that has given up root for nobody.
void TstSerialLink::openPermissionDenied()
{
    PtyPair pty;
    // Mode 0 removes every permission on the slave device. The child runs the open and reports
    // "code|text"; an empty result means rights could not be lowered.
    QCOMPARE(::chmod(pty.slavePath().toLocal8Bit().constData(), 0), 0);
    const auto child = RunWithFewerRights(FewerRights::Nobody, [&] {
        TComPort port;
        port.SetPort(pty.devicePath());
        try {
            port.Open();
        } catch (const EComPort &e) {
            return std::to_string(e.SystemCode()) + "|" + e.what();
        }
        return std::string("opened");
    });
    if (!child)
        QSKIP("running as root and cannot switch to nobody, so no open is refused");
    const std::string &report = child->text;
    const std::string prefix = std::to_string(EACCES) + "|Unable to open com port " + pty.devicePath()
                               + ": Permission denied";
    QVERIFY2(report.rfind(prefix, 0) == 0, report.c_str());
    // Beyond EACCES, the text must name the dialout group.
    QVERIFY2(report.find("dialout") != std::string::npos, report.c_str());
}

// Qt reports a lock file it cannot create as a PermissionError without an
// errno, as it does a lock another program holds: the text must say which.
void TstSerialLink::openWithoutAWritableLockFolder()
{
    PtyPair pty;
    // The child's open must fail with ENOLCK and say the lock file could not be created, not that
    // another program holds it.
    const std::optional<ChildReport> child = RunWithFewerRights(FewerRights::NoWritableLockFolder, [&] {
        TComPort port;
        port.SetPort(pty.devicePath());
        try {
            port.Open();
            return std::string("opened");
        } catch (const EComPort &e) {
            return std::to_string(e.SystemCode()) + "|" + e.what();
        }
    });
    if (!child)
        QSKIP("needs root and a mount namespace of its own to cover the lock folders");
    const std::string &report = child->text;
    QVERIFY2(report.rfind(std::to_string(ENOLCK) + "|Unable to open com port " + pty.devicePath(), 0) == 0,
             report.c_str());
    QVERIFY2(report.find("could not create the port's lock file") != std::string::npos, report.c_str());
    QVERIFY2(report.find("held by") == std::string::npos, report.c_str());
}

void TstSerialLink::openTwiceHasNoEffect()
{
    Link link;
    // Without a reader the arrived bytes stay in the port, so a second Open that reopened the
    // device would lose them.
    link.port.OnRxChar = nullptr;
    link.pty.send("waiting");
    QTest::qWait(100);
    link.port.Open();  // must not reopen: the waiting bytes stay
    QVERIFY(link.port.Connected());
    QCOMPARE(link.port.ReadStr(100), std::string("waiting"));
}

void TstSerialLink::writeWithoutLink_data()
{
    QTest::addColumn<bool>("openedBefore");
    QTest::newRow("never opened") << false;
    QTest::newRow("opened and closed again") << true;
}

// In both rows a write is refused as the caller's error, with SystemCode 0, and nothing reaches
// the line. In the never-opened row Port() is empty, so the name in the text is empty too.
void TstSerialLink::writeWithoutLink()
{
    QFETCH(bool, openedBefore);
    PtyPair pty;
    TComPort port;
    if (openedBefore) {
        port.SetPort(pty.devicePath());
        port.Open();
        port.Close();
        port.Close();  // no effect when closed
    }
    const EComPort e = expectThrow([&] { port.WriteStr("AT+GMI\r"); });
    QVERIFY(e.Origin() == EComPort::TOrigin::Caller);
    QCOMPARE(std::string(e.what()), "Unable to write to com port " + port.Port() + ": the port is not open");
    QCOMPARE(e.SystemCode(), 0);
    QCOMPARE(pty.drain(), QByteArray());
}

void TstSerialLink::setPortWhileClosedOnlyStores()
{
    TComPort port;
    // A new port has an empty name.
    QCOMPARE(port.Port(), std::string());  // no name a caller could inherit by forgetting to set one
    // Only stores the name while closed; nothing is opened, so no error is thrown.
    port.SetPort("/dev/vorsend-no-such-tty");  // not opened, so no error
    QCOMPARE(port.Port(), std::string("/dev/vorsend-no-such-tty"));
    QVERIFY(!port.Connected());
}

void TstSerialLink::setPortSameNameKeepsLink()
{
    // Bytes left unread in the port show whether SetPort with the current name closed and reopened
    // the device.
    Link link;
    link.port.OnRxChar = nullptr;
    link.pty.send("pending");
    QTest::qWait(100);
    link.port.SetPort(link.pty.devicePath());
    // A reopen would have dropped what was waiting.
    QCOMPARE(link.port.ReadStr(100), std::string("pending"));
}

// A new name on an open port closes the old device and opens the new one. Writes then reach only
// the new pair, and the old device can be opened by another port.
void TstSerialLink::setPortReopensUnderNewName()
{
    Link link;
    PtyPair other;
    link.port.SetPort(other.devicePath());
    QVERIFY(link.port.Connected());
    QCOMPARE(link.port.Port(), other.devicePath());
    link.port.WriteStr("AT\r");
    QCOMPARE(other.collect(3), QByteArray("AT\r"));
    QCOMPARE(link.pty.drain(), QByteArray());
    // The old device was released: another link may take it.
    TComPort second;
    second.SetPort(link.pty.devicePath());
    second.Open();
    QVERIFY(second.Connected());
}

void TstSerialLink::setPortReopenFailureLeavesLinkClosed()
{
    Link link;
    // The reopen fails and throws. The port stays closed but keeps the new name.
    const EComPort e = expectThrow([&] { link.port.SetPort("/dev/vorsend-no-such-tty"); });
    QVERIFY(QString::fromStdString(e.what()).startsWith("Unable to open com port /dev/vorsend-no-such-tty"));
    QVERIFY(!link.port.Connected());
    QCOMPARE(link.port.Port(), std::string("/dev/vorsend-no-such-tty"));
}

void TstSerialLink::releaseFreesDevice_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("Close") << false;
    QTest::newRow("destructor") << true;
}

// While the first port holds the device, a second Open fails with a text that is not about rights.
// After Close or destruction the second port opens it and writes.
void TstSerialLink::releaseFreesDevice()
{
    QFETCH(bool, destroy);
    PtyPair pty;
    auto first = std::make_unique<TComPort>();
    first->SetPort(pty.devicePath());
    first->Open();
    // While held, the device is locked against a second user.
    TComPort second;
    second.SetPort(pty.devicePath());
    const EComPort busy = expectThrow([&] { second.Open(); });
    QVERIFY(QString::fromStdString(busy.what()).startsWith("Unable to open com port " + pty.slavePath() + ": "));
    QVERIFY2(!QString::fromStdString(busy.what()).contains("dialout"), busy.what());  // not a rights problem
    if (destroy)
        first.reset();
    else
        first->Close();
    second.Open();
    second.WriteStr("ok");
    QCOMPARE(pty.collect(2), QByteArray("ok"));
}

void TstSerialLink::portListSorted_data()
{
    QTest::addColumn<Ports>("listed");
    QTest::addColumn<Ports>("sorted");
    // The comparison is plain and ignores case: at the fourth character '1' sorts before '2', so
    // COM10 precedes COM2, and com1 sorts as COM1.
    QTest::newRow("COM10 before COM2, case ignored")
        << Ports{"COM2", "com1", "COM10", "COM3"} << Ports{"com1", "COM10", "COM2", "COM3"};
    QTest::newRow("device paths")
        << Ports{"/dev/ttyUSB1", "/dev/ttyACM0", "/dev/pts/7", "/dev/ttyUSB0"}
        << Ports{"/dev/pts/7", "/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"};
    QTest::newRow("prefix first") << Ports{"COM11", "COM1"} << Ports{"COM1", "COM11"};
    QTest::newRow("no ports") << Ports{} << Ports{};
}

void TstSerialLink::portListSorted()
{
    QFETCH(Ports, listed);
    QFETCH(Ports, sorted);
    TComPort port;
    // The lister is swapped for one that returns the row's list. EnumComPorts replaces the list's
    // contents, so "old entry" must be gone.
    port.SetPortLister([listed] { return listed; });
    Ports list{"old entry"};
    port.EnumComPorts(list);
    QCOMPARE(list, sorted);
}

void TstSerialLink::portListerErrorPropagates()
{
    TComPort port;
    // A throwing lister's exception leaves EnumComPorts as it is, and the caller's list stays
    // unchanged.
    port.SetPortLister([]() -> Ports {
        throw EComPort(EComPort::TOrigin::System, "Unable to list the serial ports: Permission denied", EACCES);
    });
    Ports list{"COM1"};
    const EComPort e = expectThrow([&] { port.EnumComPorts(list); });
    QCOMPARE(std::string(e.what()), std::string("Unable to list the serial ports: Permission denied"));
    QCOMPARE(list, Ports{"COM1"});
}

void TstSerialLink::mergePorts_data()
{
    QTest::addColumn<Ports>("found");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<Ports>("merged");
    // The extra string is split on ':'. Its paths follow the found ones in their given order;
    // empty entries are skipped, and a path already present is kept only at its first place.
    QTest::newRow("unset") << Ports{"/dev/ttyS0"} << "" << Ports{"/dev/ttyS0"};
    QTest::newRow("one path") << Ports{} << "/dev/pts/3" << Ports{"/dev/pts/3"};
    QTest::newRow("two paths") << Ports{"/dev/ttyUSB0"} << "/dev/pts/3:/dev/pts/4"
                               << Ports{"/dev/ttyUSB0", "/dev/pts/3", "/dev/pts/4"};
    QTest::newRow("empty entries ignored") << Ports{} << "::/dev/pts/3:::/dev/pts/4:"
                                           << Ports{"/dev/pts/3", "/dev/pts/4"};
    QTest::newRow("only separators") << Ports{} << ":::" << Ports{};
    QTest::newRow("duplicates once") << Ports{"/dev/ttyUSB0"} << "/dev/pts/3:/dev/ttyUSB0:/dev/pts/3"
                                     << Ports{"/dev/ttyUSB0", "/dev/pts/3"};
}

void TstSerialLink::mergePorts()
{
    QFETCH(Ports, found);
    QFETCH(QString, extra);
    QFETCH(Ports, merged);
    QCOMPARE(TComPort::MergePorts(found, extra.toStdString()), merged);
}

void TstSerialLink::systemPortsIncludeExtraPaths()
{
    PtyPair a, b;
    // b, a, an empty entry and b again. The variable is emptied straight after the enumeration, so
    // a failing check below cannot leave it set for later tests.
    qputenv("VORSEND_EXTRA_PORTS", (b.slavePath() + ":" + a.slavePath() + "::" + b.slavePath()).toLocal8Bit());
    TComPort port;
    Ports list;
    port.EnumComPorts(list);
    qputenv("VORSEND_EXTRA_PORTS", "");
    // 1L so both sides have the long type std::count returns here, as QCOMPARE needs matching
    // types.
    QCOMPARE(std::count(list.begin(), list.end(), a.devicePath()), 1L);
    QCOMPARE(std::count(list.begin(), list.end(), b.devicePath()), 1L);
    // The merged list must still be in the lister's case-insensitive order, extra paths included.
    QVERIFY(std::is_sorted(list.begin(), list.end(), [](const std::string &x, const std::string &y) {
        return QString::fromStdString(x).compare(QString::fromStdString(y), Qt::CaseInsensitive) < 0;
    }));
    for (const std::string &name : list)
        QVERIFY2(!name.empty() && name[0] == '/', name.c_str());  // full device paths
}

void TstSerialLink::hangupReportedOnceAndClosed()
{
    // Closing the master end hangs up the slave. The fault must be reported once, with the port
    // already closed inside the handler, and without a busy loop afterwards.
    Link link;
    std::vector<std::string> faults;
    bool connectedInHandler = true;
    link.port.OnLinkFault = [&](const EComPort &e) {
        faults.push_back(e.what());
        connectedInHandler = link.port.Connected();
    };
    const double cpuBefore = processCpuSeconds();
    link.pty.closeMaster();
    QTest::qWait(300);  // a dead line would keep Qt's error signal firing meanwhile
    const double spent = processCpuSeconds() - cpuBefore;

    QCOMPARE(int(faults.size()), 1);
    QVERIFY2(faults[0].rfind("Lost the link on com port " + link.pty.devicePath() + ": ", 0) == 0, faults[0].c_str());
    QVERIFY(!connectedInHandler);
    QVERIFY(!link.port.Connected());
    // a line reported over and over would take the 300 ms on the processor
    QVERIFY2(spent < 0.1, qPrintable(QStringLiteral("%1 s of CPU").arg(spent)));
    const EComPort e = expectThrow([&] { link.port.WriteStr("AT\r"); });
    QVERIFY(e.Origin() == EComPort::TOrigin::Caller);

    // The device is back (a new pair standing in for the replugged modem).
    PtyPair back;
    // The same port object and handlers work on a new device after the fault, and no second fault
    // is reported.
    link.port.SetPort(back.devicePath());
    link.port.Open();
    link.port.WriteStr("AT\r");
    QCOMPARE(back.collect(3), QByteArray("AT\r"));
    back.send("OK");
    QVERIFY(link.waitReceived(2));
    QCOMPARE(int(faults.size()), 1);
}

void TstSerialLink::writeAfterHangupReportsOnce()
{
    // The master is closed and the write comes before the event loop sees the hang-up.
    Link link;
    int faults = 0;
    link.port.OnLinkFault = [&](const EComPort &) { ++faults; };
    link.pty.closeMaster();
    // Written before the event loop noticed: the write reports the fault.
    const EComPort e = expectThrow([&] { link.port.WriteStr("AT+CBC\r"); });
    // This write reports the fault itself, as a System error, and closes the port. OnLinkFault is
    // then never called, and the closed line does not keep the processor busy.
    QVERIFY(e.Origin() == EComPort::TOrigin::System);
    QVERIFY2(QString::fromStdString(e.what()).startsWith("Unable to write to com port " + link.pty.slavePath() + ": "),
             e.what());
    QVERIFY(!link.port.Connected());
    const double cpuBefore = processCpuSeconds();
    QTest::qWait(300);
    QCOMPARE(faults, 0);
    QVERIFY2(processCpuSeconds() - cpuBefore < 0.1, "the closed line keeps the processor busy");
}

// A core application without a GUI; its event loop still drives qWait, qWaitFor and the port's
// notifications.
QTEST_GUILESS_MAIN(TstSerialLink)
#include "tst_seriallink.moc"
