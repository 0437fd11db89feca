// The dialects of device families: for each, the lines it takes as the
// phone's own reports (heard or passed over) and those it leaves to the
// answer; its finals and prompts; that a vendor's keeps every line the
// generic one takes out of answers; the command driver reading a session's
// stream as its dialect says; and the registry: names, look-up, and the
// dialect a phone's AT+GMI / AT+GMM answers choose.
#include <QtTest>

#include <algorithm>

#include "commanddriver.h"
#include "dialects.h"
#include "replyscanner.h"

namespace {

// Looks a dialect up by the name a row gives. A name the registry lacks stops the whole run with
// qFatal instead of failing one row, so a misspelt row cannot pass as a mere failure.
const TDialect &dialect(const QString &name)
{
    const TDialect *d = FindDialect(name.toStdString());
    if (!d)
        qFatal("no dialect %s", qPrintable(name));
    return *d;
}

// "answer", or "heard" / "passed over", with " +pdu" for a code with a PDU line.
QString taken(const TDialect &d, const std::string &line, const std::string &command)
{
    // The command on the line is passed along because a code the command asks for is its answer:
    // "+CREG: 0,1" during "AT+CREG?" comes out "answer", while "+CREG: 1" during "AT+CSQ" comes
    // out "heard".
    const TUnsolicitedCode *code = d.FindUnsolicited(line, command);
    if (!code)
        return "answer";
    // A found code reads "heard" when its use is Route and "passed over" for any other use;
    // withPdu adds " +pdu", so "+CMT: ,24" in the generic dialect reads "heard +pdu".
    return QString(code->use == TUnsolicitedCode::TUse::Route ? "heard" : "passed over") + (code->withPdu ? " +pdu" : "");
}

}  // namespace

// QtTest runs each slot that has a matching _data slot once per row added there;
// genericPreferences, driverReadsItsDialect and dialectNames run once.
class TestDialects : public QObject {
    Q_OBJECT
private slots:
    void unsolicited_data();
    void unsolicited();
    void vendorsKeepGenericCodes_data();
    void vendorsKeepGenericCodes();
    void finals_data();
    void finals();
    void prompts_data();
    void prompts();
    void bootAndReadyLines_data();
    void bootAndReadyLines();
    void genericPreferences();
    void driverReadsItsDialect();
    void dialectFor_data();
    void dialectFor();
    void findDialect_data();
    void findDialect();
    void dialectNames();
};

