// The phone's state as values: signal from +CSQ and +CESQ in dBm by TS
// 27.007's tables, registration in both its forms with the technology,
// the operator and its MCC and MNC, the own numbers, the battery and the
// clock in words; each with the malformed answers read as not known.
#include <QtTest>

#include "batterycharge.h"
#include "operatorname.h"
#include "ownnumber.h"
#include "phoneclock.h"
#include "registration.h"
#include "signalanswers.h"

namespace {

// Turns a TSignal into the strings the tables expect. An unknown signal gives "not known".
// Otherwise the dBm value is followed by " or less" when bound is negative, " or more" when it is
// positive, and nothing when it is zero. A non-empty SignalTechnology name is added at the end.
// For example, "+CSQ: 0,99" gives -113 with a negative bound, so "-113 or less". An LTE +CESQ
// gives "-97 LTE".
QString shown(const TSignal &s)
{
    // An unknown signal returns before dbm and bound are read, so their values do not matter in
    // that case.
    if (!s.known)
        return "not known";
    // The bound marks the table's open ends: negative at the floor step, positive at the ceiling
    // step, zero for an exact step in between.
    QString out = QString::number(s.dbm) + (s.bound < 0 ? " or less" : s.bound > 0 ? " or more" : "");
    // The +CSQ rows expect a bare number such as "-79", so the technology name for a +CSQ source
    // must be empty for those rows to pass.
    const std::string tech = SignalTechnology(s.source);
    return tech.empty() ? out : out + " " + QString::fromStdString(tech);
}

}  // namespace

class TestStatusAnswers : public QObject {
    Q_OBJECT
private slots:
    void csq_data();
    void csq();
    void csqTable();
    void cesq_data();
    void cesq();
    void registration_data();
    void registration();
    void technologyNames_data();
    void technologyNames();
    void operatorName_data();
    void operatorName();
    void ownNumbers_data();
    void ownNumbers();
    void battery_data();
    void battery();
    void clock_data();
    void clock();
};

// The two columns are checked separately. A line can be readable and still carry an unknown
// signal: "99" and "32" are well-formed, but 99 is the not-known value and 32 has no step in the
// table. Steps run -113 + 2 * rssi, so 15 gives -83 and 30 gives -53.
void TestStatusAnswers::csq_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("signal");
    QTest::newRow("0: the floor") << QByteArray("+CSQ: 0,99") << true << "-113 or less";
    QTest::newRow("1") << QByteArray("+CSQ: 1,0") << true << "-111";
    QTest::newRow("2") << QByteArray("+CSQ: 2,99") << true << "-109";
    QTest::newRow("15") << QByteArray("+CSQ: 15,3") << true << "-83";
    QTest::newRow("30") << QByteArray("+CSQ: 30,0") << true << "-53";
    QTest::newRow("31: the ceiling") << QByteArray("+CSQ: 31,99") << true << "-51 or more";
    QTest::newRow("99: not known") << QByteArray("+CSQ: 99,99") << true << "not known";
    QTest::newRow("32: no step of the table") << QByteArray("+CSQ: 32,99") << true << "not known";
    // Leading blanks, blanks around the comma, a trailing CR, a lower-case name and no blank after
    // the colon must all still parse.
    QTest::newRow("blanks") << QByteArray("  +CSQ:  17 , 99\r") << true << "-79";
    QTest::newRow("lower case, no blank") << QByteArray("+csq:17,99") << true << "-79";
    // A wrong number of values, letters, a sign or four digits make the whole line unreadable, not
    // just the signal unknown.
    QTest::newRow("one value") << QByteArray("+CSQ: 17") << false << "not known";
    QTest::newRow("three values") << QByteArray("+CSQ: 17,99,5") << false << "not known";
    QTest::newRow("letters") << QByteArray("+CSQ: a,99") << false << "not known";
    QTest::newRow("negative") << QByteArray("+CSQ: -1,99") << false << "not known";
    QTest::newRow("four digits") << QByteArray("+CSQ: 1234,99") << false << "not known";
    QTest::newRow("the name only") << QByteArray("+CSQ:") << false << "not known";
    QTest::newRow("empty") << QByteArray("") << false << "not known";
    // A line headed by any name other than +CSQ is rejected, even when its value would fit the
    // table.
    QTest::newRow("Huawei's ^RSSI") << QByteArray("^RSSI: 17") << false << "not known";
}

