// The message memories: AT+CPMS=? lists and AT+CPMS? counts as phones write
// them, and the select command: today's one-memory form unless the phone's
// list has three positions or the shorter form was refused, the other
// positions kept as they are and never one the phone does not offer.
#include <QtTest>

#include "memoryanswers.h"

namespace {

// Renders a parsed list answer as one comparable string: "unreadable" when the reader refused the
// line, otherwise each position's names joined by commas and the positions joined by '|'. For
// example, three positions that each offer SM and ME give "SM,ME|SM,ME|SM,ME", and an empty middle
// position gives "SM||SM".
QString shown(const TMemoryLists &m)
{
    if (!m.readable)
        return "unreadable";
    QStringList out;
    // Only the first `listed` positions are rendered, so each expected string also checks how many
    // positions the reader counted.
    for (int i = 0; i < m.listed; ++i) {
        QStringList names;
        for (const std::string &n : m.positions[std::size_t(i)])
            names << QString::fromStdString(n);
        out << names.join(',');
    }
    return out.join('|');
}

// Renders a count answer as "name used/total" per position, joined by "; ". An empty vector gives
// "", which is how the refused rows expect a bad line. A position read without a name starts with
// a blank, as in " 3/30".
QString shown(const std::vector<TMemoryUse> &use)
{
    QStringList out;
    for (const TMemoryUse &u : use)
        out << QStringLiteral("%1 %2/%3").arg(QString::fromStdString(u.memory)).arg(u.used).arg(u.total);
    return out.join("; ");
}

// Two list answers shared by the list, count and select tables. The first offers the same two
// memories at all three positions. The second offers a different set at each position, and its
// third position does not offer ME.
const QByteArray E3372 = "+CPMS: (\"SM\",\"ME\"),(\"SM\",\"ME\"),(\"SM\",\"ME\")";
const QByteArray Cinterion = "+CPMS: (\"ME\",\"MT\"),(\"ME\",\"SM\",\"MT\"),(\"SM\",\"MT\")";

}  // namespace

class TestMemoryAnswers : public QObject {
    Q_OBJECT
private slots:
    void readsTheLists_data();
    void readsTheLists();
    void readsTheCounts_data();
    void readsTheCounts();
    void selectCommand_data();
    void selectCommand();
};

void TestMemoryAnswers::readsTheLists_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("lists");
    // The readable rows show that names come out upper-cased, that quotes are optional, that
    // blanks and a trailing \r are dropped, and that a repeated name is kept once, where it first
    // appears.
    QTest::newRow("Huawei E3372") << E3372 << "SM,ME|SM,ME|SM,ME";
    QTest::newRow("Cinterion") << Cinterion << "ME,MT|ME,SM,MT|SM,MT";
    QTest::newRow("two positions") << QByteArray("+CPMS: (\"SM\",\"ME\"),(\"SM\",\"ME\")") << "SM,ME|SM,ME";
    QTest::newRow("one position") << QByteArray("+CPMS: (\"SM\",\"ME\",\"SR\")") << "SM,ME,SR";
    QTest::newRow("names without quotes") << QByteArray("+CPMS: (SM,ME),(SM),(SM)") << "SM,ME|SM|SM";
    QTest::newRow("blanks and lower case") << QByteArray(" +cpms:( \"sm\" , \"me\" ) , (\"SM\"),( \"SM\")\r")
                                           << "SM,ME|SM|SM";
    QTest::newRow("a vendor's memory name") << QByteArray("+CPMS: (\"SM_P\",\"ME_P\"),(\"SM_P\"),(\"SM_P\")")
                                            << "SM_P,ME_P|SM_P|SM_P";
    // An empty position stays as an empty segment and does not make the whole line unreadable.
    QTest::newRow("a position with none") << QByteArray("+CPMS: (\"SM\"),(),(\"SM\")") << "SM||SM";
    QTest::newRow("a name repeated") << QByteArray("+CPMS: (\"SM\",\"SM\",\"ME\")") << "SM,ME";

    // From here on, each line is refused as a whole: no name or the wrong name, no parentheses, a
    // quote or list left open, more than three positions, or a name that is one letter, a number
    // or empty.
    QTest::newRow("empty line") << QByteArray() << "unreadable";
    QTest::newRow("the name only") << QByteArray("+CPMS:") << "unreadable";
    QTest::newRow("no parentheses") << QByteArray("+CPMS: \"SM\",\"ME\",\"SM\"") << "unreadable";
    // The count answer has no parentheses, so it must never be taken for a list.
    QTest::newRow("the AT+CPMS? answer") << QByteArray("+CPMS: \"SM\",3,30,\"SM\",3,30,\"SM\",3,30") << "unreadable";
    QTest::newRow("a quote left open") << QByteArray("+CPMS: (\"SM,\"ME\"),(\"SM\"),(\"SM\")") << "unreadable";
    QTest::newRow("a list left open") << QByteArray("+CPMS: (\"SM\",\"ME\"),(\"SM\"") << "unreadable";
    QTest::newRow("four positions") << QByteArray("+CPMS: (\"SM\"),(\"SM\"),(\"SM\"),(\"SM\")") << "unreadable";
    QTest::newRow("a one-letter name") << QByteArray("+CPMS: (\"S\"),(\"SM\"),(\"SM\")") << "unreadable";
    QTest::newRow("a number for a name") << QByteArray("+CPMS: (\"SM\",3),(\"SM\"),(\"SM\")") << "unreadable";
    QTest::newRow("an empty name") << QByteArray("+CPMS: (\"\"),(\"SM\"),(\"SM\")") << "unreadable";
    QTest::newRow("another command") << QByteArray("+CPMSX: (\"SM\")") << "unreadable";
}

