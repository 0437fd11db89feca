// vorsms status against the simulated phone: what each kind of phone makes
// of every item, in text and in JSON, an item the phone refuses shown as not
// available with the others still there; and the same through a running
// watch, which holds the port (its own XDG_RUNTIME_DIR, never the user's).
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// The simulated phone's own answers where no option changes them.
const QStringList Usual{
    "maker: Simphone Devices",
    "model: SP-100",
    "revision: 1.0",
    "imei: 353456789012348",
    "sim: ready",
    "pin tries: not available",
    "number: +15550100200",
    "registration: home",
    "technology: not available",
    "operator: Simnet Mobile",
    "operator code: 00101",
    "signal: -79 dBm",
    "memories: SM 0/30, SM 0/30, SM 0/30",
    "centre: +15550100999",
};

// The JSON counterpart of Usual: an item shown as "not available" there is null here, the signal
// is a bare number of dBm, and each of the three memories is an object of its own.
QJsonObject usualJson()
{
    // One object, used three times, matches the three "SM 0/30" of Usual's memories line.
    const QJsonObject sm{{"memory", "SM"}, {"used", 0}, {"total", 30}};
    return QJsonObject{
        {"maker", "Simphone Devices"}, {"model", "SP-100"}, {"revision", "1.0"},
        {"imei", "353456789012348"}, {"sim", "ready"}, {"pin_tries", QJsonValue::Null},
        {"number", "+15550100200"}, {"registration", "home"}, {"technology", QJsonValue::Null},
        {"operator", "Simnet Mobile"}, {"operator_code", "00101"}, {"signal_dbm", -79},
        {"memories", QJsonArray{sm, sm, sm}}, {"centre", "+15550100999"},
    };
}

// Usual with the lines of changed put in the place of theirs, by name.
QStringList withLines(const QStringList &changed)
{
    QStringList lines = Usual;
    for (const QString &line : changed) {
        // The name keeps its ": ", so "operator: X" replaces only the operator line: "operator
        // code: 00101" does not start with "operator: ".
        const QString name = line.section(": ", 0, 0) + ": ";
        bool found = false;
        // Every line with that name is replaced, not just the first; found only records that one
        // was.
        for (QString &l : lines)
            if (l.startsWith(name)) {
                l = line;
                found = true;
            }
        // A changed line naming no item of Usual is a mistake in a row; qFatal ends the whole run
        // rather than let the row compare against the wrong list.
        if (!found)
            qFatal("no item in %s", qPrintable(line));
    }
    return lines;
}

// Usual's JSON with the values of changed put in the place of theirs, by key; a key usualJson
// lacks ends the run as in withLines.
QJsonObject withValues(const QJsonObject &changed)
{
    QJsonObject o = usualJson();
    for (auto it = changed.begin(); it != changed.end(); ++it) {
        if (!o.contains(it.key()))
            qFatal("no key %s", qPrintable(it.key()));
        // insert overwrites the key; a null value keeps the key present, so the comparison demands
        // null rather than absence.
        o.insert(it.key(), it.value());
    }
    return o;
}

// The rows' short way to expect an item as JSON null.
const QJsonValue Null(QJsonValue::Null);

// Polls done every 10 ms; qWait runs the event loop meanwhile, so processes' output keeps
// arriving. done is tried once before the deadline is checked, so a condition already true passes
// even with ms 0.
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

}  // namespace

class TestVorsmsStatus : public QObject {
    Q_OBJECT
private slots:
    void eachPhone_data();
    void eachPhone();
    void askedInOrderAndOperatorFormatPutBack();
    void throughAWatch();
    void noLink();
};