// Both columns come from a single ReadCsq call, so parsing and the dBm mapping are checked
// together on each row.
void TestStatusAnswers::csq()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, readable);
    QFETCH(QString, signal);
    const TCsq c = ReadCsq(line.toStdString());
    QCOMPARE(c.readable, readable);
    QCOMPARE(shown(c.signal), signal);
}

// Every step of TS 27.007 8.5: 2 dBm apart, in order, within the bounds.
void TestStatusAnswers::csqTable()
{
    // The start sits below every step, so the first step passes the strict rising check. The last
    // step is -113 + 2 * 31 = -51, the same ceiling the data rows expect.
    int last = -200;
    for (int rssi = 0; rssi <= 31; ++rssi) {
        // The <ber> stays at 99 on every step, so only <rssi> varies through the table.
        const TSignal s = ReadCsq("+CSQ: " + std::to_string(rssi) + ",99").signal;
        QVERIFY(s.known);
        QCOMPARE(s.dbm, -113 + 2 * rssi);
        QVERIFY(s.dbm > last);
        // LowestSignalDbm and HighestSignalDbm are the same bounds the +CESQ rows are held to.
        QVERIFY(s.dbm >= LowestSignalDbm && s.dbm <= HighestSignalDbm);
        last = s.dbm;
    }
}

// Which value sets the signal can be read from the rows. The sixth value gives LTE as -141 + value
// (44 gives -97, 1 gives -140). The third gives UMTS as -121 + value (40 gives -81). The first
// gives GSM as -111 + value (40 gives -71). 99 and 255 mean not given. When LTE and GSM are both
// known, LTE wins.
void TestStatusAnswers::cesq_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("signal");
    QTest::newRow("LTE") << QByteArray("+CESQ: 99,99,255,255,20,44") << true << "-97 LTE";
    // The values 0 and 1 both come out as -140, and only the bound tells them apart: 0 is the
    // floor, read as "or less".
    QTest::newRow("LTE floor") << QByteArray("+CESQ: 99,99,255,255,0,0") << true << "-140 or less LTE";
    QTest::newRow("LTE 1") << QByteArray("+CESQ: 99,99,255,255,0,1") << true << "-140 LTE";
    QTest::newRow("LTE ceiling") << QByteArray("+CESQ: 99,99,255,255,34,97") << true << "-44 or more LTE";
    QTest::newRow("UMTS") << QByteArray("+CESQ: 99,99,40,30,255,255") << true << "-81 UMTS";
    QTest::newRow("UMTS floor") << QByteArray("+CESQ: 99,99,0,0,255,255") << true << "-120 or less UMTS";
    QTest::newRow("UMTS ceiling") << QByteArray("+CESQ: 99,99,96,49,255,255") << true << "-25 or more UMTS";
    QTest::newRow("GSM") << QByteArray("+CESQ: 40,0,255,255,255,255") << true << "-71 GSM";
    QTest::newRow("GSM ceiling") << QByteArray("+CESQ: 63,0,255,255,255,255") << true << "-48 or more GSM";
    QTest::newRow("LTE and GSM known: LTE") << QByteArray("+CESQ: 40,0,255,255,20,44") << true << "-97 LTE";
    QTest::newRow("nothing known") << QByteArray("+CESQ: 99,99,255,255,255,255") << true << "not known";
    // Values past each table (64, 97, 98) leave the line readable but the signal unknown, the same
    // way +CSQ treats 32.
    QTest::newRow("past the tables") << QByteArray("+CESQ: 64,99,97,255,255,98") << true << "not known";
    QTest::newRow("blanks") << QByteArray("+CESQ: 99, 99, 255, 255, 20, 44") << true << "-97 LTE";
    // A missing value, an empty value between commas or letters make the line unreadable. So does
    // a +CSQ line handed to the +CESQ reader.
    QTest::newRow("five values") << QByteArray("+CESQ: 99,99,255,255,20") << false << "not known";
    QTest::newRow("a blank value") << QByteArray("+CESQ: 99,99,,255,20,44") << false << "not known";
    QTest::newRow("letters") << QByteArray("+CESQ: 99,99,255,255,20,4x") << false << "not known";
    QTest::newRow("+CSQ") << QByteArray("+CSQ: 17,99") << false << "not known";
    QTest::newRow("empty") << QByteArray("") << false << "not known";
}