void TestMemoryAnswers::readsTheLists()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, lists);
    QCOMPARE(shown(ReadMemoryLists(line.toStdString())), lists);
}

void TestMemoryAnswers::readsTheCounts_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("use");
    // Each count position is a name followed by used and total. As with the lists, names are
    // upper-cased, quotes are optional and blanks around the numbers are allowed.
    QTest::newRow("three named") << QByteArray("+CPMS: \"SM\",3,30,\"SM\",3,30,\"SM\",3,30") << "SM 3/30; SM 3/30; SM 3/30";
    QTest::newRow("three memories") << QByteArray("+CPMS: \"ME\",0,23,\"SM\",5,50,\"MT\",5,73")
                                    << "ME 0/23; SM 5/50; MT 5/73";
    QTest::newRow("two positions") << QByteArray("+CPMS: \"SM\",3,30,\"SM\",3,30") << "SM 3/30; SM 3/30";
    QTest::newRow("one position") << QByteArray("+CPMS: \"SM\",3,30") << "SM 3/30";
    QTest::newRow("full") << QByteArray("+CPMS: \"SM\",30,30,\"SM\",30,30,\"SM\",30,30") << "SM 30/30; SM 30/30; SM 30/30";
    // The answer to a select carries counts but no names, so each memory reads as empty and
    // renders with a leading blank.
    QTest::newRow("the answer to a select: no names") << QByteArray("+CPMS: 3,30,3,30,3,30") << " 3/30;  3/30;  3/30";
    QTest::newRow("blanks, lower case, no quotes") << QByteArray("+cpms: sm, 3 , 30,\"me\",0 ,23")
                                                   << "SM 3/30; ME 0/23";

    // A bad line gives an empty vector, never a part of one. A used count may equal its total (the
    // "full" row, 30/30) but not exceed it (31/30).
    QTest::newRow("empty line") << QByteArray() << "";
    QTest::newRow("the name only") << QByteArray("+CPMS:") << "";
    QTest::newRow("more used than there is") << QByteArray("+CPMS: \"SM\",31,30") << "";
    QTest::newRow("a count missing") << QByteArray("+CPMS: \"SM\",3,\"SM\",3,30") << "";
    QTest::newRow("letters for a count") << QByteArray("+CPMS: \"SM\",x,30") << "";
    QTest::newRow("a negative count") << QByteArray("+CPMS: \"SM\",-1,30") << "";
    QTest::newRow("a quote left open") << QByteArray("+CPMS: \"SM,3,30") << "";
    QTest::newRow("four positions") << QByteArray("+CPMS: \"SM\",1,9,\"SM\",1,9,\"SM\",1,9,\"SM\",1,9") << "";
    QTest::newRow("an empty name") << QByteArray("+CPMS: \"\",3,30") << "";
    QTest::newRow("the list of AT+CPMS=?") << E3372 << "";
}

void TestMemoryAnswers::readsTheCounts()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, use);
    QCOMPARE(shown(ReadMemoryUse(line.toStdString())), use);
}

