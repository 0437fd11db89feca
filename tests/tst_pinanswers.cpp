// The SIM's state from AT+CPIN? and the refusals that say it, the tries
// left in each form phones give them (the Huawei one with its PUK count
// before its PIN count), and the AT+CPIN command for a PIN and for a PUK
// with a new PIN: only well-formed codes, and a refusal that never repeats
// the digits.
#include <QtTest>

#include "pinanswers.h"
#include "pinentry.h"

// Each slot checks one of ReadPinState, ReadPinTries with TPinTries::For, or the PIN and PUK
// command builders.
class TestPinAnswers : public QObject {
    Q_OBJECT
private slots:
    void readsTheState_data();
    void readsTheState();
    void readsTheTries_data();
    void readsTheTries();
    void triesForTheState();
    void entryCommand_data();
    void entryCommand();
};

// ReadPinState takes one response line, and the result is checked through PinStateName, so each
// row spells the state the way that function does.
void TestPinAnswers::readsTheState_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("state");  // PinStateName
    struct Row {
        const char *name, *line, *state;
    };
    // Blanks, quotes, any letter case and a left-over CR are tolerated, but an unknown code, an
    // open quote or anything after the code gives unknown. Numeric +CME ERROR codes follow 27.007
    // and +CMS ERROR codes follow 27.005. Huawei ^CPIN is read only with its full field list: with
    // one count it gives unknown even for a known code.
    const Row rows[] = {
        {"ready", "+CPIN: READY", "ready"},
        {"ready, no blank", "+CPIN:READY", "ready"},
        {"ready, quoted", "+CPIN: \"READY\"", "ready"},
        {"ready, lower case, CR left", "+cpin: ready\r", "ready"},
        {"PIN", "+CPIN: SIM PIN", "PIN"},
        {"PIN, two blanks", "+CPIN: SIM  PIN", "PIN"},
        {"PUK", "+CPIN: SIM PUK", "PUK"},
        {"PIN2", "+CPIN: SIM PIN2", "PIN2"},
        {"PUK2", "+CPIN: SIM PUK2", "PUK2"},
        {"phone to SIM", "+CPIN: PH-SIM PIN", "PH-SIM PIN"},
        {"network lock", "+CPIN: PH-NET PIN", "PH-NET PIN"},
        {"corporate lock", "+CPIN: PH-CORP PUK", "PH-CORP PUK"},
        {"SIMCom: not inserted", "+CPIN: NOT INSERTED", "not inserted"},
        {"SIMCom: not ready", "+CPIN: NOT READY", "busy"},
        {"Huawei ^CPIN", "^CPIN: SIM PUK,10,10,0,10,3", "PUK"},
        {"Huawei ^CPIN ready", "^CPIN: READY,,10,3,10,3", "ready"},
        {"+CME ERROR: 10", "+CME ERROR: 10", "not inserted"},
        {"+CME ERROR: 11", "+CME ERROR: 11", "PIN"},
        {"+CME ERROR: 12", "+CME ERROR: 12", "PUK"},
        {"+CME ERROR: 13", "+CME ERROR: 13", "failure"},
        {"+CME ERROR: 14", "+CME ERROR: 14", "busy"},
        {"+CME ERROR: 17", "+CME ERROR: 17", "PIN2"},
        {"+CME ERROR: SIM busy", "+CME ERROR: SIM busy", "busy"},
        {"+CME ERROR: SIM not inserted", "+CME ERROR: SIM not inserted", "not inserted"},
        {"+CMS ERROR: 310", "+CMS ERROR: 310", "not inserted"},
        {"+CMS ERROR: 311", "+CMS ERROR: 311", "PIN"},
        {"+CMS ERROR: 314", "+CMS ERROR: 314", "busy"},
        {"+CMS ERROR: 316", "+CMS ERROR: 316", "PUK"},
        // nothing said
        {"empty", "", "unknown"},
        {"the name only", "+CPIN:", "unknown"},
        {"a code 27.007 lacks", "+CPIN: SIM PON", "unknown"},
        {"more after the code", "+CPIN: READY,3", "unknown"},
        {"a quote left open", "+CPIN: \"READY", "unknown"},
        {"another refusal", "+CME ERROR: 3", "unknown"},
        {"plain ERROR", "ERROR", "unknown"},
        {"OK", "OK", "unknown"},
        {"the tries, not the state", "+CPINR: SIM PIN,3,3", "unknown"},
        {"Huawei ^CPIN cut short", "^CPIN: SIM PIN,3", "unknown"},
    };
    // Each row becomes one test row named by its first field.
    for (const Row &r : rows)
        QTest::newRow(r.name) << QByteArray(r.line) << QString(r.state);
}

