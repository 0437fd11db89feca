// An open refused because another process holds the port: the error names
// that process, and gives the udev rule when it is ModemManager. The holders
// are real child processes on real pseudo-terminals.
#include "portholders.h"
#include "fewerrights.h"
#include "ptypair.h"
#include "seriallink.h"

#include <QLockFile>
#include <QtTest>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Hold { LockFile, ExclusiveOpen };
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

QTEST_GUILESS_MAIN(TstPortHolders)
#include "tst_portholders.moc"