void TestDialects::unsolicited_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("command");  // on the line; empty: none
    QTest::addColumn<QString>("taken");
    // Rows are plain C strings so the table reads one case per line; an empty command stands for
    // no command on the line and reaches FindUnsolicited as an empty std::string.
    struct Row {
        const char *name, *dialect, *line, *command, *taken;
    };
    // Two rows pin the edges of matching: "^" alone is an answer while "^SOMETHINGNEW:1" is heard,
    // so a caret line needs a name after the caret; "+CMTIX: 1" is an answer, so "+CMTI" matches
    // by its whole name and not as a prefix.
    const Row rows[] = {
        {"new message", "generic", "+CMTI: \"SM\",3", "", "heard"},
        {"new message during a command", "generic", "+CMTI: \"SM\",3", "AT+CSQ", "heard"},
        {"delivered message, PDU next", "generic", "+CMT: ,24", "", "heard +pdu"},
        {"status report, PDU next", "generic", "+CDS: 25", "", "heard +pdu"},
        {"stored status report", "generic", "+CDSI: \"SR\",1", "", "heard"},
        {"cell broadcast, PDU next", "generic", "+CBM: 88", "", "heard +pdu"},
        {"registration", "generic", "+CREG: 1", "AT+CSQ", "heard"},
        {"registration asked for", "generic", "+CREG: 0,1", "AT+CREG?", "answer"},
        {"ring", "generic", "RING", "ATD5551234;", "heard"},
        {"call ended, other command", "generic", "NO CARRIER", "AT+CBC", "heard"},
        {"call result of a dial", "generic", "NO CARRIER", "ATD5551234;", "answer"},
        {"call result of an answer", "generic", "BUSY", "ATA", "answer"},
        {"Huawei signal", "generic", "^RSSI:17", "", "heard"},
        {"Huawei boot", "generic", "^BOOT:1,0,0,0", "AT+CMGL=4", "heard"},
        {"Huawei data counters", "generic", "^DSFLOWRPT:0000,0,0", "", "heard"},
        {"any other caret line", "generic", "^SOMETHINGNEW:1", "", "heard"},
        {"a caret alone", "generic", "^", "", "answer"},
        {"caret line asked for", "generic", "^SYSINFO:2,3,0,5,1", "AT^SYSINFO", "answer"},
        {"Wavecom", "generic", "+WIND: 4", "", "heard"},
        {"ZTE SIM state", "generic", "+ZUSIMR:2", "", "heard"},
        {"ZTE service", "generic", "+ZPASR: \"UMTS\"", "", "heard"},
        {"information line", "generic", "+CSQ: 17,99", "AT+CSQ", "answer"},
        {"maker answer", "generic", "Simphone Devices", "AT+GMI", "answer"},
        {"a listing entry", "generic", "+CMGL: 1,1,,23", "AT+CMGL=4", "answer"},
        {"+CMTI's name only", "generic", "+CMTIX: 1", "", "answer"},
        {"Huawei: boot passed over", "huawei", "^BOOT:1,0,0,0", "", "passed over"},
        {"Huawei: counters passed over", "huawei", "^DSFLOWRPT:0000,0,0", "AT+CSQ", "passed over"},
        {"Huawei: signal heard", "huawei", "^RSSI:17", "", "heard"},
        {"Huawei: other caret lines heard", "huawei", "^MODE:5,4", "", "heard"},
        {"Huawei: boot asked for", "huawei", "^BOOT:1,0,0,0", "AT^BOOT?", "answer"},
        {"Huawei: new message", "huawei", "+CMTI: \"ME\",1", "", "heard"},
        {"Huawei: call result of a dial", "huawei", "NO CARRIER", "ATD1;", "answer"},
        {"Wavecom: ready", "wavecom", "+WIND: 4", "", "heard"},
        {"Wavecom: status report", "wavecom", "+CDS: 25", "", "heard +pdu"},
        {"ZTE: SIM state passed over", "zte", "+ZUSIMR:2", "", "passed over"},
        {"ZTE: service heard", "zte", "+ZPASR: \"UMTS\"", "", "heard"},
        {"ZTE: network name heard", "zte", "+ZDONR: \"Net\",234,10,\"CS_PS\",\"ROAM_OFF\"", "", "heard"},
        {"ZTE: information line", "zte", "+CSQ: 17,99", "AT+CSQ", "answer"},
    };
    for (const Row &r : rows)
        QTest::newRow(r.name) << r.dialect << QByteArray(r.line) << QByteArray(r.command) << r.taken;
}

void TestDialects::unsolicited()
{
    QFETCH(QString, dialect);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, command);
    QFETCH(QString, taken);
    // The leading :: picks the file's helper functions, which the slot's locals named dialect and
    // taken would otherwise hide.
    QCOMPARE(::taken(::dialect(dialect), line.toStdString(), command.toStdString()), taken);
}

// A vendor's dialect refines the generic one: every line the generic one
// keeps out of answers stays out, with or without a command on the line.
void TestDialects::vendorsKeepGenericCodes_data()
{
    QTest::addColumn<QString>("dialect");
    // Every registered name but generic gets a row, so a dialect added to the registry is checked
    // here with no new row.
    for (const std::string &name : DialectNames())
        if (name != "generic")
            QTest::newRow(name.c_str()) << QString::fromStdString(name);
}