void TestPinAnswers::readsTheState()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, state);
    // Comparing names instead of enum values makes a failing row print readable text.
    QCOMPARE(QString::fromStdString(PinStateName(ReadPinState(line.toStdString()))), state);
}

// A count stays -1 where no line gives one. +CPINR gives one code per line with its count and an
// optional default; +QPINC gives PIN and PUK for SC, and PIN2 and PUK2 for P2. +CPINC and +XPINCNT
// give PIN, PIN2, PUK, PUK2 in that order.
void TestPinAnswers::readsTheTries_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("tries");  // pin puk pin2 puk2
    QTest::newRow("+CPINR, a line a code")
        << QStringList{"+CPINR: SIM PIN,3,3", "+CPINR: SIM PUK,10,10", "+CPINR: SIM PIN2,2,3", "+CPINR: SIM PUK2,9,10"}
        << "3 10 2 9";
    QTest::newRow("+CPINR quoted, no default") << QStringList{"+CPINR: \"SIM PIN\",1", "+CPINR: \"SIM PUK\",10,10"}
                                               << "1 10 -1 -1";
    // A line for a lock other than the four SIM codes is passed over.
    QTest::newRow("+CPINR for a lock beside") << QStringList{"+CPINR: PH-NET PIN,3,3", "+CPINR: SIM PIN,2,3"}
                                              << "2 -1 -1 -1";
    QTest::newRow("Quectel +QPINC") << QStringList{"+QPINC: \"SC\",3,10"} << "3 10 -1 -1";
    QTest::newRow("Quectel +QPINC with PIN2") << QStringList{"+QPINC: \"SC\",2,10", "+QPINC: \"P2\",3,9"} << "2 10 3 9";
    // <code>,[<times>],<puk_times>,<pin_times>,<puk2_times>,<pin2_times>
    QTest::newRow("Huawei ^CPIN: the PUK's before the PIN's") << QStringList{"^CPIN: SIM PIN,2,9,2,8,1"}
                                                              << "2 9 1 8";
    // SIM PUK,7,7,0,10,3 gives PUK 7, PIN 0, PUK2 10 and PIN2 3, so "0 7 3 10"; the PIN's 0 is
    // kept as a count. The ready row below leaves its first count empty.
    QTest::newRow("Huawei ^CPIN waiting for the PUK") << QStringList{"^CPIN: SIM PUK,7,7,0,10,3"} << "0 7 3 10";
    QTest::newRow("Huawei ^CPIN ready") << QStringList{"^CPIN: READY,,10,3,10,3"} << "3 10 3 10";
    // 3,2,10,9 in +CPINC order comes out as "3 10 2 9" in the column's order.
    QTest::newRow("+CPINC: PIN, PIN2, PUK, PUK2") << QStringList{"+CPINC: 3,2,10,9"} << "3 10 2 9";
    QTest::newRow("+XPINCNT: PIN, PIN2, PUK, PUK2") << QStringList{"+XPINCNT: 1,3,10,8"} << "1 10 3 8";
    QTest::newRow("blanks") << QStringList{" +CPINC:  3 , 2 ,10, 9\r"} << "3 10 2 9";
    // +CPINR sets the PIN to 2 first; +QPINC's PIN 3 does not replace it, but its PUK 10 fills the
    // empty slot.
    QTest::newRow("the first to say wins, the next fills in")
        << QStringList{"+CPINR: SIM PIN,2,3", "+QPINC: \"SC\",3,10"} << "2 10 -1 -1";
    QTest::newRow("among other lines") << QStringList{"+CPIN: SIM PIN", "", "+CPINC: 3,3,10,10", "OK"}
                                       << "3 10 3 10";
    // 0 is a real count, distinct from -1.
    QTest::newRow("no tries left") << QStringList{"+CPINC: 0,3,10,10"} << "0 10 3 10";

    QTest::newRow("nothing") << QStringList{} << "-1 -1 -1 -1";
    QTest::newRow("letters for a count") << QStringList{"+CPINR: SIM PIN,x,3"} << "-1 -1 -1 -1";
    QTest::newRow("+CPINR without a count") << QStringList{"+CPINR: SIM PIN"} << "-1 -1 -1 -1";
    QTest::newRow("+CPINR of a code 27.007 lacks") << QStringList{"+CPINR: SIM PON,3,3"} << "-1 -1 -1 -1";
    QTest::newRow("+QPINC cut short") << QStringList{"+QPINC: \"SC\",3"} << "-1 -1 -1 -1";
    QTest::newRow("+QPINC of another facility") << QStringList{"+QPINC: \"PN\",3,10"} << "-1 -1 -1 -1";
    QTest::newRow("^CPIN cut short") << QStringList{"^CPIN: SIM PIN,3,10,3"} << "-1 -1 -1 -1";
    QTest::newRow("^CPIN of a code 27.007 lacks") << QStringList{"^CPIN: SIM PON,3,10,3,10,3"} << "-1 -1 -1 -1";
    // A line with fewer counts than its form needs yields none at all. In a full line, a blank,
    // too large or negative count leaves only its own slot at -1, as the next three rows show.
    QTest::newRow("+CPINC cut short") << QStringList{"+CPINC: 3,3,10"} << "-1 -1 -1 -1";
    QTest::newRow("+CPINC with a blank count") << QStringList{"+CPINC: 3,,10,10"} << "3 10 -1 10";
    // Counts run from 0 to 99, so 100 is dropped to -1.
    QTest::newRow("a count past 99") << QStringList{"+CPINC: 100,3,10,10"} << "-1 10 3 10";
    QTest::newRow("a negative count") << QStringList{"+XPINCNT: -1,3,10,10"} << "-1 10 3 10";
}

