// AT+CNMI=? read as the phones of the field write it, and the chooser: the
// preferred lines each phone lists, in order, never a combination it did
// not list; without a readable list the dialect's lines as today.
#include <QtTest>

#include "cnmimodes.h"
#include "dialects.h"

namespace {

// Joins one parameter's values with commas, e.g. {0,1,2,3} gives "0,1,2,3"; an empty list gives an
// empty string, which is what the "an empty list" row expects after its last '|'.
QString joined(const std::vector<int> &values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out.join(',');
}

// "0,1,2,3|0,1|...", or "unreadable".
QString shown(const TCnmiModes &m)
{
    // The unreadable case is tested first, so whatever the value lists hold then, the row expects
    // only this word.
    if (!m.readable)
        return "unreadable";
    QStringList out;
    // Only the first `listed` parameters are shown, so a four-parameter answer gives four fields
    // and not a fifth empty one.
    for (int i = 0; i < m.listed; ++i)
        out << joined(m.values[std::size_t(i)]);
    return out.join('|');
}

QString routeName(TReportRoute r)
{
    // Any route other than Direct or Stored reads as "none".
    return r == TReportRoute::Direct ? "direct" : r == TReportRoute::Stored ? "stored" : "none";
}

// Each chosen line as its command text and route, e.g. "AT+CNMI=2,1,0,2,1 stored", in the order
// the chooser returned them.
QStringList shown(const TCnmiChoice &c)
{
    QStringList out;
    for (const TCnmiSetting &s : c.lines)
        out << QString::fromStdString(s.Command()) + " " + routeName(s.route);
    return out;
}

}  // namespace

// Each *_data slot fills a table whose rows Qt runs one at a time through the slot of the same
// name without the suffix.
class TestCnmiModes : public QObject {
    Q_OBJECT
private slots:
    void readsTheList_data();
    void readsTheList();
    void choosesWhatIsListed_data();
    void choosesWhatIsListed();
    void preferenceOrder();
};

// Rows pair a raw answer line with what shown() must make of it: the expanded values, or
// "unreadable".
void TestCnmiModes::readsTheList_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("modes");

    // A range "(0-3)" expands to every value in it, and "(1)" is a single value.
    QTest::newRow("Cinterion MC75i") << QByteArray("+CNMI: (0-3),(0,1),(0,2,3),(0,2),(1)")
                                     << "0,1,2,3|0,1|0,2,3|0,2|1";
    QTest::newRow("Cinterion PHS8") << QByteArray("+CNMI: (0,1,2),(0,1),(0,2),(0),(1)") << "0,1,2|0,1|0,2|0|1";
    QTest::newRow("27.005's example") << QByteArray("+CNMI: (0-2),(0-3),(0-3),(0-2),(0,1)")
                                      << "0,1,2|0,1,2,3|0,1,2,3|0,1,2|0,1";
    // Four parameters are accepted and give four fields; six are refused further down.
    QTest::newRow("four parameters") << QByteArray("+CNMI: (0-2),(0-3),(0,2),(0-2)") << "0,1,2|0,1,2,3|0,2|0,1,2";
    // Blanks around the name, the parentheses, the commas and the dash are skipped, and a trailing
    // carriage return does no harm.
    QTest::newRow("blanks everywhere") << QByteArray("  +CNMI:  ( 0 - 3 ) , (0, 1),(0,2,3) ,(0,2),( 1 )\r")
                                       << "0,1,2,3|0,1|0,2,3|0,2|1";
    // The name is matched without regard to case, and no blank is needed after the colon.
    QTest::newRow("no blank after the colon, lower case") << QByteArray("+cnmi:(1,2),(0,1),(0),(0,1),(0)")
                                                          << "1,2|0,1|0|0,1|0";
    // Values come back sorted with repeats dropped: "(2,0,1,1)" gives 0,1,2 and "(2,1)" gives 1,2.
    QTest::newRow("values out of order and repeated") << QByteArray("+CNMI: (2,0,1,1),(1),(0),(2,1),(0)")
                                                      << "0,1,2|1|0|1,2|0";
    // An empty "()" still counts as a parameter; it is readable but lists nothing.
    QTest::newRow("an empty list") << QByteArray("+CNMI: (0-3),(0,1),(0,2),(0,2),()") << "0,1,2,3|0,1|0,2|0,2|";

    // Unreadable: the chooser keeps today's order.
    QTest::newRow("empty line") << QByteArray("") << "unreadable";
    QTest::newRow("the name only") << QByteArray("+CNMI:") << "unreadable";
    QTest::newRow("no parentheses") << QByteArray("+CNMI: 0-3,0-1,0-3,0-2,1") << "unreadable";
    QTest::newRow("the AT+CNMI? answer") << QByteArray("+CNMI: 2,1,0,1,0") << "unreadable";
    // Any single bad list makes the whole line unreadable, not just that parameter.
    QTest::newRow("a range backwards") << QByteArray("+CNMI: (3-0),(0,1),(0),(0),(0)") << "unreadable";
    QTest::newRow("letters") << QByteArray("+CNMI: (0-3),(0,a),(0),(0),(0)") << "unreadable";
    QTest::newRow("a negative value") << QByteArray("+CNMI: (-1),(0,1),(0),(0),(0)") << "unreadable";
    // Values are bounded at 255, so a range up to 999 is refused rather than expanded.
    QTest::newRow("a range past 255") << QByteArray("+CNMI: (0-999),(0,1),(0),(0),(0)") << "unreadable";
    QTest::newRow("a list left open") << QByteArray("+CNMI: (0-3),(0,1") << "unreadable";
    QTest::newRow("two lists without a comma") << QByteArray("+CNMI: (0-3)(0,1),(0),(0),(0)") << "unreadable";
    QTest::newRow("six parameters") << QByteArray("+CNMI: (0),(0),(0),(0),(0),(0)") << "unreadable";
    // The line has to name +CNMI; another command's list, or an error code, is not read.
    QTest::newRow("another command's list") << QByteArray("+CMGF: (0,1)") << "unreadable";
    QTest::newRow("a refusal") << QByteArray("+CME ERROR: 4") << "unreadable";
}