void TestDialects::vendorsKeepGenericCodes()
{
    QFETCH(QString, dialect);
    const TDialect &vendor = ::dialect(dialect);
    const TDialect &generic = GenericDialect();
    for (const TUnsolicitedCode &code : generic.unsolicited) {
        // A made-up line for each generic code: a code with startsName gets "X:1" glued on, any
        // other gets ": 1", so a code named +CMTI is tried as "+CMTI: 1".
        const std::string line = code.startsName ? code.name + "X:1" : code.name + ": 1";
        // Each line is tried with no command, an ordinary query and a dial, since handling can
        // hang on the command on the line, as NO CARRIER is an answer to ATD and heard otherwise.
        for (const char *command : {"", "AT+CSQ", "ATD1;"}) {
            const TUnsolicitedCode *g = generic.FindUnsolicited(line, command);
            const TUnsolicitedCode *v = vendor.FindUnsolicited(line, command);
            // Only presence and withPdu are compared: a vendor may turn a heard code into one
            // passed over, as Huawei does with ^BOOT, but must still keep it out of answers and
            // still take its PDU line.
            QVERIFY2(bool(g) == bool(v), (line + " during " + command).c_str());
            if (g)
                QCOMPARE(v->withPdu, g->withPdu);
        }
    }
    // Finals and prompts are not refined at all: each vendor's lists must equal the generic ones.
    QCOMPARE(vendor.otherFinals, generic.otherFinals);
    QCOMPARE(vendor.inlinePrompts, generic.inlinePrompts);
    QCOMPARE(vendor.promptLines, generic.promptLines);
}

void TestDialects::finals_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QByteArray>("line");
    // kind -1 marks a line ParseFinal must refuse; code defaults to -1 for finals that carry no
    // number, and only the "+CMS ERROR: 302" row sets one.
    QTest::addColumn<int>("kind");  // -1: no final
    QTest::addColumn<int>("code");
    using K = TFinalResult::TKind;
    // Every row is repeated for every dialect, Huawei's refusal lines included, which holds
    // because all dialects share the generic finals.
    for (const std::string &name : DialectNames()) {
        const QString d = QString::fromStdString(name);
        const auto row = [&](const char *what, const char *line, int kind, int code = -1) {
            QTest::addRow("%s: %s", name.c_str(), what) << d << QByteArray(line) << kind << code;
        };
        row("OK", "OK", int(K::Ok));
        // Blanks around OK are allowed, but case and trailing letters are not: "ok" and "OKAY" are
        // no finals.
        row("OK with blanks", "  OK ", int(K::Ok));
        row("ERROR", "ERROR", int(K::Error));
        row("+CMS ERROR number", "+CMS ERROR: 302", int(K::CmsError), 302);
        // A +CME ERROR with text instead of a number keeps code -1.
        row("+CME ERROR text", "+CME ERROR: SIM not inserted", int(K::CmeError));
        row("NO CARRIER", "NO CARRIER", int(K::Other));
        row("NO DIALTONE", "NO DIALTONE", int(K::Other));
        row("Huawei refusal", "COMMAND NOT SUPPORT", int(K::Other));
        row("Huawei refusal of arguments", "TOO MANY PARAMETERS", int(K::Other));
        row("lower case", "ok", -1);
        row("OK and more", "OKAY", -1);
        row("an information line", "+CSQ: 17,99", -1);
        row("a report", "+CMTI: \"SM\",3", -1);
    }
}

void TestDialects::finals()
{
    QFETCH(QString, dialect);
    QFETCH(QByteArray, line);
    QFETCH(int, kind);
    QFETCH(int, code);
    TFinalResult r;
    // Kind is compared as -1 when ParseFinal returns false; when it returns true, r.line must be
    // the line trimmed, so "  OK " gives "OK".
    const bool final = ::dialect(dialect).ParseFinal(line.toStdString(), r);
    QCOMPARE(final ? int(r.kind) : -1, kind);
    if (final) {
        QCOMPARE(r.code, code);
        QCOMPARE(QByteArray::fromStdString(r.line), line.trimmed());
    }
}

