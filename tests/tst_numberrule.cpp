// The one rule for which numbers are the same phone (sms/numberrule): the key
// the history stores and matches by, and the same answer from a send waiting
// for its reports and from the history for each pair of numbers, the forms a
// user types against the forms a network writes a report's TP-RA in.
#include "deliverywait.h"
#include "history.h"
#include "numberrule.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a final report of delivery in which only the recipient and the reference vary, so whether
// it matches depends on the number rule alone.
TDeliveryReport deliveredReport(const std::string &recipient, int reference)
{
    TDeliveryReport r;
    r.recipient = recipient;
    r.reference = reference;
    r.dischargeTime = "2026-12-16T10:15:02+01:00";
    r.status = 0;
    r.statusText = "received by the recipient";
    r.delivered = true;
    r.final = true;
    return r;
}

// Builds a one-part sent message with the given reference, so the history holds a row that the
// report's reference can reach.
TSentMessage sentTo(const std::string &number, int reference)
{
    TSentMessage m;
    m.time = "2026-12-16T10:15:00+01:00";
    m.port = "/dev/pts/9";
    m.recipient = number;
    m.text = "hi";
    m.encoding = "gsm";
    m.parts.push_back({1, reference, {TSubmitOutcome::TKind::Sent}});
    return m;
}

}  // namespace

class TestNumberRule : public QObject {
    Q_OBJECT
private slots:
    void numberKey_data();
    void numberKey();
    void sameNumber_data();
    void sameNumber();
    void commandLineNumber_data();
    void commandLineNumber();
};

void TestNumberRule::numberKey_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("key");
    // The key keeps only the digits and, past nine of them, the last nine. So "+447700900123"
    // becomes 447700900123 and then 700900123, and "07700900123" becomes the same key.
    QTest::newRow("international with +") << "+447700900123" << "700900123";
    QTest::newRow("international without +") << "447700900123" << "700900123";
    QTest::newRow("national, leading 0") << "07700900123" << "700900123";
    QTest::newRow("blanks and dashes aside") << "+44 7700-900123" << "700900123";
    QTest::newRow("fifteen digits: the last nine") << "123456789012345" << "789012345";
    QTest::newRow("nine digits whole") << "700900123" << "700900123";
    // Numbers of nine digits or fewer are kept whole, leading 0 included, so "0800" stays "0800".
    QTest::newRow("short code whole") << "333" << "333";
    QTest::newRow("short code keeps its leading 0") << "0800" << "0800";
    QTest::newRow("empty") << "" << "";
    // A number with no digits keys as its name in lower case. Any digit makes the key the digits
    // alone, as "Info24" gives "24". Letters outside ASCII keep their case, so "ÄRZTE" becomes
    // "Ärzte".
    QTest::newRow("letters only: the name in lower case") << "BANK" << "bank";
    QTest::newRow("mixed case name") << "MyBank" << "mybank";
    QTest::newRow("letters and digits: the digits") << "Info24" << "24";
    QTest::newRow("letters beyond ASCII kept as they are") << "ÄRZTE" << "Ärzte";
}

void TestNumberRule::numberKey()
{
    QFETCH(QString, number);
    QFETCH(QString, key);
    QCOMPARE(QString::fromStdString(NumberKey(number.toStdString())), key);
}

