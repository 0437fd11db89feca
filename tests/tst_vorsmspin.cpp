// vorsms pin as a user runs it against a simulated phone whose SIM is
// locked: a ready SIM left alone, the right and the wrong PIN with the tries
// left read in each form phones give them, the last try kept from the phone,
// the PIN file's owner and mode, the PUK, a send on a locked SIM, and the
// codes found in nothing the run wrote.
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// codesAppearInNothingWritten looks for each of these three strings in the phone's log, in the
// history files and in every run's output, so each must turn up only where a code leaked.
constexpr const char *Pin = "7391";
constexpr const char *WrongPin = "2846";
constexpr const char *Puk = "58203614";
// The start of the line a command prints on a locked SIM; sendOnLockedSimNamesTheCommand adds the
// port's path to it and looks for the whole line.
const QString WantsPin = QStringLiteral("the SIM wants its PIN: vorsms pin --port ");

// Arguments for SimphoneProcess that lock its SIM with Pin and Puk. The default of 3 tries means
// one wrong PIN leaves "2 tries left"; tries 1 puts the next PIN on its last try. The form picks
// how the phone reports tries left.
QStringList lockedSim(const QString &form = QStringLiteral("cpinr"), int tries = 3)
{
    return {"--pin", Pin, "--puk", Puk, "--pin-tries", QString::number(tries), "--pin-tries-form", form};
}

// The lines the phone received, in order.
QStringList received(const SimphoneProcess &phone)
{
    // Splits the log on '\n' and keeps only lines marked "rx ", so the phone's own answers never
    // match.
    QStringList out;
    for (const QString &line : phone.log().split('\n'))
        if (line.contains(QLatin1String("rx ")))
            out << line;
    return out;
}

// A substring test on received lines. "AT+CPIN=" shows whether any code was entered, and "AT+CPIN"
// also catches the AT+CPIN? query, which shows whether the port was used at all.
bool receivedAny(const SimphoneProcess &phone, const QString &text)
{
    for (const QString &line : received(phone))
        if (line.contains(text))
            return true;
    return false;
}

// input goes to vorsms pin's standard input, one code per line; more goes after the port, for
// example --last-try, --puk or --pin-file.
VorsmsRun pin(const SimphoneProcess &phone, const QByteArray &input, const QStringList &more = {})
{
    return RunVorsms(QStringList{"pin", "--port", phone.path()} + more, input);
}

// With --no-history nothing is recorded. The exit code tells whether the SIM is open: 0 once
// unlocked, 2 while it still wants a code.
VorsmsRun send(const SimphoneProcess &phone)
{
    return RunVorsms({"send", "--port", phone.path(), "--no-history", "--to", "111", "hello"});
}

// Returns an empty path if the file cannot be opened. The permissions are set after close, and
// callers may change them again with chmod.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text, QFile::Permissions mode)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(text);
    f.close();
    f.setPermissions(mode);
    return path;
}

}  // namespace

class TestVorsmsPin : public QObject {
    Q_OBJECT
private slots:
    void readySimIsLeftAlone();
    void pinEntered_data();
    void pinEntered();
    void lastTryNeverReachesThePhone();
    void pinFile_data();
    void pinFile();
    void pinFileOfAnotherUser();
    void pukAndNewPin();
    void sendOnLockedSimNamesTheCommand();
    void watchIsNeverGivenThePin();
    void codesAppearInNothingWritten();
};

void TestVorsmsPin::readySimIsLeftAlone()
{
    // No lockedSim arguments, so the SIM is ready: the last line the phone gets must be the
    // AT+CPIN? query, with nothing entered after it.
    SimphoneProcess phone({});
    QVERIFY(!phone.path().isEmpty());
    const VorsmsRun r = pin(phone, QByteArray(Pin) + "\n");
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringList{"the SIM is ready; nothing to enter"});
    const QStringList rx = received(phone);
    QVERIFY(!rx.isEmpty());
    QVERIFY2(rx.last().contains("AT+CPIN?"), qPrintable(rx.join('\n')));
}

void TestVorsmsPin::pinEntered_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("said");
    // Two rows for each form of the tries-left answer. With 3 tries, the wrong PIN leaves 2, and
    // the message must read the same whatever form the phone uses.
    for (const char *form : {"cpinr", "qpinc", "huawei", "cpinc", "xpincnt"}) {
        QTest::addRow("%s right", form) << form << QByteArray(Pin) << 0 << "unlocked";
        QTest::addRow("%s wrong", form) << form << QByteArray(WrongPin) << 1 << "wrong PIN: 2 tries left";
    }
}