void TestCnmiModes::readsTheList()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, modes);
    QCOMPARE(shown(ReadCnmiModes(line.toStdString())), modes);
}

void TestCnmiModes::choosesWhatIsListed_data()
{
    // Rows give the raw answer, the dialect's name, whether the choice came from the list, and the
    // lines expected in order.
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<bool>("fromList");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("every mode listed: the preference as it is")
        << QByteArray("+CNMI: (0-3),(0-3),(0-3),(0-2),(0,1)") << "generic" << true
        << QStringList{"AT+CNMI=2,1,0,1,0 direct", "AT+CNMI=2,1,2,1,0 direct", "AT+CNMI=2,1,0,2,0 stored",
                       "AT+CNMI=2,1,2,2,0 stored", "AT+CNMI=2,1,0,0,0 none", "AT+CNMI=2,1,2,0,0 none"};
    // Traced: <mode> lists 2 and <mt> lists 1, <bm> (0,2,3) keeps both 0 and 2, <ds> (0,2) has no
    // 1 so both direct lines go, and <bfr> lists only 1, so each line ends in 1 where the
    // preference has 0.
    QTest::newRow("MC75i: stored reports, <bfr> 1 only")
        << QByteArray("+CNMI: (0-3),(0,1),(0,2,3),(0,2),(1)") << "generic" << true
        << QStringList{"AT+CNMI=2,1,0,2,1 stored", "AT+CNMI=2,1,2,2,1 stored", "AT+CNMI=2,1,0,0,1 none",
                       "AT+CNMI=2,1,2,0,1 none"};
    // <ds> lists only 0, so only the two lines without routed reports are left, and <bfr> is again
    // 1.
    QTest::newRow("PHS8: no reports routed") << QByteArray("+CNMI: (0,1,2),(0,1),(0,2),(0),(1)") << "generic" << true
                                             << QStringList{"AT+CNMI=2,1,0,0,1 none", "AT+CNMI=2,1,2,0,1 none"};
    // <bm> lists only 0, so every line with <bm> 2 is dropped, leaving one line per route.
    QTest::newRow("no cell broadcasts routed") << QByteArray("+CNMI: (0-2),(0-3),(0),(0-2),(0)") << "generic" << true
                                               << QStringList{"AT+CNMI=2,1,0,1,0 direct", "AT+CNMI=2,1,0,2,0 stored",
                                                              "AT+CNMI=2,1,0,0,0 none"};
    // With four parameters the command carries no fifth value; <ds> (1) keeps only the direct
    // lines.
    QTest::newRow("<bfr> not listed: left off") << QByteArray("+CNMI: (0-2),(0-3),(0,2),(1)") << "generic" << true
                                                << QStringList{"AT+CNMI=2,1,0,1 direct", "AT+CNMI=2,1,2,1 direct"};
    // Every preferred line has <mt> 1, so none is listed; the choice stays from the list (fromList
    // true) and is empty, with no fallback to the dialect.
    QTest::newRow("no <mt> 1: nothing the preference has")
        << QByteArray("+CNMI: (0-2),(0,2,3),(0-3),(0-2),(0,1)") << "generic" << true << QStringList{};
    QTest::newRow("no <mode> 2: nothing") << QByteArray("+CNMI: (0,1),(0-3),(0-3),(0-2),(0,1)") << "generic" << true
                                          << QStringList{};
    // An empty <bfr> list lets no five-parameter line through.
    QTest::newRow("an empty <bfr> list: nothing") << QByteArray("+CNMI: (0-3),(0,1),(0,2),(0,2),()") << "generic"
                                                  << true << QStringList{};

    // The generic dialect's lines: one per route, all with <bm> 0 and <bfr> 0.
    const QStringList today{"AT+CNMI=2,1,0,1,0 direct", "AT+CNMI=2,1,0,2,0 stored", "AT+CNMI=2,1,0,0,0 none"};
    QTest::newRow("no answer: today's order") << QByteArray() << "generic" << false << today;
    QTest::newRow("refused: today's order") << QByteArray("ERROR") << "generic" << false << today;
    QTest::newRow("malformed: today's order") << QByteArray("+CNMI: (0-3),(0,1") << "generic" << false << today;
    // Three parameters say nothing about <ds>, so no line can be checked against them and the
    // chooser falls back as if the answer were unreadable.
    QTest::newRow("three parameters vouch for no line: today's order")
        << QByteArray("+CNMI: (0-2),(0-3),(0-3)") << "generic" << false << today;
    // Without a list, a vendor dialect's lines come back in that dialect's order, here with <bfr>
    // 1.
    QTest::newRow("a vendor's dialect: its own order")
        << QByteArray() << "cinterion" << false
        << QStringList{"AT+CNMI=2,1,0,1,1 direct", "AT+CNMI=2,1,0,2,1 stored", "AT+CNMI=2,1,0,0,1 none"};
}