void TestStatusAnswers::cesq()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, readable);
    QFETCH(QString, signal);
    const TCesq c = ReadCesq(line.toStdString());
    QCOMPARE(c.readable, readable);
    QCOMPARE(shown(c.signal), signal);
    // Every known +CESQ signal must also fall within the shared bounds. For these rows to pass,
    // the bounds must reach at least from -140 (LTE floor) to -25 (UMTS ceiling).
    if (c.signal.known)
        QVERIFY(c.signal.dbm >= LowestSignalDbm && c.signal.dbm <= HighestSignalDbm);
}

// The expected text reads "state tech form area cell". A "-" stands for no technology name. Area
// and cell appear only when the line gave them. The stat values 6 and 7 (SMS only) fold into home
// and roaming, 8 into not registered, and 11 into unknown.
void TestStatusAnswers::registration_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("read");  // "state tech form area cell", or "unreadable"
    struct Row {
        const char *name, *line, *read;
    };
    // Per the rows, a first value followed by a second stat makes an answer, as in "+CREG: 0,1". A
    // lone stat, or a stat followed by the area, is unsolicited, as in "+CREG: 1" or "+CREG:
    // 1,\"1A2B\",...". The +CGREG <rac> and the +CEREG PSM times after the AcT are ignored.
    const Row rows[] = {
        {"answer: home", "+CREG: 0,1", "home - answer"},
        {"answer: roaming", "+CREG: 0,5", "roaming - answer"},
        {"answer: searching", "+CREG: 0,2", "searching - answer"},
        {"answer: denied", "+CREG: 0,3", "denied - answer"},
        {"answer: not registered", "+CREG: 0,0", "not registered - answer"},
        {"answer: unknown", "+CREG: 0,4", "unknown - answer"},
        {"answer: SMS only, home", "+CREG: 0,6", "home - answer"},
        {"answer: SMS only, roaming", "+CREG: 0,7", "roaming - answer"},
        {"answer: emergency only", "+CREG: 0,8", "not registered - answer"},
        {"answer: a stat 27.007 lacks", "+CREG: 0,11", "unknown - answer"},
        {"answer with the cell and LTE", "+CREG: 2,1,\"1A2B\",\"00C3D4E5\",7", "home LTE answer 1A2B 00C3D4E5"},
        {"answer with the cell, no AcT", "+CREG: 2,1,\"1A2B\",\"C3D4\"", "home - answer 1A2B C3D4"},
        {"unsolicited: home", "+CREG: 1", "home - unsolicited"},
        {"unsolicited: roaming", "+CREG: 5", "roaming - unsolicited"},
        {"unsolicited with the cell and UMTS", "+CREG: 1,\"1A2B\",\"C3D4\",2", "home UMTS unsolicited 1A2B C3D4"},
        {"unsolicited with the cell, no AcT", "+CREG: 5,\"1A2B\",\"C3D4\"", "roaming - unsolicited 1A2B C3D4"},
        {"unsolicited, hex unquoted", "+CREG: 1,1A2B,C3D4,7", "home LTE unsolicited 1A2B C3D4"},
        {"+CGREG with <rac>", "+CGREG: 2,5,\"1A2B\",\"C3D4\",3,\"01\"", "roaming EDGE answer 1A2B C3D4"},
        {"+CGREG unsolicited", "+CGREG: 2", "searching - unsolicited"},
        {"+CEREG LTE", "+CEREG: 2,1,\"0A0B\",\"01A2B3C4\",7", "home LTE answer 0A0B 01A2B3C4"},
        {"+CEREG without <tac> and <ci>", "+CEREG: 2,1,,,7", "home LTE answer"},
        {"+CEREG NB-IoT with PSM times", "+CEREG: 4,1,\"0A0B\",\"01A2B3C4\",9,,,\"00000000\",\"00100100\"",
         "home NB-IoT answer 0A0B 01A2B3C4"},
        {"blanks, lower case", " +creg:  0 , 1\r", "home - answer"},
        {"no blank after the colon", "+CREG:1", "home - unsolicited"},
        // unreadable
        {"empty", "", "unreadable"},
        {"the name only", "+CREG:", "unreadable"},
        {"letters for <stat>", "+CREG: 0,x", "unreadable"},
        {"a <stat> of three digits", "+CREG: 0,123", "unreadable"},
        {"an <n> of two digits", "+CREG: 12,1", "unreadable"},
        {"<lac> without <ci>", "+CREG: 0,1,\"1A2B\"", "unreadable"},
        {"<lac> not hex", "+CREG: 0,1,\"ZZZZ\",\"C3D4\"", "unreadable"},
        {"a quote left open", "+CREG: 0,1,\"1A2B,\"C3D4\"", "unreadable"},
        {"letters for <AcT>", "+CREG: 0,1,\"1A2B\",\"C3D4\",x", "unreadable"},
        {"another command", "+CGATT: 1", "unreadable"},
    };
    // Each row becomes one data row named by its name. The Row struct only keeps the table
    // compact.
    for (const Row &r : rows)
        QTest::newRow(r.name) << QByteArray(r.line) << QString(r.read);
}

