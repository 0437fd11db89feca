// vorsms as a user runs it against phones that talk as real ones do: a
// Huawei-like stick whose vendor lines fall inside every answer, the listing
// headers and PDU lines of real handsets, a stored message that cannot be
// read, a voice call that ends while a result is awaited, a bare ">" prompt.
// Each is compared with what the plain phone gives.
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

namespace {

using Run = VorsmsRun;

Run vorsms(const QStringList &args)
{
    return RunVorsms(args);
}

// Every vendor line the Huawei profile knows, before each reply unit and
// between two listing entries: no answer goes without them.
const QStringList Chatty{"--profile", "huawei", "--chatter", "100", "--seed", "3"};
const QStringList Sample{"--inbox", INBOX_SAMPLE};

QList<QJsonObject> objects(const QStringList &lines)
{
    QList<QJsonObject> out;
    for (const QString &line : lines)
        out << QJsonDocument::fromJson(line.toUtf8()).object();
    return out;
}

// "indexes: text" of each listed message, the part of the output the
// dialect must not change.
QStringList indexesAndTexts(const QStringList &jsonLines)
{
    QStringList out;
    for (const QJsonObject &o : objects(jsonLines)) {
        QStringList indexes;
        for (const QJsonValue v : o.value("indexes").toArray())
            indexes << QString::number(v.toInt());
        out << indexes.join(',') + ": " + o.value("text").toString();
    }
    return out;
}

QStringList listed(const QStringList &phoneArgs)
{
    SimphoneProcess phone(phoneArgs);
    const Run r = vorsms({"list", "--json", "--port", phone.path()});
    return r.code == 0 ? r.out : QStringList{"exit " + QString::number(r.code) + ": " + r.err};
}

// vorsms watch until `count` messages printed (or 20 s), then SIGINT, which
// prints the one whose part never came. The first message arrives once the
// watch has asked for new messages (after its clean start).
QStringList watched(const QStringList &phoneArgs, int count, QString *err)
{
    // The first arrival after the watch has had time to set the phone up, also on a
    // loaded machine: one before its AT+CNMI is stored unannounced.
    SimphoneProcess phone(
        QStringList{"--arrivals", INBOX_SAMPLE, "--arrival-every", "300", "--first-arrival", "2500"} + phoneArgs);
    QProcess watch;
    watch.start(QStringLiteral(VORSMS_BINARY), {"watch", "--json", "--port", phone.path()});
    if (!watch.waitForStarted())
        return {};
    QByteArray out;
    QDeadlineTimer deadline(20000);
    while (out.count('\n') < count && !deadline.hasExpired()) {
        watch.waitForReadyRead(200);
        out += watch.readAllStandardOutput();
    }
    ::kill(pid_t(watch.processId()), SIGINT);
    watch.waitForFinished(5000);
    out += watch.readAllStandardOutput();
    *err = QString::fromUtf8(watch.readAllStandardError());
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

const QStringList Three{"--to", "111", "--to", "222", "--to", "333"};

}  // namespace

class TestVorsmsDialects : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void queryPrintsOnlyTheAnswer_data();
    void queryPrintsOnlyTheAnswer();
    void listReadsEachDialect_data();
    void listReadsEachDialect();
    void listNamesTheUnreadableOne();
    void watchReadsEachDialect_data();
    void watchReadsEachDialect();
    void sendThroughChatterIsUnchanged();
    void callEndingChangesNoOutcome_data();
    void callEndingChangesNoOutcome();
    void barePromptModemSends();

private:
    QStringList plainList_;   // indexes and texts from the plain phone
    QStringList plainWatch_;  // the same from watch
};

void TestVorsmsDialects::initTestCase()
{
    plainList_ = indexesAndTexts(listed(Sample));
    QCOMPARE(plainList_.size(), 7);
    QString err;
    plainWatch_ = indexesAndTexts(watched({}, 6, &err));
    QVERIFY2(plainWatch_.size() == 7, qPrintable(err));
}