// The replies the scanner finds in each dialect, split anywhere.
void TestDialects::prompts_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("replies");  // "P" prompt, "F <line>" final, "L <line>"
    for (const std::string &name : DialectNames()) {
        const QString d = QString::fromStdString(name);
        // The send prompt "> " has no line end after it, so the scanner must hand it out as soon
        // as it sees it; the echoed "AT+CMGS=5" before it, ended by "\r\r\n", comes out as a line.
        QTest::addRow("%s: prompt without line end", name.c_str())
            << d << QByteArray("AT+CMGS=5\r\r\n> ") << QStringList{"L AT+CMGS=5", "P"};
        QTest::addRow("%s: bare > line", name.c_str()) << d << QByteArray("\r\n>\r\n") << QStringList{"P"};
        // A ">" is a prompt only when it stands alone at a line's start: "A > B" and ">>" stay
        // lines.
        QTest::addRow("%s: > inside a line", name.c_str())
            << d << QByteArray("\r\nA > B\r\n\r\nOK\r\n") << QStringList{"L A > B", "F OK"};
        QTest::addRow("%s: >> is a line", name.c_str()) << d << QByteArray("\r\n>>\r\n") << QStringList{"L >>"};
    }
}

void TestDialects::prompts()
{
    QFETCH(QString, dialect);
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, replies);
    // The stream is fed one byte at a time, two at a time, then whole, each into a fresh scanner,
    // so a split anywhere must give the same replies; with 2, "\r\n>\r\n" goes in as "\r\n",
    // ">\r", "\n".
    for (int piece : {1, 2, int(stream.size())}) {
        TReplyScanner scanner(::dialect(dialect));
        std::vector<TPhoneReply> out;
        // mid clips the last piece when the size is not a multiple of piece.
        for (int i = 0; i < stream.size(); i += piece)
            scanner.Feed(stream.mid(i, piece).toStdString(), out);
        QStringList got;
        for (const TPhoneReply &r : out)
            got << (r.kind == TPhoneReply::TKind::Prompt ? QString("P")
                    : QString(r.kind == TPhoneReply::TKind::Final ? "F " : "L ") + QString::fromStdString(r.line));
        QCOMPARE(got, replies);
    }
}

void TestDialects::bootAndReadyLines_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("boot");
    QTest::addColumn<bool>("ready");
    // "+WIND: 4" is Wavecom's ready line; "+WIND: 3" and "+WIND: 40" are not, so the number must
    // match whole. No row expects a boot line.
    QTest::newRow("Wavecom ready") << "wavecom" << QByteArray("+WIND: 4") << false << true;
    QTest::newRow("Wavecom ready, blanks") << "wavecom" << QByteArray(" +WIND: 4 ") << false << true;
    QTest::newRow("Wavecom not ready yet") << "wavecom" << QByteArray("+WIND: 3") << false << false;
    QTest::newRow("Wavecom, another indication") << "wavecom" << QByteArray("+WIND: 40") << false << false;
    QTest::newRow("generic: none") << "generic" << QByteArray("+WIND: 4") << false << false;
    QTest::newRow("Huawei: its ^BOOT is no boot") << "huawei" << QByteArray("^BOOT:1,0,0,0") << false << false;
}

void TestDialects::bootAndReadyLines()
{
    QFETCH(QString, dialect);
    QFETCH(QByteArray, line);
    QFETCH(bool, boot);
    QFETCH(bool, ready);
    // Each line is asked both questions, so a ready line must not also count as a boot line.
    QCOMPARE(::dialect(dialect).IsBootLine(line.toStdString()), boot);
    QCOMPARE(::dialect(dialect).IsReadyLine(line.toStdString()), ready);
}

// What vorsms writes today for any phone, so the generic dialect's data can
// take its place byte for byte.
void TestDialects::genericPreferences()
{
    // The generic notification commands and memories are compared as exact strings; withReports
    // holds two CNMI lines that differ only in the fourth field.
    const TDialect &g = GenericDialect();
    QCOMPARE(g.notifications.withReports, (std::vector<std::string>{"AT+CNMI=2,1,0,1,0", "AT+CNMI=2,1,0,2,0"}));
    QCOMPARE(g.notifications.withoutReports, std::string("AT+CNMI=2,1,0,0,0"));
    QCOMPARE(g.memories.messages, std::string("SM"));
    QCOMPARE(g.memories.reports, std::string("SR"));
    // No registered dialect may carry start commands.
    for (const std::string &name : DialectNames())
        QVERIFY2(dialect(QString::fromStdString(name)).startCommands.empty(), name.c_str());
}

