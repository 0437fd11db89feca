// An open refused because another process holds the port: the error names
// that process, and gives the udev rule when it is ModemManager. The holders
// are real child processes on real pseudo-terminals.
#include "portholders.h"
#include "fewerrights.h"
#include "ptypair.h"
#include "seriallink.h"
#include "vorsmsrun.h"

#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// LockFile and ExclusiveOpen hold the port as another program does;
// FarEnd holds the master beside an exclusive open of the slave, as the
// program playing the other end of the line does.
enum class Hold { LockFile, ExclusiveOpen, FarEnd };
// Who tries the open: this user (root without the right that overrides an
// exclusive open), or nobody, who cannot see root's open files.
enum class Opener { ThisUser, Nobody };

std::string readAll(int fd)
{
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, std::size_t(n));
    return out;
}

// A child process named command holding device until destroyed, either by
// Qt's lock file or by an exclusive open (TIOCEXCL) as ModemManager does.
class THolderProcess {
public:
    THolderProcess(const PtyPair &pty, Hold hold, const std::string &command)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // Only what it holds on purpose: not the fixture's ends of the pair.
            if (hold != Hold::FarEnd)
                ::close(pty.masterFd());
            ::close(pty.slaveFd());
            ::prctl(PR_SET_NAME, command.c_str());
            std::string report = "held";
            QLockFile lock(QString::fromStdString(PortHolders::LockFilePath(pty.devicePath())));
            int fd = -1;
            if (hold == Hold::LockFile) {
                if (!lock.tryLock(0))
                    report = "cannot take the lock file";
            } else {
                fd = ::open(pty.devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                if (fd < 0 || ::ioctl(fd, TIOCEXCL) != 0)
                    report = "cannot open exclusively";
            }
            (void)!::write(ready[1], report.data(), report.size());
            ::close(ready[1]);
            char c;
            (void)!::read(release[0], &c, 1);  // until the test lets go
            if (hold == Hold::LockFile)
                lock.unlock();
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        if (pid_ > 0)
            report_ = readAll(ready[0]);
        ::close(ready[0]);
    }
    ~THolderProcess()
    {
        if (release_ >= 0)
            ::close(release_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    bool holding() const { return report_ == "held"; }
    std::string report() const { return report_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    std::string report_;
};

// Opens device in a child process as opener; "opened", or the error's code
// and text as "code|text".
std::string openInChild(const std::string &device, Opener opener)
{
    const auto child = RunWithFewerRights(
        opener == Opener::Nobody ? FewerRights::Nobody : FewerRights::NoExclusiveOverride, [&] {
            TComPort port;
            port.SetPort(device);
            try {
                port.Open();
            } catch (const EComPort &e) {
                return std::to_string(e.SystemCode()) + "|" + e.what();
            }
            return std::string("opened");
        });
    return child ? child->text : "cannot give up rights";
}

} // namespace

Q_DECLARE_METATYPE(Hold)
Q_DECLARE_METATYPE(Opener)

class TstPortHolders : public QObject {
    Q_OBJECT
private slots:
    void busyOpenNamesHolder_data();
    void busyOpenNamesHolder();
    void lockFileOfDeadProcessIsNoHolder();
    void heldPortRefusedForRootToo_data();
    void heldPortRefusedForRootToo();
    void ownOpenAndFarEndAreNoHolders_data();
    void ownOpenAndFarEndAreNoHolders();
    void vorsmsForceOpensAHeldPort();
};

void TstPortHolders::busyOpenNamesHolder_data()
{
    QTest::addColumn<Hold>("hold");
    QTest::addColumn<QString>("command");
    QTest::addColumn<Opener>("opener");
    QTest::addColumn<QString>("system");  // what Qt says before the holder
    QTest::addColumn<QString>("tail");    // appended; <pid> is the holder's
    QTest::addColumn<bool>("advice");     // the ModemManager udev rule follows
    QTest::newRow("lock file with a live PID")
        << Hold::LockFile << "gsm-logger" << Opener::ThisUser << "Permission error while locking the device"
        << ". It is held by process <pid> (gsm-logger)" << false;
    QTest::newRow("exclusive open")
        << Hold::ExclusiveOpen << "minicom" << Opener::ThisUser << "Device or resource busy"
        << ". It is held by process <pid> (minicom)" << false;
    QTest::newRow("exclusive open by ModemManager")
        << Hold::ExclusiveOpen << "ModemManager" << Opener::ThisUser << "Device or resource busy"
        << ". It is held by process <pid> (ModemManager). ModemManager probes modems" << true;
    QTest::newRow("ModemManager as root, its open files hidden from the user")
        << Hold::ExclusiveOpen << "ModemManager" << Opener::Nobody << "Device or resource busy"
        << ". The system does not show this user which process holds it, but ModemManager is running "
           "(process <pid>). ModemManager probes modems"
        << true;
}

void TstPortHolders::busyOpenNamesHolder()
{
    QFETCH(Hold, hold);
    QFETCH(QString, command);
    QFETCH(Opener, opener);
    QFETCH(QString, system);
    QFETCH(QString, tail);
    QFETCH(bool, advice);
    if (opener == Opener::Nobody && ::geteuid() != 0)
        QSKIP("needs root: the holder must be a user whose open files the opener cannot see");
    if (opener == Opener::Nobody && !PortHolders::Running("ModemManager").empty())
        QSKIP("a real ModemManager runs here; the text would name it instead of the stand-in");
    PtyPair pty;
    QCOMPARE(::chmod(pty.slavePath().toLocal8Bit().constData(), 0666), 0);
    THolderProcess holder(pty, hold, command.toStdString());
    QVERIFY2(holder.holding(), holder.report().c_str());
    // Nobody else has the device open: the text can only come from the holder.
    pty.closeSlaveKeeper();

    const std::string report = openInChild(pty.devicePath(), opener);
    tail.replace("<pid>", QString::number(holder.pid()));
    const QString start = QString::number(EBUSY) + "|Unable to open com port " + pty.slavePath() + ": " + system
                          + tail;
    QVERIFY2(QString::fromStdString(report).startsWith(start), report.c_str());
    QCOMPARE(report.find("ID_MM_DEVICE_IGNORE") != std::string::npos, advice);
    if (advice) {
        // A pseudo-terminal has no USB ids: the rule shows where they go.
        QVERIFY2(report.find("ATTRS{idVendor}==\"<vendor>\", ATTRS{idProduct}==\"<product>\", "
                             "ENV{ID_MM_DEVICE_IGNORE}=\"1\"")
                     != std::string::npos,
                 report.c_str());
        QVERIFY2(report.find("/etc/udev/rules.d/") != std::string::npos, report.c_str());
    } else {
        QCOMPARE(QString::fromStdString(report), start);  // nothing after the holder
    }
}

// A lock file left by a program that died is Qt's to clear, not a holder.
void TstPortHolders::lockFileOfDeadProcessIsNoHolder()
{
    PtyPair pty;
    const std::string path = PortHolders::LockFilePath(pty.devicePath());
    QVERIFY(!path.empty());
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    QFile stale(QString::fromStdString(path));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // As Qt writes it: PID, program, host.
    stale.write(QByteArray::number(dead) + "\ntst_portholders\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    QVERIFY(PortHolders::FromLockFile(pty.devicePath()).empty());
    TComPort port;
    port.SetPort(pty.devicePath());
    port.Open();  // Qt takes the stale lock over
    QVERIFY(port.Connected());
    port.Close();
    QFile::remove(QString::fromStdString(path));
}

// Root's open goes past another program's exclusive open, and Qt reads the
// lock of the name it was given only: the holder is looked up before the
// open, for everyone, the port reached through a symbolic link the same.
void TstPortHolders::heldPortRefusedForRootToo_data()
{
    QTest::addColumn<Hold>("hold");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("throughLink");  // opened by a symbolic link's name
    QTest::addColumn<bool>("asRoot");       // only root is let past this hold
    QTest::addColumn<bool>("advice");
    QTest::newRow("exclusive open") << Hold::ExclusiveOpen << "minicom" << false << true << false;
    QTest::newRow("exclusive open by ModemManager") << Hold::ExclusiveOpen << "ModemManager" << false << true << true;
    QTest::newRow("exclusive open, the port by a symbolic link")
        << Hold::ExclusiveOpen << "minicom" << true << true << false;
    QTest::newRow("lock file of the device's own name, the port by a symbolic link")
        << Hold::LockFile << "gsm-logger" << true << false << false;
}

void TstPortHolders::heldPortRefusedForRootToo()
{
    QFETCH(Hold, hold);
    QFETCH(QString, command);
    QFETCH(bool, throughLink);
    QFETCH(bool, asRoot);
    QFETCH(bool, advice);
    if (asRoot && ::geteuid() != 0)
        QSKIP("the kernel refuses this open to anyone but root: the rows above");
    PtyPair pty;
    THolderProcess holder(pty, hold, command.toStdString());
    QVERIFY2(holder.holding(), holder.report().c_str());
    pty.closeSlaveKeeper();
    QTemporaryDir dir;
    const QString path = throughLink ? dir.filePath("modem") : pty.slavePath();
    if (throughLink)
        QVERIFY(QFile::link(pty.slavePath(), path));

    TComPort port;
    port.SetPort(path.toStdString());
    try {
        port.Open();
        QFAIL("opened");
    } catch (const EPortHeld &e) {
        QCOMPARE(e.SystemCode(), EBUSY);
        const QString text = QString::fromStdString(e.what());
        const QString start = "Unable to open com port " + path + ": Device or resource busy. It is held by process "
                              + QString::number(holder.pid()) + " (" + command + ")";
        QVERIFY2(text.startsWith(start), qPrintable(text));
        QCOMPARE(text.contains("ID_MM_DEVICE_IGNORE"), advice);
        if (!advice)
            QCOMPARE(text, start);
    } catch (const EComPort &e) {
        QFAIL(e.what());
    }
    QVERIFY(!port.Connected());
    // Asked to, it opens the port all the same.
    port.SetOpenHeld(true);
    port.Open();
    QVERIFY(port.Connected());
    port.WriteStr("AT\r");
    QCOMPARE(pty.collect(3), QByteArray("AT\r"));
    port.Close();
}

// This process's own open is no other program's; nor is the far end of a
// pseudo-terminal, holding the master beside an exclusive slave left so.
void TstPortHolders::ownOpenAndFarEndAreNoHolders_data()
{
    QTest::addColumn<bool>("farEnd");  // else this process holds it exclusively
    QTest::newRow("this process's own exclusive open") << false;
    QTest::newRow("the far end of the pseudo-terminal") << true;
}

void TstPortHolders::ownOpenAndFarEndAreNoHolders()
{
    QFETCH(bool, farEnd);
    if (::geteuid() != 0)
        QSKIP("an exclusive open refuses anyone but root, held by whoever");
    PtyPair pty;
    std::unique_ptr<THolderProcess> holder;
    int own = -1;
    if (farEnd) {
        holder = std::make_unique<THolderProcess>(pty, Hold::FarEnd, "simphone");
        QVERIFY2(holder->holding(), holder->report().c_str());
    } else {
        own = ::open(pty.devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(own >= 0);
        QCOMPARE(::ioctl(own, TIOCEXCL), 0);
    }
    pty.closeSlaveKeeper();
    QVERIFY(PortHolders::HeldPastTheSystem(pty.devicePath()).empty());
    TComPort port;
    port.SetPort(pty.devicePath());
    port.Open();
    QVERIFY(port.Connected());
    port.Close();
    if (own >= 0)
        ::close(own);
}

// vorsms refuses a held port with its holder's name and what opens it
// anyway; --force opens it, says so, and the work is done.
void TstPortHolders::vorsmsForceOpensAHeldPort()
{
    if (::geteuid() != 0)
        QSKIP("the kernel refuses this open to anyone but root, --force or not");
    PtyPair pty;
    THolderProcess holder(pty, Hold::ExclusiveOpen, "minicom");
    QVERIFY2(holder.holding(), holder.report().c_str());
    const QString held = QStringLiteral("process %1 (minicom)").arg(holder.pid());

    const VorsmsRun refused = RunVorsms({"query", "--wait", "1", "--port", pty.slavePath(), "maker"});
    QCOMPARE(refused.code, 2);
    QVERIFY2(refused.err.contains("vorsms: Unable to open com port " + pty.slavePath() +
                                  ": Device or resource busy. It is held by " + held +
                                  "; --force opens it all the same"),
             qPrintable(refused.err));
    QCOMPARE(pty.drain(), QByteArray());

    QProcess forced;
    forced.start(QStringLiteral(VORSMS_BINARY), {"query", "--force", "--wait", "2", "--port", pty.slavePath(), "maker"});
    QVERIFY(forced.waitForStarted());
    const QByteArray asked = pty.collectUntil([](const QByteArray &b) { return b.contains("AT+GMI\r"); });
    QVERIFY2(asked.contains("AT+GMI\r"), asked.constData());
    pty.send("\r\nACME\r\n\r\nOK\r\n");
    QVERIFY(forced.waitForFinished(5000));
    const QString err = QString::fromUtf8(forced.readAllStandardError());
    QVERIFY2(forced.exitCode() == 0, qPrintable(err));
    QCOMPARE(QString::fromUtf8(forced.readAllStandardOutput()), QStringLiteral("ACME\n"));
    QVERIFY2(err.contains("vorsms: --force: opening " + pty.slavePath() + " though " + held + " holds it"),
             qPrintable(err));
}

QTEST_GUILESS_MAIN(TstPortHolders)
#include "tst_portholders.moc"