// Each row is the phone's options plus only what differs from Usual and usualJson; every item left
// out is expected exactly as there.
void TestVorsmsStatus::eachPhone_data()
{
    QTest::addColumn<QStringList>("phone");
    QTest::addColumn<QStringList>("changed");   // text lines unlike Usual
    QTest::addColumn<QJsonObject>("values");    // JSON values unlike usualJson

    // No options: the simulated phone's own answers give Usual unchanged.
    QTest::newRow("an older phone at home: AT+CESQ and AT+CEREG refused, AT+CSQ's signal")
        << QStringList{} << QStringList{} << QJsonObject{};
    QTest::newRow("LTE, roaming: RSRP of AT+CESQ, AcT of AT+COPS?, the numeric code")
        << QStringList{"--technology", "lte", "--registration", "roaming", "--operator", "Roam Net",
                       "--operator-code", "20404", "--signal", "20"}
        << QStringList{"registration: roaming", "technology: LTE", "operator: Roam Net", "operator code: 20404",
                       "signal: -93 dBm"}
        << QJsonObject{{"registration", "roaming"}, {"technology", "LTE"}, {"operator", "Roam Net"},
                       {"operator_code", "20404"}, {"signal_dbm", -93}};
    QTest::newRow("UMTS, home: RSCP of AT+CESQ")
        << QStringList{"--technology", "umts", "--signal", "10"}
        << QStringList{"technology: UMTS", "signal: -93 dBm"}
        << QJsonObject{{"technology", "UMTS"}, {"signal_dbm", -93}};
    QTest::newRow("GSM, searching: no operator, no technology")
        << QStringList{"--technology", "gsm", "--registration", "searching"}
        << QStringList{"registration: searching", "operator: not available", "operator code: not available"}
        << QJsonObject{{"registration", "searching"}, {"operator", Null}, {"operator_code", Null}};
    QTest::newRow("LTE, denied")
        << QStringList{"--technology", "lte", "--registration", "denied"}
        << QStringList{"registration: denied", "operator: not available", "operator code: not available",
                       "signal: -99 dBm"}
        << QJsonObject{{"registration", "denied"}, {"operator", Null}, {"operator_code", Null},
                       {"signal_dbm", -99}};
    // Only the items needing the SIM are refused; maker, model, revision, imei, technology and
    // signal stay Usual's.
    QTest::newRow("a SIM wanting its PIN: its tries, the SIM's items refused, the network's shown")
        << QStringList{"--pin", "1234"}
        << QStringList{"sim: PIN", "pin tries: 3", "number: not available", "registration: not registered",
                       "operator: not available", "operator code: not available", "memories: not available",
                       "centre: not available"}
        << QJsonObject{{"sim", "PIN"}, {"pin_tries", 3}, {"number", Null}, {"registration", "not registered"},
                       {"operator", Null}, {"operator_code", Null}, {"memories", Null}, {"centre", Null}};
    // pin tries is not in changed, so this row expects Usual's "not available" and null for it,
    // the SIM's other items as in the row before.
    QTest::newRow("the tries told only by AT+QPINC?: AT+CPINR refused")
        << QStringList{"--pin", "1234", "--pin-tries-form", "qpinc", "--pin-tries", "2"}
        << QStringList{"sim: PIN", "number: not available", "registration: not registered",
                       "operator: not available", "operator code: not available", "memories: not available",
                       "centre: not available"}
        << QJsonObject{{"sim", "PIN"}, {"number", Null}, {"registration", "not registered"},
                       {"operator", Null}, {"operator_code", Null}, {"memories", Null}, {"centre", Null}};
    // An empty --own-number: the phone answers AT+CNUM with no number.
    QTest::newRow("AT+CNUM without a number")
        << QStringList{"--own-number", ""} << QStringList{"number: not available"}
        << QJsonObject{{"number", Null}};
    QTest::newRow("AT+CSQ 99: the signal not known")
        << QStringList{"--signal", "99"} << QStringList{"signal: not available"}
        << QJsonObject{{"signal_dbm", Null}};
    // Text adds "or more" to the highest step; JSON holds just -51.
    QTest::newRow("AT+CSQ 31: the highest step")
        << QStringList{"--signal", "31"} << QStringList{"signal: -51 dBm or more"}
        << QJsonObject{{"signal_dbm", -51}};
}

// Each row runs twice, text then JSON, each pass with a phone of its own, so nothing the first run
// did to the phone shows in the second.
void TestVorsmsStatus::eachPhone()
{
    QFETCH(QStringList, phone);
    QFETCH(QStringList, changed);
    QFETCH(QJsonObject, values);
    for (const bool json : {false, true}) {
        SimphoneProcess p(QStringList{"--profile", "instant"} + phone);
        QVERIFY(!p.path().isEmpty());
        QStringList args{"status", "--port", p.path()};
        if (json)
            args << "--json";
        const VorsmsRun r = RunVorsms(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        if (!json) {
            // A list comparison: the items must come in Usual's order as well as with its values.
            QCOMPARE(r.out, withLines(changed));
            // The text pass has no JSON to check.
            continue;
        }
        // JSON output is the one object on one line.
        QCOMPARE(r.out.size(), 1);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out[0].toUtf8(), &error);
        QVERIFY2(doc.isObject(), qPrintable(r.out[0]));
        // QJsonObject equality wants the same set of keys, so a missing or extra item fails as a
        // wrong value does.
        QCOMPARE(doc.object(), withValues(values));
    }
}