void TestPinAnswers::readsTheTries()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, tries);
    std::vector<std::string> in;
    for (const QString &l : lines)
        in.push_back(l.toStdString());
    const TPinTries t = ReadPinTries(in);
    // Joining the four counts into one string lets a single compare show them all.
    QCOMPARE(QStringLiteral("%1 %2 %3 %4").arg(t.pin).arg(t.puk).arg(t.pin2).arg(t.puk2), tries);
}

void TestPinAnswers::triesForTheState()
{
    // In +CPINC order this gives PIN 1, PIN2 2, PUK 9 and PUK2 8. For returns the count of the
    // code a state names, and -1 for states naming none of the four.
    const TPinTries t = ReadPinTries({"+CPINC: 1,2,9,8"});
    QCOMPARE(t.For(TPinState::SimPin), 1);
    QCOMPARE(t.For(TPinState::SimPin2), 2);
    QCOMPARE(t.For(TPinState::SimPuk), 9);
    QCOMPARE(t.For(TPinState::SimPuk2), 8);
    QCOMPARE(t.For(TPinState::Ready), -1);
    QCOMPARE(t.For(TPinState::PhoneSimPin), -1);
}

// A null newPin asks for a PIN entry; any other, even an empty one, asks for a PUK entry. line is
// the built command, empty when refused, and refused is the reason, empty when accepted.
void TestPinAnswers::entryCommand_data()
{
    QTest::addColumn<QByteArray>("code");    // the PIN, or the PUK
    QTest::addColumn<QByteArray>("newPin");  // a PUK's new PIN; null: a PIN entry
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("refused");
    // This is null, unlike the QByteArray("") that the row "PUK, no new PIN" uses for an empty new
    // PIN.
    const QByteArray pin;  // null
    QTest::newRow("PIN of 4") << QByteArray("1234") << pin << "AT+CPIN=\"1234\"" << "";
    QTest::newRow("PIN of 8") << QByteArray("12345678") << pin << "AT+CPIN=\"12345678\"" << "";
    QTest::newRow("PIN of zeros") << QByteArray("0000") << pin << "AT+CPIN=\"0000\"" << "";
    QTest::newRow("no PIN") << QByteArray("") << pin << "" << "no PIN given";
    // A PIN must be 4 to 8 ASCII digits and a PUK exactly 8.
    QTest::newRow("PIN of 3") << QByteArray("123") << pin << "" << "the PIN is not 4 to 8 digits long";
    QTest::newRow("PIN of 9") << QByteArray("123456789") << pin << "" << "the PIN is not 4 to 8 digits long";
    QTest::newRow("PIN with a letter") << QByteArray("12a4") << pin << "" << "the PIN has characters other than digits";
    QTest::newRow("PIN with a blank") << QByteArray("12 34") << pin << "" << "the PIN has characters other than digits";
    // Any character other than a digit is refused, which keeps a line end, a quote or a semicolon
    // out of the command line.
    QTest::newRow("PIN with its line end") << QByteArray("1234\n") << pin << "" << "the PIN has characters other than digits";
    QTest::newRow("PIN with a quote and a command")
        << QByteArray("1234\";+CMGD=1") << pin << "" << "the PIN has characters other than digits";
    // Full-width digits are digits in Unicode but not ASCII digits, so they are refused.
    QTest::newRow("PIN in full-width digits")
        << QByteArray("\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93\xef\xbc\x94") << pin << "" << "the PIN has characters other than digits";
    // A PUK entry sends the PUK and then the new PIN, each quoted.
    QTest::newRow("PUK and new PIN") << QByteArray("12345678") << QByteArray("4321")
                                     << "AT+CPIN=\"12345678\",\"4321\"" << "";
    QTest::newRow("PUK of 7") << QByteArray("1234567") << QByteArray("4321") << "" << "the PUK is not 8 digits long";
    QTest::newRow("PUK of 9") << QByteArray("123456789") << QByteArray("4321") << "" << "the PUK is not 8 digits long";
    QTest::newRow("PUK with a letter") << QByteArray("1234567x") << QByteArray("4321") << ""
                                       << "the PUK has characters other than digits";
    QTest::newRow("no PUK") << QByteArray("") << QByteArray("4321") << "" << "no PUK given";
    QTest::newRow("PUK, no new PIN") << QByteArray("12345678") << QByteArray("") << "" << "no new PIN given";
    QTest::newRow("PUK, new PIN of 3") << QByteArray("12345678") << QByteArray("432") << ""
                                       << "the new PIN is not 4 to 8 digits long";
    QTest::newRow("PUK, new PIN with a letter") << QByteArray("12345678") << QByteArray("43x1") << ""
                                                << "the new PIN has characters other than digits";
}

void TestPinAnswers::entryCommand()
{
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, newPin);
    QFETCH(QString, line);
    QFETCH(QString, refused);
    // isNull tells a PIN entry apart from a PUK entry with an empty new PIN.
    const TPinEntry e = newPin.isNull() ? PinEntryCommand(code.toStdString())
                                        : PukEntryCommand(code.toStdString(), newPin.toStdString());
    QCOMPARE(QString::fromStdString(e.line), line);
    // The check below skips codes shorter than two characters, since an empty one is found in any
    // text and a single digit such as 4 could appear in the words "4 to 8".
    QCOMPARE(QString::fromStdString(e.refused), refused);
    // a refusal never repeats what was given
    for (const QByteArray &given : {code, newPin})
        if (given.size() >= 2)
            QVERIFY2(!QByteArray::fromStdString(e.refused).contains(given), e.refused.c_str());
}

QTEST_APPLESS_MAIN(TestPinAnswers)
#include "tst_pinanswers.moc"