// The same stream through a driver in the generic dialect and, after
// SetDialect, in Huawei's: the answers alike, the lines Huawei's passes over
// heard by no one, the PDU line of a code of either kind never in an answer.
void TestDialects::driverReadsItsDialect()
{
    // In order: ^BOOT, the CSQ answer, ^RSSI, ^DSFLOWRPT, a +CMT with its PDU line, then OK, the
    // stream's only final, which closes the queued AT+CSQ.
    const std::string stream = "\r\n^BOOT:1,0,0,0\r\n+CSQ: 17,99\r\n^RSSI:9\r\n^DSFLOWRPT:0000,0,0\r\n"
                               "\r\n+CMT: ,3\r\n0791AA\r\n\r\nOK\r\n";
    // Each dialect gets a fresh driver; its first lambda takes what the driver writes and drops
    // it, its second gives the time, held at 0.
    for (const char *name : {"generic", "huawei", "zte", "wavecom"}) {
        TMillis now = 0;
        TCommandDriver driver([](const std::string &) {}, [&] { return now; });
        // The dialect is set before anything is queued or fed, and Dialect() must give back the
        // one set, checked by name.
        driver.SetDialect(dialect(name));
        QCOMPARE(QString::fromStdString(driver.Dialect().name), QString(name));
        QStringList heard, answers;
        // Each unsolicited code is recorded as its name, a blank and its PDU, so a code without a
        // PDU reads with a trailing blank, as in "^RSSI ".
        const TSubscription all =
            driver.ListenToAll([&](const TUnsolicited &u) { heard << QString::fromStdString(u.name + " " + u.pdu); });
        TCommandRequest r;
        r.line = "AT+CSQ";
        r.done = [&](const TCommandAnswer &a) {
            for (const std::string &l : a.information)
                answers << QString::fromStdString(l);
            answers << QString::fromStdString(a.final.line);
        };
        driver.Queue(std::move(r));
        driver.Feed(stream);
        // In every dialect the answer is just the CSQ line and OK: no unsolicited line and no PDU
        // line gets into it.
        QCOMPARE(answers, (QStringList{"+CSQ: 17,99", "OK"}));
        // Huawei passes ^BOOT and ^DSFLOWRPT over, so its listener hears only ^RSSI and +CMT; the
        // other dialects hear all four codes in stream order.
        if (QByteArray(name) == "huawei")
            QCOMPARE(heard, (QStringList{"^RSSI ", "+CMT 0791AA"}));
        else
            QCOMPARE(heard, (QStringList{"^BOOT ", "^RSSI ", "^DSFLOWRPT ", "+CMT 0791AA"}));
    }
    // a code passed over takes its PDU line with it
    TCommandDriver driver([](const std::string &) {}, [] { return TMillis(0); });
    // A copy of the generic dialect with +CMT set to Ignore checks that a code passed over still
    // swallows its PDU line: "0791AA" must reach neither the listener nor the answer, while the
    // RING after it is heard.
    TDialect quiet = GenericDialect();
    for (TUnsolicitedCode &c : quiet.unsolicited)
        if (c.name == "+CMT")
            c.use = TUnsolicitedCode::TUse::Ignore;
    driver.SetDialect(quiet);
    QStringList heard, answers;
    const TSubscription all = driver.ListenToAll([&](const TUnsolicited &u) { heard << QString::fromStdString(u.name); });
    TCommandRequest r;
    r.line = "AT";
    // Only information lines are collected, so the empty list expected below shows the PDU line
    // was not taken as one.
    r.done = [&](const TCommandAnswer &a) {
        for (const std::string &l : a.information)
            answers << QString::fromStdString(l);
    };
    driver.Queue(std::move(r));
    driver.Feed("\r\n+CMT: ,3\r\n0791AA\r\nRING\r\n\r\nOK\r\n");
    QCOMPARE(heard, QStringList{"RING"});
    QCOMPARE(answers, QStringList{});
}