// The items asked one after the other in the order shown; the operator's
// numeric code read with the numeric format, then the names again, as a
// query of the operator after it finds them.
void TestVorsmsStatus::askedInOrderAndOperatorFormatPutBack()
{
    SimphoneProcess p({"--profile", "instant", "--technology", "lte"});
    QVERIFY(!p.path().isEmpty());
    const VorsmsRun r = RunVorsms({"status", "--port", p.path()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString log = p.log();
    // Where the next command must be found; each search starts one past the last match, so the two
    // AT+COPS? are found in turn and the order is enforced.
    qsizetype at = 0;
    for (const char *command : {"AT+CGMI", "AT+CGMM", "AT+CGMR", "AT+CGSN", "AT+CPIN?", "AT+CNUM", "AT+CREG?",
                                "AT+CEREG?", "AT+COPS?", "AT+COPS=3,2", "AT+COPS?", "AT+COPS=3,0", "AT+CSQ",
                                "AT+CESQ", "AT+CPMS?", "AT+CSCA?"}) {
        const qsizetype next = log.indexOf(QLatin1String(command), at);
        QVERIFY2(next >= 0, qPrintable(QString("%1 not asked after %2").arg(command).arg(at)));
        at = next + 1;
    }
    // A status with a ready SIM must not ask for tries at all.
    QVERIFY(!log.contains("AT+CPINR"));  // a ready SIM has no tries to tell
    // Had the numeric format been left set, this query would print the code, not the name.
    const VorsmsRun op = RunVorsms({"query", "--port", p.path(), "operator"});
    QVERIFY2(op.code == 0, qPrintable(op.err));
    QCOMPARE(op.out, QStringList{"Simnet Mobile"});
}

// A watch holds the port: status hands it the work and prints what a
// direct run prints, text and JSON.
void TestVorsmsStatus::throughAWatch()
{
    SimphoneProcess phone({"--profile", "instant", "--technology", "lte", "--registration", "roaming"});
    QVERIFY(!phone.path().isEmpty());
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("run");
    QDir(dir.path()).mkdir("data");
    // The watch and every client share these folders, so the clients find the watch's socket here
    // and the test never touches the user's.
    const QStringList env{"XDG_RUNTIME_DIR=" + dir.filePath("run"), "XDG_DATA_HOME=" + dir.filePath("data")};
    QProcess watch;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString &kv : env)
        e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    watch.setProcessEnvironment(e);
    watch.start(QStringLiteral(VORSMS_BINARY), {"watch", "--port", phone.path()});
    QByteArray err;
    // readAllStandardError drains what it reads, so the text is gathered across polls; "vorsms:
    // watching" tells the watch is ready for clients.
    QVERIFY(waitUntil([&] { err += watch.readAllStandardError(); return err.contains("vorsms: watching"); },
                      15000));

    const VorsmsRun text = RunVorsms({"status", "--port", phone.path()}, {}, env);
    QVERIFY2(text.code == 0, qPrintable(text.err));
    // Through the watch the lines are those a direct run gives for this phone, built from Usual
    // the same way.
    QCOMPARE(text.out, withLines({"registration: roaming", "technology: LTE", "signal: -99 dBm"}));
    const VorsmsRun json = RunVorsms({"status", "--json", "--port", phone.path()}, {}, env);
    QVERIFY2(json.code == 0, qPrintable(json.err));
    QCOMPARE(json.out.size(), 1);
    QCOMPARE(QJsonDocument::fromJson(json.out[0].toUtf8()).object(),
             withValues({{"registration", "roaming"}, {"technology", "LTE"}, {"signal_dbm", -99}}));
    // The port was the watch's: a direct run is refused.
    const VorsmsRun direct = RunVorsms({"status", "--direct", "--port", phone.path()}, {}, env);
    // The port is held by the watch, so --direct fails with 2 and prints nothing as if from the
    // phone.
    QCOMPARE(direct.code, 2);
    QVERIFY(direct.out.isEmpty());

    // terminate sends SIGTERM; the watch is expected to take it as a normal stop and exit 0.
    watch.terminate();
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitCode(), 0);
}

// No link: nothing is printed as if it were the phone's, exit 2.
void TestVorsmsStatus::noLink()
{
    // A port that does not exist: no phone answers anything.
    const VorsmsRun r = RunVorsms({"status", "--port", "/dev/vorsms-none"});
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
}

// A QCoreApplication is enough: qWait and QProcess need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestVorsmsStatus)
#include "tst_vorsmsstatus.moc"