void TestMemoryAnswers::selectCommand_data()
{
    // In every row exactly one of `line` (the command to send) and `refused` (the reason for
    // sending nothing) is non-empty.
    QTest::addColumn<QByteArray>("memory");
    QTest::addColumn<QByteArray>("lists");     // the AT+CPMS=? answer, empty: not asked
    QTest::addColumn<QByteArray>("selected");  // the AT+CPMS? answer, empty: not asked
    QTest::addColumn<bool>("shorterRefused");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("refused");
    const QByteArray none;
    // A selection with three different memories, so each row shows which position kept what was
    // selected.
    const QByteArray now = "+CPMS: \"ME\",0,23,\"SM\",5,50,\"MT\",5,73";

    // The one-memory form is used while no list has three positions and that form has not been
    // refused.
    QTest::newRow("nothing known: today's form") << QByteArray("SM") << none << none << false
                                                 << "AT+CPMS=\"SM\"" << "";
    QTest::newRow("the selection known, no list: today's form") << QByteArray("ME") << none << now << false
                                                                << "AT+CPMS=\"ME\"" << "";
    // After a refusal, each position takes the memory when nothing is selected. When a selection
    // is known, the positions after the first keep it: ME,SM,MT becomes SM,SM,MT.
    QTest::newRow("refused, nothing known: all three the memory")
        << QByteArray("SM") << none << none << true << "AT+CPMS=\"SM\",\"SM\",\"SM\"" << "";
    QTest::newRow("refused: the others as selected now")
        << QByteArray("SM") << none << now << true << "AT+CPMS=\"SM\",\"SM\",\"MT\"" << "";
    // A three-position list alone calls for the long form. The positions after the first keep
    // their offered selection SM even though ME is also offered.
    QTest::newRow("E3372: its list has three positions")
        << QByteArray("ME") << E3372 << QByteArray("+CPMS: \"SM\",3,30,\"SM\",3,30,\"SM\",3,30") << false
        << "AT+CPMS=\"ME\",\"SM\",\"SM\"" << "";
    QTest::newRow("Cinterion, MT everywhere") << QByteArray("MT") << Cinterion << none << false
                                              << "AT+CPMS=\"MT\",\"MT\",\"MT\"" << "";
    // With nothing selected, the second position takes ME, which it offers. The third position
    // does not offer ME, so it gets SM, the first name it lists.
    QTest::newRow("Cinterion, ME: the third position does not offer it")
        << QByteArray("ME") << Cinterion << none << false << "AT+CPMS=\"ME\",\"ME\",\"SM\"" << "";
    // The second position's selection SR is not offered there, so that position takes the memory
    // ME. The third position keeps its selected MT, which it offers.
    QTest::newRow("Cinterion, the selection now kept where offered")
        << QByteArray("ME") << Cinterion << QByteArray("+CPMS: \"ME\",1,9,\"SR\",0,9,\"MT\",1,99") << false
        << "AT+CPMS=\"ME\",\"ME\",\"MT\"" << "";
    // Two listed positions are not three, so the short form is sent. Once that form is refused,
    // the command names exactly two positions.
    QTest::newRow("two positions listed: today's form")
        << QByteArray("SM") << QByteArray("+CPMS: (\"SM\",\"ME\"),(\"SM\",\"ME\")") << none << false << "AT+CPMS=\"SM\""
        << "";
    QTest::newRow("two positions listed, refused: both")
        << QByteArray("SM") << QByteArray("+CPMS: (\"SM\",\"ME\"),(\"SM\",\"ME\")") << none << true
        << "AT+CPMS=\"SM\",\"SM\"" << "";
    // A list that cannot be read counts as no list, so the short form is sent.
    QTest::newRow("an unreadable list is no list") << QByteArray("SM") << QByteArray("+CPMS: (\"SM\"") << none << false
                                                   << "AT+CPMS=\"SM\"" << "";
    QTest::newRow("lower case") << QByteArray("me") << none << none << false << "AT+CPMS=\"ME\"" << "";

    // The first position of this list offers only ME and MT, so SM cannot be selected to read
    // messages from, and no command is made.
    QTest::newRow("not offered to read from") << QByteArray("SM") << Cinterion << none << false << ""
                                              << "the phone does not offer SM to read messages from";
    // Every malformed name gets this same reason and no command. This covers an empty name, a
    // quote, a line end, text after the name and a six-letter name.
    const QString noName = "a message memory is a name of two to five letters and digits (SM, ME, MT, SR)";
    QTest::newRow("no memory") << QByteArray() << none << none << false << "" << noName;
    QTest::newRow("a quote in it") << QByteArray("S\"M") << none << none << false << "" << noName;
    QTest::newRow("a line end in it") << QByteArray("SM\r") << none << none << false << "" << noName;
    QTest::newRow("a command after it") << QByteArray("SM\";+CMGD=1") << none << none << false << "" << noName;
    QTest::newRow("too long") << QByteArray("SMSMSM") << none << none << false << "" << noName;
}

void TestMemoryAnswers::selectCommand()
{
    QFETCH(QByteArray, memory);
    QFETCH(QByteArray, lists);
    QFETCH(QByteArray, selected);
    QFETCH(bool, shorterRefused);
    QFETCH(QString, line);
    QFETCH(QString, refused);
    // An empty column goes through the same readers as the other tests. It yields an unreadable
    // list and an empty selection, which is the "not asked" case.
    const TMemorySelect s = MemorySelectCommand(memory.toStdString(), ReadMemoryLists(lists.toStdString()),
                                                ReadMemoryUse(selected.toStdString()), shorterRefused);
    QCOMPARE(QString::fromStdString(s.line), line);
    QCOMPARE(QString::fromStdString(s.refused), refused);
    // The count of memories must match the quoted names in the line, at two quote marks per name,
    // and must be 0 when no line is made.
    QCOMPARE(s.memories, line.isEmpty() ? 0 : int(line.count('"') / 2));
}

QTEST_APPLESS_MAIN(TestMemoryAnswers)
#include "tst_memoryanswers.moc"