// Rebuilds the same space-joined text from the parsed fields, so one string comparison covers
// state, technology, form, area and cell. The area and cell pair is added only when either is
// non-empty, which is why "+CEREG: 2,1,,,7" ends at "answer".
void TestStatusAnswers::registration()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, read);
    const TRegistration r = ReadRegistration(line.toStdString());
    QString got = "unreadable";
    if (r.readable) {
        const std::string tech = TechnologyName(r.act);
        got = QString::fromStdString(RegistrationStateName(r.state)) + " " +
              (tech.empty() ? QString("-") : QString::fromStdString(tech)) + (r.unsolicited ? " unsolicited" : " answer");
        if (!r.area.empty() || !r.cell.empty())
            got += " " + QString::fromStdString(r.area) + " " + QString::fromStdString(r.cell);
        // Ties the form to <n>: a line counts as unsolicited exactly when no <n> was read, which
        // shows as a negative n.
        QCOMPARE(r.unsolicited, r.n < 0);
    }
    QCOMPARE(got, read);
}

// Only the listed AcT codes have names. -1 (not given), 14 and 99 must give an empty string, which
// the registration and signal texts then show as no technology.
void TestStatusAnswers::technologyNames_data()
{
    QTest::addColumn<int>("act");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "GSM";
    QTest::newRow("2") << 2 << "UMTS";
    QTest::newRow("3") << 3 << "EDGE";
    QTest::newRow("4") << 4 << "HSDPA";
    QTest::newRow("5") << 5 << "HSUPA";
    QTest::newRow("6") << 6 << "HSPA";
    QTest::newRow("7") << 7 << "LTE";
    QTest::newRow("8") << 8 << "EC-GSM-IoT";
    QTest::newRow("9") << 9 << "NB-IoT";
    QTest::newRow("11") << 11 << "NR";
    QTest::newRow("13") << 13 << "LTE+NR";
    QTest::newRow("not given") << -1 << "";
    QTest::newRow("14") << 14 << "";
    QTest::newRow("99") << 99 << "";
}

void TestStatusAnswers::technologyNames()
{
    QFETCH(int, act);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(TechnologyName(act)), name);
}

