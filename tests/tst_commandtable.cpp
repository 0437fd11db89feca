// vorsms's table of commands, for every command in it: each option it does
// not take is refused with its name (exit 2, the phone untouched), its
// --help names its own options and no other, and with --json every line it
// prints is one JSON object. A command added to the table is checked here
// without a new row; a printing command without a way to run it here fails.
#include "arguments.h"
#include "commandtable.h"
#include "simphoneprocess.h"
#include "usage.h"
#include "vorsmsrun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <functional>

namespace {

// The phone's own number: a message sent there comes back as a new one.
const QString OwnNumber = QStringLiteral("15550100200");
const QString DeliverPdu = QStringLiteral("07914477581006500405816408F9000099309251619580046F3778AE");

bool takes(const TCommand &c, TField f)
{
    const std::vector<TField> options = OptionsOf(c);
    return std::find(options.begin(), options.end(), f) != options.end();
}

// argv as the parser takes it: the strings live as long as this does.
struct Argv {
    explicit Argv(const QStringList &args)
    {
        texts.push_back("vorsms");
        for (const QString &a : args)
            texts.push_back(a.toStdString());
        for (std::string &t : texts)
            pointers.push_back(t.data());
    }
    int argc() const { return int(pointers.size()); }
    char **argv() { return pointers.data(); }
    std::vector<std::string> texts;
    std::vector<char *> pointers;
};

// The option as a user gives it, with a value it accepts where it takes one.
QStringList given(const TFieldEntry &s)
{
    QStringList args{QString::fromLatin1(s.option)};
    if (s.value)
        args << (s.field == TField::Encoding ? QStringLiteral("gsm")
                 : s.field == TField::Memory ? QStringLiteral("SM")
                 : s.field == TField::Dialect ? QStringLiteral("generic")
                                             : QStringLiteral("7"));
    return args;
}

bool allJsonObjects(const QStringList &lines, QString *why)
{
    if (lines.isEmpty()) {
        *why = QStringLiteral("nothing printed");
        return false;
    }
    for (const QString &line : lines) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            *why = "not one JSON object: " + line;
            return false;
        }
    }
    return true;
}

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

}  // namespace

class TestCommandTable : public QObject {
    Q_OBJECT

private slots:
    void foreignOptionsRefused_data();
    void foreignOptionsRefused();
    void foreignOptionRefusedBeforeThePort_data();
    void foreignOptionRefusedBeforeThePort();
    void helpNamesItsOwnOptions_data();
    void helpNamesItsOwnOptions();
    void jsonEveryLine_data();
    void jsonEveryLine();
    void dialectChosen_data();
    void dialectChosen();
};

void TestCommandTable::foreignOptionsRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("complaint");
    for (const TCommand *c : Commands())
        for (const TFieldEntry &s : FieldTable()) {
            if (!s.option || takes(*c, s.field))
                continue;
            const QString name = QString::fromLatin1(c->name);
            QTest::addRow("%s %s", c->name, s.option)
                << (QStringList{name} + given(s))
                << name + ": " + QString::fromLatin1(s.option) + " is not an option of " + name;
        }
}

void TestCommandTable::foreignOptionsRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, complaint);
    Argv argv(args);
    try {
        ParseCommandLine(argv.argc(), argv.argv());
        QFAIL("taken");
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QString::fromStdString(e.what()), complaint);
    }
}

// As the user meets it: exit 2, the complaint, and not a byte to the phone.
void TestCommandTable::foreignOptionRefusedBeforeThePort_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("send --memory") << QStringList{"send", "--to", "333", "--memory", "SM", "hi"};
    QTest::newRow("list --to") << QStringList{"list", "--to", "333"};
    QTest::newRow("delete --unread") << QStringList{"delete", "--unread", "3"};
    QTest::newRow("query --history") << QStringList{"query", "--history", "/tmp/x", "model"};
    QTest::newRow("watch --direct") << QStringList{"watch", "--direct"};
}

void TestCommandTable::foreignOptionRefusedBeforeThePort()
{
    QFETCH(QStringList, args);
    SimphoneProcess phone({"--profile", "instant"});
    QVERIFY(!phone.path().isEmpty());
    args.insert(1, "--port");
    args.insert(2, phone.path());
    const VorsmsRun r = RunVorsms(args, {}, {"VORSMS_HISTORY="});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(" is not an option of " + args[0]), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY2(!phone.log().contains("AT"), qPrintable(phone.log()));
}

void TestCommandTable::helpNamesItsOwnOptions_data()
{
    QTest::addColumn<QString>("command");
    for (const TCommand *c : Commands())
        QTest::newRow(c->name) << QString::fromLatin1(c->name);
}

void TestCommandTable::helpNamesItsOwnOptions()
{
    QFETCH(QString, command);
    const TCommand *c = CommandNamed(command.toStdString());
    QVERIFY(c);
    const VorsmsRun r = RunVorsms({command, "--help"});
    QCOMPARE(r.code, 0);
    const QString help = r.out.join('\n');
    QVERIFY2(help.startsWith("Usage: vorsms " + command + " "), qPrintable(help));
    for (const TFieldEntry &s : FieldTable()) {
        if (!s.option)
            continue;
        const QString option = QString::fromLatin1(s.option);
        const bool named = help.contains(QRegularExpression("(^|[ ,])" + QRegularExpression::escape(option) + "(=|\\s)",
                                                            QRegularExpression::MultilineOption));
        QVERIFY2(named == takes(*c, s.field), qPrintable(option + (named ? " named" : " not named")));
    }
    // The whole help is another text.
    QVERIFY(help != QString::fromStdString(UsageText()).trimmed());
}