void TestCnmiModes::choosesWhatIsListed()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, dialect);
    QFETCH(bool, fromList);
    QFETCH(QStringList, lines);
    const TCnmiModes offered = ReadCnmiModes(list.toStdString());
    // FindDialect's result is dereferenced directly, so each row's dialect name must be one it
    // knows.
    const TCnmiChoice c = ChooseCnmi(offered, CnmiPreference(), FindDialect(dialect.toStdString())->notifications);
    QCOMPARE(c.fromList, fromList);
    QCOMPARE(shown(c), lines);
    // Lines taken from a dialect are not bound to the list, so only choices made from the list are
    // checked further.
    if (!c.fromList)
        return;
    for (const TCnmiSetting &s : c.lines) {  // each a combination the phone listed
        // Parameter indexes 0 to 3 are <mode>, <mt>, <bm> and <ds>, matched against each chosen
        // line's fields.
        QVERIFY(offered.Takes(0, s.mode) && offered.Takes(1, s.mt) && offered.Takes(2, s.bm) && offered.Takes(3, s.ds));
        // A negative <bfr> means the line leaves it off, which is allowed only when the list had
        // exactly four parameters.
        QVERIFY(s.bfr < 0 ? offered.listed == 4 : offered.Takes(4, s.bfr));
    }
}

// The preference: today's lines first, each with its route; and a dialect's
// lines kept in its order when no list is read.
void TestCnmiModes::preferenceOrder()
{
    // The preference puts routes in the order direct, stored, none, and within each route <bm> 0
    // before <bm> 2.
    const std::vector<TCnmiSetting> p = CnmiPreference();
    QStringList got;
    for (const TCnmiSetting &s : p)
        got << QString::fromStdString(s.Command()) + " " + routeName(s.route);
    QCOMPARE(got, (QStringList{"AT+CNMI=2,1,0,1,0 direct", "AT+CNMI=2,1,2,1,0 direct", "AT+CNMI=2,1,0,2,0 stored",
                               "AT+CNMI=2,1,2,2,0 stored", "AT+CNMI=2,1,0,0,0 none", "AT+CNMI=2,1,2,0,0 none"}));
    const TNotificationModes &today = GenericDialect().notifications;
    // A default-constructed list takes the fallback path: the dialect's lines with reports in
    // order, then its single line without, hence one more than withReports.
    const TCnmiChoice c = ChooseCnmi(TCnmiModes{}, p, today);
    QCOMPARE(c.lines.size(), today.withReports.size() + 1);
    for (std::size_t i = 0; i < today.withReports.size(); ++i)
        QCOMPARE(c.lines[i].Command(), today.withReports[i]);
    QCOMPARE(c.lines.back().Command(), today.withoutReports);
}

// The tests need no application object, so none is created.
QTEST_APPLESS_MAIN(TestCnmiModes)
#include "tst_cnmimodes.moc"