// The expected text reads "mode format name mcc/mnc act", with -1 for a missing format or AcT. MCC
// and MNC are split only from a numeric name of five or six digits: "26202" gives 262/02 and
// "310410" gives 310/410. "2620" is kept whole. "+COPS: 0" shows two blanks because the name is
// empty.
void TestStatusAnswers::operatorName_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("read");  // "mode format name mcc/mnc act" or "unreadable"
    QTest::newRow("long name") << QByteArray("+COPS: 0,0,\"Vodafone.de\",7") << "0 0 Vodafone.de / 7";
    QTest::newRow("numeric, two-digit MNC") << QByteArray("+COPS: 0,2,\"26202\",7") << "0 2 26202 262/02 7";
    QTest::newRow("numeric, three-digit MNC") << QByteArray("+COPS: 0,2,\"310410\",2") << "0 2 310410 310/410 2";
    QTest::newRow("numeric unquoted") << QByteArray("+COPS: 0,2,26201,7") << "0 2 26201 262/01 7";
    QTest::newRow("numeric of another length: kept, not split") << QByteArray("+COPS: 0,2,\"2620\"")
                                                               << "0 2 2620 / -1";
    QTest::newRow("short name, no AcT") << QByteArray("+COPS: 1,1,\"VF\"") << "1 1 VF / -1";
    QTest::newRow("a comma in the name") << QByteArray("+COPS: 0,0,\"T-Mobile, D\",7") << "0 0 T-Mobile, D / 7";
    QTest::newRow("not registered: the mode only") << QByteArray("+COPS: 0") << "0 -1  / -1";
    QTest::newRow("blanks") << QByteArray("+COPS:  0 , 0 , \"O2 - de\" , 2") << "0 0 O2 - de / 2";
    QTest::newRow("numeric with letters") << QByteArray("+COPS: 0,2,\"26A01\"") << "unreadable";
    QTest::newRow("a format without an operator") << QByteArray("+COPS: 0,0") << "unreadable";
    QTest::newRow("a format 27.007 lacks") << QByteArray("+COPS: 0,3,\"X\"") << "unreadable";
    QTest::newRow("letters for the mode") << QByteArray("+COPS: x") << "unreadable";
    QTest::newRow("a quote left open") << QByteArray("+COPS: 0,0,\"Vodafone") << "unreadable";
    QTest::newRow("five values") << QByteArray("+COPS: 0,0,\"VF\",7,9") << "unreadable";
    // The list form of the test command, with parentheses and empty fields, must be rejected
    // rather than read as a single operator.
    QTest::newRow("the list of AT+COPS=?") << QByteArray("+COPS: (2,\"VF\",\"VF\",\"26202\",7),,(0-4),(0-2)")
                                           << "unreadable";
    QTest::newRow("empty") << QByteArray() << "unreadable";
}

// After %1 and %2 are filled, the three-string arg call fills %3, %4 and %5 at once, and the last
// arg fills %6 with the AcT.
void TestStatusAnswers::operatorName()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, read);
    const TOperator o = ReadOperator(line.toStdString());
    const QString got = o.readable ? QStringLiteral("%1 %2 %3 %4/%5 %6")
                                         .arg(o.mode)
                                         .arg(o.format)
                                         .arg(QString::fromStdString(o.name), QString::fromStdString(o.mcc),
                                              QString::fromStdString(o.mnc))
                                         .arg(o.act)
                                   : QString("unreadable");
    QCOMPARE(got, read);
}

// Each expected entry reads "alpha|number|type". Per the rows, type 145 gains a leading + when the
// number lacks one, while type 129 keeps the number as given. Trailing speed and service values
// are dropped and "OK" lines are skipped. An unparsable line is skipped without dropping the good
// lines after it.
void TestStatusAnswers::ownNumbers_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("numbers");  // "alpha|number|type"
    QTest::newRow("international with +") << QStringList{"+CNUM: \"Own number\",\"+491701234567\",145"}
                                          << QStringList{"Own number|+491701234567|145"};
    QTest::newRow("international without +: put first") << QStringList{"+CNUM: ,\"491701234567\",145"}
                                                        << QStringList{"|+491701234567|145"};
    QTest::newRow("national: as given") << QStringList{"+CNUM: \"\",\"01701234567\",129"}
                                        << QStringList{"|01701234567|129"};
    QTest::newRow("voice and data, with speed and service")
        << QStringList{"+CNUM: \"Voice\",\"+4917012\",145", "+CNUM: \"Data\",\"+4917013\",145,4,0", "OK"}
        << QStringList{"Voice|+4917012|145", "Data|+4917013|145"};
    QTest::newRow("an entry without a number") << QStringList{"+CNUM: \"Own\",\"\",129"} << QStringList{"Own||129"};
    QTest::newRow("blanks") << QStringList{" +CNUM:  \"Own\" , \"+4917012\" , 145\r"} << QStringList{"Own|+4917012|145"};
    QTest::newRow("no type") << QStringList{"+CNUM: \"Own\",\"+49170\""} << QStringList{};
    QTest::newRow("letters in the number") << QStringList{"+CNUM: ,\"49170ABC\",145"} << QStringList{};
    // The type must fit in 0 to 255. The value 999 causes the whole entry to be skipped.
    QTest::newRow("a type past 255") << QStringList{"+CNUM: ,\"49170\",999"} << QStringList{};
    QTest::newRow("a quote left open") << QStringList{"+CNUM: \"Own,\"+49170\",145"} << QStringList{};
    QTest::newRow("a good line after a bad one") << QStringList{"+CNUM: x", "+CNUM: ,\"+4917012\",145"}
                                                 << QStringList{"|+4917012|145"};
    QTest::newRow("no lines") << QStringList{} << QStringList{};
}