void TestVorsmsPin::pinEntered()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, code);
    QFETCH(int, exit);
    QFETCH(QString, said);
    SimphoneProcess phone(lockedSim(form));
    const VorsmsRun r = pin(phone, code + "\n");
    QVERIFY2(r.code == exit, qPrintable(r.err));
    QCOMPARE(r.out, QStringList{said});
    // A send afterwards shows the SIM's state: it works after the right PIN and ends with code 2
    // after the wrong one.
    const VorsmsRun s = send(phone);
    if (exit == 0)
        QVERIFY2(s.code == 0, qPrintable(s.err));
    else
        QCOMPARE(s.code, 2);
}

void TestVorsmsPin::lastTryNeverReachesThePhone()
{
    // With one try left, a wrong PIN would lock the SIM behind its PUK. vorsms stops with code 2
    // and sends no AT+CPIN= until --last-try is given.
    SimphoneProcess phone(lockedSim("cpinr", 1));
    const VorsmsRun r = pin(phone, QByteArray(WrongPin) + "\n");
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains("one try left: a wrong PIN now asks for the PUK; give --last-try to enter it"),
             qPrintable(r.err));
    QVERIFY2(!receivedAny(phone, "AT+CPIN="), qPrintable(received(phone).join('\n')));
    // Given, it is entered.
    const VorsmsRun last = pin(phone, QByteArray(Pin) + "\n", {"--last-try"});
    QVERIFY2(last.code == 0, qPrintable(last.err));
    QCOMPARE(last.out, QStringList{"unlocked"});
}

void TestVorsmsPin::pinFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("exit");
    // Only the owner's read and write bits are accepted. A group or other read bit ends the run
    // with code 2 before the port is opened.
    QTest::addRow("0600 taken") << 0600 << 0;
    QTest::addRow("0644 refused") << 0644 << 2;
    QTest::addRow("0640 refused") << 0640 << 2;
}

void TestVorsmsPin::pinFile()
{
    QFETCH(int, mode);
    QFETCH(int, exit);
    QTemporaryDir dir;
    const QString path = writeFile(dir, "pin", QByteArray(Pin) + "\n", QFile::ReadOwner | QFile::WriteOwner);
    // chmod sets the row's exact octal mode, replacing the 0600 given by writeFile.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    SimphoneProcess phone(lockedSim());
    const VorsmsRun r = pin(phone, QByteArray(), {"--pin-file", path});
    QVERIFY2(r.code == exit, qPrintable(r.err));
    if (exit == 0) {
        QCOMPARE(r.out, QStringList{"unlocked"});
    } else {
        QVERIFY2(r.err.contains("make it 0600"), qPrintable(r.err));
        QVERIFY2(!receivedAny(phone, "AT+CPIN"), "refused before the port was touched");
    }
}

void TestVorsmsPin::pinFileOfAnotherUser()
{
    // Handing the file to uid and gid 65534 with chown needs root, so other users skip this test.
    if (::getuid() != 0)
        QSKIP("only root can give a file to another user");
    QTemporaryDir dir;
    const QString path = writeFile(dir, "pin", QByteArray(Pin) + "\n", QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    SimphoneProcess phone(lockedSim());
    const VorsmsRun r = pin(phone, QByteArray(), {"--pin-file", path});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("is not yours"), qPrintable(r.err));
    QVERIFY(!receivedAny(phone, "AT+CPIN"));
}

void TestVorsmsPin::pukAndNewPin()
{
    SimphoneProcess phone(lockedSim("cpinr", 1));
    // The last PIN spent on purpose: the SIM wants its PUK.
    const VorsmsRun wrong = pin(phone, QByteArray(WrongPin) + "\n", {"--last-try"});
    QCOMPARE(wrong.code, 1);
    QVERIFY2(wrong.out.value(0).startsWith("wrong PIN: 0 tries left"), qPrintable(wrong.out.join('\n')));
    const VorsmsRun asPin = pin(phone, QByteArray(Pin) + "\n");
    QCOMPARE(asPin.code, 2);
    QVERIFY2(asPin.err.contains("vorsms pin --puk"), qPrintable(asPin.err));
    // With --puk, standard input gives the PUK on its first line and the new PIN, 1357, on its
    // second.
    const VorsmsRun puk = pin(phone, QByteArray(Puk) + "\n1357\n", {"--puk"});
    QVERIFY2(puk.code == 0, qPrintable(puk.err));
    QCOMPARE(puk.out, QStringList{"unlocked"});
    QVERIFY2(send(phone).code == 0, "the SIM is open after the PUK");
}