void TestVorsmsDialects::queryPrintsOnlyTheAnswer_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("answer");  // the one line printed

    QTest::newRow("maker") << "maker" << "^Simphone Devices$";
    QTest::newRow("model") << "model" << "^SP-100$";
    QTest::newRow("imei") << "imei" << "^353456789012348$";
    QTest::newRow("battery") << "battery" << "^85 %, on battery$";
    QTest::newRow("operator") << "operator" << "^Simnet Mobile$";
    QTest::newRow("clock") << "clock" << "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$";
    QTest::newRow("centre") << "centre" << "^\\+15550100999$";
}

void TestVorsmsDialects::queryPrintsOnlyTheAnswer()
{
    QFETCH(QString, item);
    QFETCH(QString, answer);
    SimphoneProcess phone(Chatty);
    const Run r = vorsms({"query", "--port", phone.path(), item});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.size() == 1, qPrintable(r.out.join('\n')));
    QVERIFY2(QRegularExpression(answer).match(r.out[0]).hasMatch(), qPrintable(r.out[0]));
    QVERIFY(phone.log().contains("UNSOLICITED ^"));  // the phone did chatter
}

void TestVorsmsDialects::listReadsEachDialect_data()
{
    QTest::addColumn<QStringList>("phone");  // options besides the sample inbox
    QTest::addColumn<bool>("noted");         // each message notes the header's wrong length

    QTest::newRow("Huawei vendor lines between entries") << Chatty << false;
    QTest::newRow("+CMGL no alpha field") << QStringList{"--listing-header", "no-alpha"} << false;
    QTest::newRow("+CMGL blanks after commas") << QStringList{"--listing-header", "blanks"} << false;
    QTest::newRow("+CMGL no status") << QStringList{"--listing-header", "no-status"} << false;
    QTest::newRow("alpha holding a comma") << QStringList{"--listing-header", "alpha"} << false;
    QTest::newRow("lower-case PDUs with a stray trailing quote")
        << QStringList{"--listing-pdu", "lower,trailing-quote"} << false;
    QTest::newRow("PDUs with blanks and a leading quote") << QStringList{"--listing-pdu", "blanks,leading-quote"}
                                                          << false;
    QTest::newRow("header lengths one too many: noted, read")
        << QStringList{"--listing-wrong-length"} << true;
    QTest::newRow("everything at once, through the chatter")
        << (Chatty + QStringList{"--listing-header", "no-alpha", "--listing-pdu", "lower,trailing-quote"}) << false;
}

void TestVorsmsDialects::listReadsEachDialect()
{
    QFETCH(QStringList, phone);
    QFETCH(bool, noted);
    const QStringList lines = listed(Sample + phone);
    QCOMPARE(indexesAndTexts(lines), plainList_);
    for (const QJsonObject &o : objects(lines)) {
        const QString notes = QJsonDocument(o.value("notes").toArray()).toJson(QJsonDocument::Compact);
        QVERIFY2(notes.contains("the header says") == noted, qPrintable(notes));
    }
}

// Slot 3 (the 8-bit message) comes out cut short: the six other messages
// are listed as before, and slot 3 by its index with why it is unreadable.
void TestVorsmsDialects::listNamesTheUnreadableOne()
{
    SimphoneProcess phone(Sample + QStringList{"--unreadable", "3"});
    const Run r = vorsms({"list", "--json", "--port", phone.path()});
    QVERIFY2(r.out.size() == 7, qPrintable(r.out.join('\n') + r.err));
    QStringList readable = plainList_;
    readable.removeAt(2);  // "3: 01027F80FEFF"
    QStringList got;
    QJsonObject unreadable;
    for (const QJsonObject &o : objects(r.out)) {
        if (o.contains("error"))
            unreadable = o;
        else
            got += indexesAndTexts({QJsonDocument(o).toJson(QJsonDocument::Compact)});
    }
    QCOMPARE(got, readable);
    QCOMPARE(unreadable.value("indexes").toArray(), QJsonArray{3});
    QVERIFY2(!unreadable.value("error").toString().isEmpty(), qPrintable(r.out.join('\n')));

    // The same in the blocks a person reads.
    const Run blocks = vorsms({"list", "--port", phone.path()});
    const int at = int(blocks.out.indexOf("index: 3"));
    QVERIFY2(at >= 0, qPrintable(blocks.out.join('\n') + blocks.err));
    QVERIFY2(blocks.out.join('\n').contains("unreadable: "), qPrintable(blocks.out.join('\n')));
}