// The fields are joined with '|' and the type is written in decimal, so the comparison also checks
// that entries keep the order of their lines.
void TestStatusAnswers::ownNumbers()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, numbers);
    std::vector<std::string> in;
    for (const QString &l : lines)
        in.push_back(l.toStdString());
    QStringList got;
    for (const TOwnNumber &n : ReadOwnNumbers(in))
        got << QString::fromStdString(n.alpha + "|" + n.number + "|" + std::to_string(n.type));
    QCOMPARE(got, numbers);
}

// Per the rows, statuses 0 and 1 give the percentage and the power source, while 2 and 3 give
// words only. A third value in millivolts, or in volts with a V, is shown with three decimals:
// 4100 gives "4.100 V". A lone voltage is accepted with up to three decimals.
void TestStatusAnswers::battery_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("words");
    QTest::newRow("on battery") << QByteArray("+CBC: 0,85") << "85 %, on battery";
    QTest::newRow("on external power") << QByteArray("+CBC: 1,100") << "100 %, on external power";
    QTest::newRow("no battery") << QByteArray("+CBC: 2,0") << "no battery";
    QTest::newRow("power fault") << QByteArray("+CBC: 3,0") << "power fault";
    QTest::newRow("with millivolts") << QByteArray("+CBC: 0,85,4100") << "85 %, on battery, 4.100 V";
    QTest::newRow("with volts") << QByteArray("+CBC: 0,85,3.9V") << "85 %, on battery, 3.900 V";
    QTest::newRow("SIM7600: the voltage only") << QByteArray("+CBC: 3.921V") << "3.921 V";
    QTest::newRow("empty battery") << QByteArray("+CBC: 0,0") << "0 %, on battery";
    QTest::newRow("blanks") << QByteArray(" +CBC:  0 , 85\r") << "85 %, on battery";
    // A status outside 0 to 3, a percentage over 100, too few or too many values, or a fourth
    // decimal all turn the whole answer into "not known".
    QTest::newRow("a status 27.007 lacks") << QByteArray("+CBC: 4,85") << "not known";
    QTest::newRow("past 100 %") << QByteArray("+CBC: 0,101") << "not known";
    QTest::newRow("one number") << QByteArray("+CBC: 0") << "not known";
    QTest::newRow("letters") << QByteArray("+CBC: 0,x") << "not known";
    QTest::newRow("four values") << QByteArray("+CBC: 0,85,4100,1") << "not known";
    QTest::newRow("a V alone") << QByteArray("+CBC: V") << "not known";
    QTest::newRow("four decimals") << QByteArray("+CBC: 3.9211V") << "not known";
    QTest::newRow("the name only") << QByteArray("+CBC:") << "not known";
    QTest::newRow("empty") << QByteArray() << "not known";
}

// Parsing and wording are chained in one call, so an unreadable line is checked through the words
// "not known" it must produce.
void TestStatusAnswers::battery()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, words);
    QCOMPARE(QString::fromStdString(BatteryWords(ReadBattery(line.toStdString()))), words);
}