void TestVorsmsPin::sendOnLockedSimNamesTheCommand()
{
    SimphoneProcess phone(lockedSim());
    const VorsmsRun s = send(phone);
    QCOMPARE(s.code, 2);
    QVERIFY2(s.err.contains(WantsPin + phone.path()), qPrintable(s.err));
}

void TestVorsmsPin::watchIsNeverGivenThePin()
{
    // The watch and the later pin run share this XDG_RUNTIME_DIR. That is where pin finds the
    // watch that holds the port.
    QTemporaryDir runtime;
    SimphoneProcess phone({});  // the refusal comes before any question to the phone
    QProcess watch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    watch.setProcessEnvironment(env);
    watch.start(QStringLiteral(VORSMS_BINARY), {"watch", "--port", phone.path(), "--no-history"});
    QVERIFY(watch.waitForStarted());
    QDeadlineTimer deadline(10000);
    bool listening = false;
    while (!listening && !deadline.hasExpired() && watch.state() == QProcess::Running) {
        QTest::qWait(100);
        // The watch is taken as listening once a *.sock appears under vorsend. QDir::System is
        // needed because sockets are not regular files.
        listening = !QDir(runtime.filePath("vorsend")).entryList({"*.sock"}, QDir::System).isEmpty();
    }
    if (!listening) {
        watch.kill();
        watch.waitForFinished(3000);
        QFAIL("the watch did not start");
    }
    const VorsmsRun r = RunVorsms({"pin", "--port", phone.path()}, QByteArray(Pin) + "\n",
                                  {"XDG_RUNTIME_DIR=" + runtime.path()});
    watch.kill();
    watch.waitForFinished(3000);
    QCOMPARE(r.code, 2);
    // The refusal must come before any code reaches the phone, so no AT+CPIN= is received.
    QVERIFY2(r.err.contains("a watch holds"), qPrintable(r.err));
    QVERIFY(!receivedAny(phone, "AT+CPIN="));
}

void TestVorsmsPin::codesAppearInNothingWritten()
{
    QTemporaryDir dir;
    const QString history = dir.filePath("history.sqlite");
    SimphoneProcess phone(lockedSim());
    QList<VorsmsRun> runs;
    // In order: a wrong PIN, a send on the locked SIM, the right PIN, a send that works, and a
    // history listing. Codes pass through each path that could write them.
    runs << pin(phone, QByteArray(WrongPin) + "\n");
    runs << RunVorsms({"send", "--port", phone.path(), "--history", history, "--to", "111", "before"});
    runs << pin(phone, QByteArray(Pin) + "\n");
    runs << RunVorsms({"send", "--port", phone.path(), "--history", history, "--to", "111", "after"});
    runs << RunVorsms({"history", "--history", history});
    QCOMPARE(runs[2].out, QStringList{"unlocked"});
    QCOMPARE(runs[3].code, 0);
    QByteArray written = phone.log().toUtf8();
    // The log must contain the AT+CPIN= lines; otherwise the code's absence from it below would
    // prove nothing.
    QVERIFY(written.contains("AT+CPIN="));  // the log has the lines, masked
    // Every file in the folder is read, so a journal beside history.sqlite is searched too.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);  // with the journal, if any
    QVERIFY(files.contains("history.sqlite"));
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        written += f.readAll();
    }
    for (const VorsmsRun &r : runs)
        written += r.out.join('\n').toUtf8() + r.err.toUtf8();
    // Every log, file and output is joined into one buffer, so a single check per code covers all
    // of them.
    QVERIFY(!written.contains(Pin));
    QVERIFY(!written.contains(WrongPin));
    QVERIFY(!written.contains(Puk));
}

QTEST_GUILESS_MAIN(TestVorsmsPin)
#include "tst_vorsmspin.moc"
