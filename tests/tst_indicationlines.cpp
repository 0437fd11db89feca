// The AT+CNMI lines a watch and a send waiting for reports try, from the
// phone's answer to AT+CNMI=?: only what it lists, in the order of
// preference; with no readable list, the lines of before, byte for byte.
#include <QtTest>

#include "indicationchoice.h"

namespace {

// Builds the answer to AT+CNMI=? that ChooseIndications reads: a final result of the given kind
// plus the information lines in the order given, converted to std::string, so a row can put a line
// of another kind ahead of the +CNMI line.
TCommandAnswer answered(TFinalResult::TKind kind, const QStringList &information)
{
    TCommandAnswer a;
    a.final.kind = kind;
    for (const QString &line : information)
        a.information.push_back(line.toStdString());
    return a;
}

// Turns the chosen settings into their command text, keeping their order, so QCOMPARE checks both
// which lines were chosen and their order of preference.
QStringList commands(const std::vector<TCnmiSetting> &settings)
{
    QStringList out;
    for (const TCnmiSetting &s : settings)
        out << QString::fromStdString(s.Command());
    return out;
}

// The fallback lines every row without a readable list must match exactly: two routing lines with
// <ds> 1 then <ds> 2, and one new-message line with <ds> 0, all with <mode> 2 and <mt> 1.
const QStringList Today{"AT+CNMI=2,1,0,1,0", "AT+CNMI=2,1,0,2,0"};
const QStringList TodayWithout{"AT+CNMI=2,1,0,0,0"};

}  // namespace

class TestIndicationLines : public QObject {
    Q_OBJECT

private slots:
    void chosen_data();
    void chosen();
    void refusalSaysWhy();
};

// mt is the <mt> value passed in, kind the final result cast to int, information the lines before
// it, routing and newMessages the expected commands, and fromList whether they came from the
// phone's list.
void TestIndicationLines::chosen_data()
{
    using K = TFinalResult::TKind;
    QTest::addColumn<QString>("mt");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("information");
    QTest::addColumn<QStringList>("routing");
    QTest::addColumn<QStringList>("newMessages");
    QTest::addColumn<bool>("fromList");

    QTest::newRow("refused: today's lines") << "1" << int(K::Error) << QStringList{} << Today << TodayWithout << false;
    QTest::newRow("+CMS ERROR: today's lines")
        << "1" << int(K::CmsError) << QStringList{} << Today << TodayWithout << false;
    QTest::newRow("OK without a list: today's lines")
        << "1" << int(K::Ok) << QStringList{} << Today << TodayWithout << false;
    // A final Error makes even a well-formed +CNMI line count for nothing: the result equals a
    // refusal with no lines.
    QTest::newRow("a list the phone refused to finish is no list")
        << "1" << int(K::Error) << QStringList{"+CNMI: (0-3),(0,1),(0,2,3),(0,2),(1)"} << Today << TodayWithout
        << false;
    // Worked example: <mode> 2 and <mt> 1 are fixed; <bm> 0 and 2, <ds> 1 and 2, and <bfr> 0 are
    // all offered. Routing varies <bm> inside <ds>, giving 0,1 then 2,1 then 0,2 then 2,2; new
    // messages use <ds> 0 with both <bm>.
    QTest::newRow("the full list: today's first line first")
        << "1" << int(K::Ok) << QStringList{"+CNMI: (0-3),(0-3),(0-3),(0-2),(0,1)"}
        << QStringList{"AT+CNMI=2,1,0,1,0", "AT+CNMI=2,1,2,1,0", "AT+CNMI=2,1,0,2,0", "AT+CNMI=2,1,2,2,0"}
        << QStringList{"AT+CNMI=2,1,0,0,0", "AT+CNMI=2,1,2,0,0"} << true;
    // <ds> offers only 0 and 2, so routing keeps <ds> 2; <bfr> offers only 1, so every line ends
    // in 1; the listed <bm> 3 never appears.
    QTest::newRow("Cinterion MC75i: stored, <bfr> 1")
        << "1" << int(K::Ok) << QStringList{"+CNMI: (0-3),(0,1),(0,2,3),(0,2),(1)"}
        << QStringList{"AT+CNMI=2,1,0,2,1", "AT+CNMI=2,1,2,2,1"}
        << QStringList{"AT+CNMI=2,1,0,0,1", "AT+CNMI=2,1,2,0,1"} << true;
    // An empty routing list read from a list differs from the fallback: new-message lines are
    // still chosen and fromList stays true.
    QTest::newRow("Cinterion PHS8: no reports routed")
        << "1" << int(K::Ok) << QStringList{"+CNMI: (0,1,2),(0,1),(0,2),(0),(1)"} << QStringList{}
        << QStringList{"AT+CNMI=2,1,0,0,1", "AT+CNMI=2,1,2,0,1"} << true;
    // A four-parameter list gives four-field lines.
    QTest::newRow("no <bfr> listed: left off the line")
        << "1" << int(K::Ok) << QStringList{"+CNMI: (0-2),(0-3),(0,2),(0-2)"}
        << QStringList{"AT+CNMI=2,1,0,1", "AT+CNMI=2,1,2,1", "AT+CNMI=2,1,0,2", "AT+CNMI=2,1,2,2"}
        << QStringList{"AT+CNMI=2,1,0,0", "AT+CNMI=2,1,2,0"} << true;
    QTest::newRow("no <mode> 2: nothing to write")
        << "1" << int(K::Ok) << QStringList{"+CNMI: (0,1),(0,1),(0),(0-2),(0)"} << QStringList{} << QStringList{}
        << true;
    // Information lines not starting with +CNMI: are skipped.
    QTest::newRow("the list after a line of another kind")
        << "1" << int(K::Ok) << QStringList{"+CSQ: 20,99", "+CNMI: (2),(1),(0),(2),(0)"}
        << QStringList{"AT+CNMI=2,1,0,2,0"} << QStringList{} << true;
    // Routing lines take <mt> 0 from the argument, while new-message lines still use <mt> 1, which
    // the list also offers; <ds> listed as (1,0) still yields the <ds> 1 line.
    QTest::newRow("<mt> 0: reports only, new messages still announced without them")
        << "0" << int(K::Ok) << QStringList{"+CNMI: (2),(0,1),(0),(1,0),(0)"} << QStringList{"AT+CNMI=2,0,0,1,0"}
        << QStringList{"AT+CNMI=2,1,0,0,0"} << true;
    // Without a list, routing falls back with <mt> 0 substituted, but the new-message line is the
    // <mt> 1 fallback unchanged.
    QTest::newRow("<mt> 0 without a list") << "0" << int(K::Error) << QStringList{}
                                           << QStringList{"AT+CNMI=2,0,0,1,0", "AT+CNMI=2,0,0,2,0"} << TodayWithout
                                           << false;
    // Each malformed row (a letter, a backward range, an unclosed list, six parameters) falls back
    // with fromList false.
    QTest::newRow("malformed: a letter") << "1" << int(K::Ok) << QStringList{"+CNMI: (0-3),(a),(0),(0-2),(0)"}
                                         << Today << TodayWithout << false;
    QTest::newRow("malformed: a range backwards")
        << "1" << int(K::Ok) << QStringList{"+CNMI: (3-0),(0,1),(0),(0-2),(0)"} << Today << TodayWithout << false;
    QTest::newRow("malformed: a list left open")
        << "1" << int(K::Ok) << QStringList{"+CNMI: (0-3),(0,1),(0),(0-2),(0"} << Today << TodayWithout << false;
    QTest::newRow("malformed: six parameters")
        << "1" << int(K::Ok) << QStringList{"+CNMI: (2),(1),(0),(1),(0),(0)"} << Today << TodayWithout << false;
    // With no <ds> parameter listed, no line can be chosen from the list.
    QTest::newRow("three parameters cannot vouch for a line")
        << "1" << int(K::Ok) << QStringList{"+CNMI: (0-3),(0-3),(0-3)"} << Today << TodayWithout << false;
}