// The zone counts quarter hours: +04 is 4 * 15 = 60 minutes, giving +01:00. +22 is 330 minutes,
// giving +05:30. -20 is -300 minutes, giving -05:00. A two-digit year is read as 20yy. An empty
// expected string means the line is unreadable.
void TestStatusAnswers::clock_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("iso");
    QTest::newRow("an hour east") << QByteArray("+CCLK: \"26/12/17,14:34:21+04\"") << "2026-12-17T14:34:21+01:00";
    QTest::newRow("UTC") << QByteArray("+CCLK: \"26/12/17,14:34:21+00\"") << "2026-12-17T14:34:21+00:00";
    QTest::newRow("five hours west") << QByteArray("+CCLK: \"26/01/02,03:04:05-20\"") << "2026-01-02T03:04:05-05:00";
    QTest::newRow("half an hour") << QByteArray("+CCLK: \"26/12/17,14:34:21+22\"") << "2026-12-17T14:34:21+05:30";
    QTest::newRow("a quarter hour") << QByteArray("+CCLK: \"26/12/17,14:34:21+23\"") << "2026-12-17T14:34:21+05:45";
    QTest::newRow("one digit of zone") << QByteArray("+CCLK: \"26/12/17,14:34:21+8\"") << "2026-12-17T14:34:21+02:00";
    QTest::newRow("no zone") << QByteArray("+CCLK: \"26/12/17,14:34:21\"") << "2026-12-17T14:34:21";
    QTest::newRow("no quotes") << QByteArray("+CCLK: 26/12/17,14:34:21+04") << "2026-12-17T14:34:21+01:00";
    QTest::newRow("four-digit year") << QByteArray("+CCLK: \"2026/12/17,14:34:21+04\"") << "2026-12-17T14:34:21+01:00";
    QTest::newRow("leap day") << QByteArray("+CCLK: \"24/02/29,00:00:00+00\"") << "2024-02-29T00:00:00+00:00";
    QTest::newRow("blanks") << QByteArray(" +CCLK:  \"26/12/17,14:34:21+04\"\r") << "2026-12-17T14:34:21+01:00";
    QTest::newRow("29 February outside a leap year") << QByteArray("+CCLK: \"25/02/29,00:00:00+00\"") << "";
    QTest::newRow("month 13") << QByteArray("+CCLK: \"26/13/17,14:34:21+04\"") << "";
    QTest::newRow("day 0") << QByteArray("+CCLK: \"26/12/00,14:34:21+04\"") << "";
    QTest::newRow("31 April") << QByteArray("+CCLK: \"26/04/31,14:34:21+04\"") << "";
    QTest::newRow("hour 24") << QByteArray("+CCLK: \"26/12/17,24:00:00+04\"") << "";
    QTest::newRow("minute 60") << QByteArray("+CCLK: \"26/12/17,14:60:00+04\"") << "";
    // +57 is 57 * 15 = 855 minutes, 14 hours and 15 minutes, which is past the 14-hour limit, so
    // the line is rejected.
    QTest::newRow("a zone past 14 hours") << QByteArray("+CCLK: \"26/12/17,14:34:21+57\"") << "";
    QTest::newRow("a sign without a zone") << QByteArray("+CCLK: \"26/12/17,14:34:21+\"") << "";
    QTest::newRow("a zone with a colon") << QByteArray("+CCLK: \"26/12/17,14:34:21+01:00\"") << "";
    QTest::newRow("no seconds") << QByteArray("+CCLK: \"26/12/17,14:34\"") << "";
    QTest::newRow("letters") << QByteArray("+CCLK: \"26/12/1x,14:34:21+04\"") << "";
    QTest::newRow("a quote left open") << QByteArray("+CCLK: \"26/12/17,14:34:21+04") << "";
    QTest::newRow("the name only") << QByteArray("+CCLK:") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

// Readability must agree with the expected text, and an unreadable clock must turn into an empty
// string. A clock with no zone must be written without an offset suffix.
void TestStatusAnswers::clock()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, iso);
    const TPhoneClock c = ReadPhoneClock(line.toStdString());
    QCOMPARE(c.readable, !iso.isEmpty());
    QCOMPARE(QString::fromStdString(ClockIso8601(c)), iso);
}

// No QApplication is created. Each test here calls only readers that take a std::string and
// compares their results.
QTEST_APPLESS_MAIN(TestStatusAnswers)
#include "tst_statusanswers.moc"