void TestDialects::dialectFor_data()
{
    QTest::addColumn<QByteArray>("maker");
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QString>("dialect");
    // Maker answers match regardless of case and of a "+CGMI:" prefix, and the family name is
    // found as a word inside a longer answer such as "Vodafone (Huawei)".
    QTest::newRow("huawei, lower case") << QByteArray("huawei") << QByteArray("E173") << "huawei";
    QTest::newRow("Huawei's full name") << QByteArray("Huawei Technologies Co., Ltd.") << QByteArray("E3372") << "huawei";
    QTest::newRow("with the command's name before") << QByteArray("+CGMI: HUAWEI") << QByteArray("+CGMM: E1750") << "huawei";
    QTest::newRow("an operator's stick made by Huawei") << QByteArray("Vodafone (Huawei)") << QByteArray("K3765") << "huawei";
    QTest::newRow("ZTE CORPORATION") << QByteArray("ZTE CORPORATION") << QByteArray("MF110") << "zte";
    QTest::newRow("ZTE INCORPORATED") << QByteArray("ZTE INCORPORATED") << QByteArray("MF626") << "zte";
    // The model can choose too: Wavecom's band string picks wavecom under another maker, but a
    // maker naming a family wins, as "HUAWEI" with "MULTIBAND 900E" gives huawei.
    QTest::newRow("Wavecom") << QByteArray("WAVECOM MODEM") << QByteArray("MULTIBAND  900E  1800") << "wavecom";
    QTest::newRow("Wavecom's bands, another maker")
        << QByteArray("Sierra Wireless") << QByteArray("MULTIBAND  900E  1800") << "wavecom";
    QTest::newRow("the maker before the model") << QByteArray("HUAWEI") << QByteArray("MULTIBAND 900E") << "huawei";
    // Names inside or joined to another word do not count ("Aztec", "HUAWEIX", "ZTEMF"); neither
    // do a dialect's own name, refusals or empty answers, all of which give generic. Noise bytes
    // around HUAWEI do not hide it.
    QTest::newRow("a name inside another word") << QByteArray("Aztec Devices") << QByteArray("AZTE-1") << "generic";
    QTest::newRow("a longer word") << QByteArray("HUAWEIX") << QByteArray("ZTEMF") << "generic";
    QTest::newRow("a maker without a dialect") << QByteArray("Simphone Devices") << QByteArray("SP-100") << "generic";
    QTest::newRow("a handset") << QByteArray("Nokia") << QByteArray("Nokia 6230") << "generic";
    QTest::newRow("no answers") << QByteArray() << QByteArray() << "generic";
    QTest::newRow("refused") << QByteArray("ERROR") << QByteArray("+CME ERROR: 4") << "generic";
    // The length is given so the NUL byte stays in the model answer.
    QTest::newRow("line noise") << QByteArray("\xff\xfe\x01\x7f") << QByteArray("\x80\x81 \x00", 4) << "generic";
    QTest::newRow("noise around a maker") << QByteArray("\xff\x01HUAWEI\x80") << QByteArray("\xfe") << "huawei";
    QTest::newRow("a dialect's name is no maker") << QByteArray("generic") << QByteArray("wavecom-like") << "generic";
    // The LTE-era families.
    QTest::newRow("Quectel") << QByteArray("Quectel") << QByteArray("EG25") << "quectel";
    // An underscore after a family name does not stop a match: "Quectel_Ltd" and "SIMCOM_SIM800L"
    // still choose their family.
    QTest::newRow("Quectel_Ltd") << QByteArray("Quectel_Ltd") << QByteArray("Quectel_EC25") << "quectel";
    QTest::newRow("SIMCOM INCORPORATED") << QByteArray("SIMCOM INCORPORATED") << QByteArray("SIMCOM_SIM7600E-H") << "simcom";
    QTest::newRow("SIMCOM_Ltd") << QByteArray("SIMCOM_Ltd") << QByteArray("SIMCOM_SIM800L") << "simcom";
    QTest::newRow("Cinterion") << QByteArray("Cinterion") << QByteArray("MC75i") << "cinterion";
    // Gemalto's maker name chooses cinterion. Sierra Wireless with its own model gives sierra,
    // while the earlier row with Wavecom's bands gives wavecom, so that band string outranks
    // Sierra's maker name.
    QTest::newRow("Gemalto") << QByteArray("Gemalto M2M GmbH") << QByteArray("EHS6") << "cinterion";
    QTest::newRow("u-blox") << QByteArray("u-blox") << QByteArray("SARA-R410M-02B") << "ublox";
    QTest::newRow("Telit") << QByteArray("Telit") << QByteArray("LE910C1-EUX") << "telit";
    QTest::newRow("Fibocom") << QByteArray("Fibocom Wireless Inc.") << QByteArray("L850") << "fibocom";
    QTest::newRow("Sierra Wireless, its own module") << QByteArray("Sierra Wireless, Incorporated") << QByteArray("EM7455")
                                                     << "sierra";
    // u-blox needs its full name; a lone word "U" chooses nothing.
    QTest::newRow("a lone U is no u-blox") << QByteArray("U Devices") << QByteArray("U1") << "generic";
}