void TestCommandTable::jsonEveryLine_data()
{
    QTest::addColumn<QString>("command");
    for (const TCommand *c : Commands())
        if (takes(*c, TField::Json))
            QTest::newRow(c->name) << QString::fromLatin1(c->name);
}

// Each command run with --json as a user would, against the simulated
// phone where it needs one, the history a file of the test's own.
void TestCommandTable::jsonEveryLine()
{
    QFETCH(QString, command);
    QTemporaryDir dir;
    const QString history = dir.filePath("history.sqlite");
    const QStringList env{"XDG_RUNTIME_DIR=" + dir.path(), "VORSMS_HISTORY=" + history,
                          "VORSEND_EXTRA_PORTS=/tmp/vorsms-extra"};
    SimphoneProcess phone({"--profile", "instant"});
    QVERIFY(!phone.path().isEmpty());
    const QStringList at{"--port", phone.path()};
    // A message in the history first, for history to print.
    QCOMPARE(RunVorsms(QStringList{"send"} + at + QStringList{"--to", OwnNumber, "hi"}, {}, env).code, 0);

    VorsmsRun r;
    if (command == "ports") {
        r = RunVorsms({"ports", "--json"}, {}, env);
    } else if (command == "send") {
        r = RunVorsms(QStringList{"send", "--json"} + at + QStringList{"--to", "333", "--to", "444", "hi"}, {}, env);
    } else if (command == "list") {
        r = RunVorsms(QStringList{"list", "--json"} + at, {}, env);
    } else if (command == "delete") {
        r = RunVorsms(QStringList{"delete", "--json"} + at + QStringList{"0", "1"}, {}, env);
    } else if (command == "query") {
        r = RunVorsms(QStringList{"query", "--json"} + at + QStringList{"model"}, {}, env);
    } else if (command == "status") {
        r = RunVorsms(QStringList{"status", "--json"} + at, {}, env);
    } else if (command == "ussd") {
        r = RunVorsms(QStringList{"ussd", "--json"} + at + QStringList{"*100#"}, {}, env);
    } else if (command == "decode") {
        r = RunVorsms({"decode", "--json", DeliverPdu}, {}, env);
    } else if (command == "history") {
        r = RunVorsms({"history", "--json"}, {}, env);
    } else if (command == "watch") {
        // The watch prints the message a client's send brings back.
        QProcess watch;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : env)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        watch.setProcessEnvironment(e);
        watch.start(QStringLiteral(VORSMS_BINARY), QStringList{"watch", "--json"} + at);
        QByteArray err;
        QVERIFY(waitUntil([&] { err += watch.readAllStandardError(); return err.contains("vorsms: watching"); },
                          15000));
        QCOMPARE(RunVorsms(QStringList{"send"} + at + QStringList{"--to", OwnNumber, "back"}, {}, env).code, 0);
        QByteArray out;
        QVERIFY(waitUntil([&] { out += watch.readAllStandardOutput(); return out.contains("back"); }, 15000));
        ::kill(pid_t(watch.processId()), SIGTERM);
        QVERIFY(watch.waitForFinished(10000));
        out += watch.readAllStandardOutput();
        r.code = watch.exitCode();
        r.out = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    } else {
        QFAIL(qPrintable("no way to run " + command + " here: give it one"));
    }
    QString why;
    QVERIFY2(allJsonObjects(r.out, &why), qPrintable(why + "\n" + r.err));
    QVERIFY2(r.code == 0 || command == "delete", qPrintable(r.err));
}

// --dialect: a family by name writes nothing to find it out; auto asks the
// maker and model first; a name no family has is refused before the port.
void TestCommandTable::dialectChosen_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("asked");  // AT+GMI and AT+GMM before the query
    QTest::addColumn<QString>("err");
    QTest::newRow("none") << QString() << 0 << false << QString();
    QTest::newRow("huawei by name") << "huawei" << 0 << false << QString();
    QTest::newRow("auto: the simulated phone is no family's")
        << "auto" << 0 << true << "vorsms: speaking to the phone in the generic dialect\n";
    QTest::newRow("a name no family has") << "nokia" << 2 << false
                                          << "vorsms: invalid --dialect 'nokia': give auto, generic, cinterion, fibocom, huawei, quectel, sierra, simcom, telit, ublox, wavecom, zte\n"
                                             "Try 'vorsms --help' for more information.\n";
}

void TestCommandTable::dialectChosen()
{
    QFETCH(QString, dialect);
    QFETCH(int, code);
    QFETCH(bool, asked);
    QFETCH(QString, err);
    SimphoneProcess phone({"--profile", "instant"});
    QVERIFY(!phone.path().isEmpty());
    QStringList args{"query", "--port", phone.path(), "--direct", "imei"};
    if (!dialect.isEmpty())
        args << "--dialect" << dialect;
    const VorsmsRun r = RunVorsms(args);
    QCOMPARE(r.err, err);
    QCOMPARE(r.code, code);
    const QString log = phone.log();
    QCOMPARE(log.contains("AT+GMI"), asked);
    QCOMPARE(log.contains("AT+GMM"), asked);
    QCOMPARE(log.contains("AT+CGSN"), code == 0);
    if (asked)
        QVERIFY(log.indexOf("AT+GMM") < log.indexOf("AT+CGSN"));
}

QTEST_GUILESS_MAIN(TestCommandTable)
#include "tst_commandtable.moc"