void TestVorsmsDialects::watchReadsEachDialect_data()
{
    QTest::addColumn<QStringList>("phone");

    QTest::newRow("Huawei vendor lines inside each answer") << Chatty;
    QTest::newRow("+CMGR no alpha field") << QStringList{"--listing-header", "no-alpha"};
    QTest::newRow("+CMGR index repeated") << QStringList{"--listing-header", "index-repeated"};
    QTest::newRow("+CMGR length only") << QStringList{"--listing-header", "length-only"};
    QTest::newRow("+CMGR no status, lower case, stray quote")
        << QStringList{"--listing-header", "no-status", "--listing-pdu", "lower,trailing-quote"};
}

void TestVorsmsDialects::watchReadsEachDialect()
{
    QFETCH(QStringList, phone);
    QString err;
    const QStringList lines = watched(phone, 6, &err);
    QVERIFY2(indexesAndTexts(lines) == plainWatch_, qPrintable(lines.join('\n') + "\n" + err));
}

// Three recipients through the chatty stick print what the quiet one prints.
void TestVorsmsDialects::sendThroughChatterIsUnchanged()
{
    SimphoneProcess quiet({"--profile", "huawei", "--chatter", "0", "--unsolicited", "0"});
    const Run plain = vorsms(QStringList{"send", "--port", quiet.path()} + Three + QStringList{"Hello"});
    QCOMPARE(plain.code, 0);
    QCOMPARE(plain.out, (QStringList{"111 sent ref=1", "222 sent ref=2", "333 sent ref=3"}));

    SimphoneProcess chatty(Chatty);
    const Run r = vorsms(QStringList{"send", "--port", chatty.path()} + Three + QStringList{"Hello"});
    QVERIFY2(r.code == 0, qPrintable(r.out.join('\n') + r.err));
    QCOMPARE(r.out, plain.out);
    QCOMPARE(chatty.log().count("SMS from-centre="), 3);
    QVERIFY(!chatty.log().contains("EARLY INPUT"));
}

void TestVorsmsDialects::callEndingChangesNoOutcome_data()
{
    QTest::addColumn<QString>("ending");  // --call-ends

    QTest::newRow("NO CARRIER and +WIND") << "no-carrier";
    QTest::newRow("BUSY and +WIND") << "busy";
    QTest::newRow("NO ANSWER and +WIND") << "no-answer";
}

// The call ends while the first message's result is awaited: every
// recipient still gets its own result and reference, and no AT+CMGS goes
// out before the one before it was answered.
void TestVorsmsDialects::callEndingChangesNoOutcome()
{
    QFETCH(QString, ending);
    SimphoneProcess phone({"--profile", "handset", "--result-delay", "600", "--call-ends", ending});
    const Run r = vorsms(QStringList{"send", "--port", phone.path()} + Three + QStringList{"Hello"});
    QVERIFY2(r.code == 0, qPrintable(r.out.join('\n') + r.err));
    QCOMPARE(r.out, (QStringList{"111 sent ref=1", "222 sent ref=2", "333 sent ref=3"}));
    const QString log = phone.log();
    QCOMPARE(log.count("SMS from-centre="), 3);
    QVERIFY2(!log.contains("EARLY INPUT"), qPrintable(log));
    QVERIFY(log.contains("UNSOLICITED +WIND: 6,1"));
}

// SIMCom A76xx: the prompt is a ">" line of its own.
void TestVorsmsDialects::barePromptModemSends()
{
    SimphoneProcess phone({"--profile", "handset", "--bare-prompt"});
    const Run r = vorsms(QStringList{"send", "--port", phone.path()} + Three + QStringList{"Hello"});
    QVERIFY2(r.code == 0, qPrintable(r.out.join('\n') + r.err));
    QCOMPARE(r.out, (QStringList{"111 sent ref=1", "222 sent ref=2", "333 sent ref=3"}));
    QCOMPARE(phone.log().count("SMS from-centre="), 3);
}

QTEST_GUILESS_MAIN(TestVorsmsDialects)
#include "tst_vorsmsdialects.moc"