void TestDialects::dialectFor()
{
    QFETCH(QByteArray, maker);
    QFETCH(QByteArray, model);
    QFETCH(QString, dialect);
    const TDialect &d = DialectFor(maker.toStdString(), model.toStdString());
    QCOMPARE(QString::fromStdString(d.name), dialect);
    // DialectFor gives back the registry's object itself, the same address FindDialect gives for
    // its name, so a caller may keep the reference.
    QCOMPARE(&d, FindDialect(d.name));  // the registry's own, alive as long as the program
}

void TestDialects::findDialect_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("found");
    QTest::newRow("generic") << QByteArray("generic") << true;
    QTest::newRow("huawei") << QByteArray("huawei") << true;
    QTest::newRow("wavecom") << QByteArray("wavecom") << true;
    QTest::newRow("zte") << QByteArray("zte") << true;
    for (const char *name : {"cinterion", "fibocom", "quectel", "sierra", "simcom", "telit", "ublox"})
        QTest::newRow(name) << QByteArray(name) << true;
    // Look-up is exact, case and blanks included: empty, "Huawei", "generic " and names with no
    // family all give null.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("another case") << QByteArray("Huawei") << false;
    QTest::newRow("a blank after") << QByteArray("generic ") << false;
    QTest::newRow("a maker without one") << QByteArray("nokia") << false;
    QTest::newRow("a simulated phone's profile") << QByteArray("usb-modem") << false;
}

void TestDialects::findDialect()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, found);
    const TDialect *d = FindDialect(name.toStdString());
    QCOMPARE(d != nullptr, found);
    // A found dialect carries exactly the name it was asked for.
    if (d)
        QCOMPARE(QByteArray::fromStdString(d->name), name);
}

void TestDialects::dialectNames()
{
    const std::vector<std::string> names = DialectNames();
    // Generic must come first and the rest in sorted order, with no two equal names side by side.
    QVERIFY(names.size() >= 4);
    QCOMPARE(names.front(), std::string("generic"));
    // GenericDialect() must be the registry's own generic entry, not a copy.
    QCOMPARE(&GenericDialect(), FindDialect("generic"));
    QVERIFY(std::is_sorted(names.begin() + 1, names.end()));
    QVERIFY(std::adjacent_find(names.begin(), names.end()) == names.end());
    QCOMPARE(DialectNames(), names);  // the same each time
    // Every listed name must resolve and carry a non-empty about text.
    for (const std::string &n : names) {
        QVERIFY2(FindDialect(n), n.c_str());
        QVERIFY2(!FindDialect(n)->about.empty(), n.c_str());
    }
}

// No application object is built; these tests only feed strings to dialects, scanners and drivers.
QTEST_APPLESS_MAIN(TestDialects)
#include "tst_dialects.moc"