void TestNumberRule::sameNumber_data()
{
    QTest::addColumn<QString>("awaited");  // as the user typed it for the send
    QTest::addColumn<QString>("reported"); // a report's TP-RA
    QTest::addColumn<bool>("same");
    QTest::newRow("with and without +") << "447700900123" << "+447700900123" << true;
    QTest::newRow("national and international") << "07700900123" << "+447700900123" << true;
    QTest::newRow("typed with blanks") << "+44 7700 900123" << "07700900123" << true;
    QTest::newRow("another number") << "447700900124" << "+447700900123" << false;
    QTest::newRow("a short code is not the end of a long number") << "123" << "+447700900123" << false;
    QTest::newRow("short codes alike") << "333" << "333" << true;
    QTest::newRow("short codes differ") << "333" << "334" << false;
    // These are seven and six digits, both kept whole, so the leading 0 makes them differ.
    QTest::newRow("short numbers compared whole, 0 included") << "0123456" << "123456" << false;
    // Only the last nine digits are compared, so two country codes ahead of the same nine digits
    // match.
    QTest::newRow("another country, the same last nine digits") << "+337700900123" << "+447700900123" << true;
    QTest::newRow("a name in any case") << "Bank" << "BANK" << true;
    QTest::newRow("another name") << "Bank" << "Shop" << false;
    QTest::newRow("a name is not a number") << "Bank" << "+447700900123" << false;
    QTest::newRow("no number and a number") << "" << "+447700900123" << false;
    QTest::newRow("no number twice") << "" << "" << true;
}

void TestNumberRule::sameNumber()
{
    QFETCH(QString, awaited);
    QFETCH(QString, reported);
    QFETCH(bool, same);
    const std::string a = awaited.toStdString(), b = reported.toStdString();
    // Both orders are checked, so the rule must be symmetric.
    QCOMPARE(SameNumber(a, b), same);
    QCOMPARE(SameNumber(b, a), same);

    // A send waiting for the report takes it for its message exactly then...
    TDeliveryWait wait;
    // One send waits for reference 17. Take returns the index of the send that took the report, or
    // -1, and only a taken report marks send 0 delivered.
    wait.Expect(a, {17});
    QCOMPARE(wait.Take(deliveredReport(b, 17)), same ? 0L : -1L);
    QCOMPARE(wait.Verdict(0).state,
             same ? TDeliveryVerdict::TState::Delivered : TDeliveryVerdict::TState::Waiting);

    // ...and so does the history, by the key it stores.
    QTemporaryDir d;
    QVERIFY(d.isValid());
    // The database lives in a temporary directory that is removed with `d`. RecordReport returns
    // whether the report matched a stored send.
    THistory h(d.filePath(QStringLiteral("h.sqlite")).toStdString());
    h.RecordSent(sentTo(a, 17));
    QCOMPARE(h.RecordReport(deliveredReport(b, 17)), same);
}

// What vorsms's --to and --centre take, against the window's digits only.
void TestNumberRule::commandLineNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<bool>("window");

    // The command line takes 1 to 15 digits with at most one leading plus. The window takes the
    // same digits with no plus.
    QTest::newRow("digits") << "447700900123" << true << true;
    QTest::newRow("one digit") << "1" << true << true;
    QTest::newRow("15 digits") << "123456789012345" << true << true;
    QTest::newRow("16 digits") << "1234567890123456" << false << false;
    QTest::newRow("a plus and digits") << "+447700900123" << true << false;
    QTest::newRow("a plus and 15 digits") << "+123456789012345" << true << false;
    QTest::newRow("a plus and 16 digits") << "+1234567890123456" << false << false;
    QTest::newRow("a lone plus") << "+" << false << false;
    QTest::newRow("two pluses") << "++44" << false << false;
    QTest::newRow("a plus inside") << "44+77" << false << false;
    QTest::newRow("a plus at the end") << "4477+" << false << false;
    QTest::newRow("blanks") << "+44 7700 900123" << false << false;
    QTest::newRow("a dash") << "07700-900123" << false << false;
    QTest::newRow("letters") << "+44abc" << false << false;
    QTest::newRow("a blank in front of the plus") << " +4477" << false << false;
    QTest::newRow("nothing") << "" << false << false;
}

void TestNumberRule::commandLineNumber()
{
    QFETCH(QString, number);
    QFETCH(bool, commandLine);
    QFETCH(bool, window);
    QCOMPARE(IsCommandLineNumber(number.toStdString()), commandLine);
    QCOMPARE(IsDialableNumber(number.toStdString()), window);
}

QTEST_APPLESS_MAIN(TestNumberRule)
#include "tst_numberrule.moc"