// Runs ChooseIndications once per row and checks both lists and the flag.
void TestIndicationLines::chosen()
{
    QFETCH(QString, mt);
    QFETCH(int, kind);
    QFETCH(QStringList, information);
    QFETCH(QStringList, routing);
    QFETCH(QStringList, newMessages);
    QFETCH(bool, fromList);
    const TIndicationLines lines =
        ChooseIndications(mt.toStdString(), answered(TFinalResult::TKind(kind), information));
    QCOMPARE(commands(lines.routing), routing);
    QCOMPARE(commands(lines.newMessages), newMessages);
    QCOMPARE(lines.fromList, fromList);
}

// Each refusal in turn, as before; a list without the lines says so, with the list.
void TestIndicationLines::refusalSaysWhy()
{
    // This list offers <ds> 0 only, so RoutingRefusal quotes the raw list in parentheses and names
    // the missing combination; the empty refusal list plays no part.
    const TIndicationLines none =
        ChooseIndications("1", answered(TFinalResult::TKind::Ok, {"+CNMI: (0,1,2),(0,1),(0,2),(0),(1)"}));
    QCOMPARE(RoutingRefusal(none, {}), std::string("its AT+CNMI=? list (+CNMI: (0,1,2),(0,1),(0,2),(0),(1)) offers "
                                                   "no <ds> 1 or 2 with <mode> 2 and <mt> 1"));
    // With the fallback lines, RoutingRefusal joins the refusals it is given with "; ".
    const TIndicationLines today = ChooseIndications("1", answered(TFinalResult::TKind::Error, {}));
    QCOMPARE(RoutingRefusal(today, {"first", "second"}), std::string("first; second"));
    // No <mode> 2 is offered; only the quoted list's presence in NoAnnouncementText is checked.
    const TIndicationLines nothing =
        ChooseIndications("1", answered(TFinalResult::TKind::Ok, {"+CNMI: (0,1),(0,1),(0),(0-2),(0)"}));
    QVERIFY(NoAnnouncementText(nothing).find("(+CNMI: (0,1),(0,1),(0),(0-2),(0))") != std::string::npos);
}

// No QApplication is created, since these tests build no widgets.
QTEST_APPLESS_MAIN(TestIndicationLines)
#include "tst_indicationlines.moc"
