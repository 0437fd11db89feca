// The parts a watch holds until a message is whole, known by their slot;
// the history's test of a row recorded with gaps against the parts as they
// are now; the memory-full notices of phones.
#include "memoryfull.h"
#include "receivedgaps.h"
#include "waitingparts.h"

#include <QtTest>

#include <optional>

namespace {

// From tests/data/inbox-sample.txt: a message of three parts (reference
// 0x42) and a single one.
const std::string Part1 = "07915155100099F9440B915155100021F300004230504101008031050003420301A8E8F41C949E83E8E832C89C96"
                          "CFE92078584E07BDCDA03088FD769F41EDF27C1E3E975920";
const std::string Part2 = "07915155100099F9440B915155100021F300004230504101008023050003420302E8E832685E1EBFDD64103C2CA7"
                          "83CC6F36FB7D9F83D2741608";
const std::string Part3 = "07915155100099F9440B915155100021F300004230504101108022050003420303C26E32888E2E83E8E8B49C0C82"
                          "87E57450D94D9E83D27417";
const std::string Single = "07915155100099F9040B915155100021F300004230504170908011C8329BFD0699E5EF36689A6EBBCB74";

// Builds one arrival whose slot is the pair (memory, index) and whose stored PDU repeats that
// index with status 0. An empty memory with index -1, as the +CMT row uses, stands for a part that
// was handed over without being stored.
TArrivedPart part(const std::string &memory, int index, const std::string &pdu)
{
    TStoredPdu s;
    s.index = index;
    s.status = 0;
    s.pdu = pdu;
    return {{memory, index}, s};
}

using Arrivals = QList<QList<TArrivedPart>>;

}  // namespace

using Parts = std::vector<std::optional<std::string>>;
// Registering these types lets QTest data columns carry them. The Arrivals column, a nested QList,
// builds on the TArrivedPart registration.
Q_DECLARE_METATYPE(TArrivedPart)
Q_DECLARE_METATYPE(Parts)

class TestWatchParts : public QObject {
    Q_OBJECT
private slots:
    void joinedBySlot_data();
    void joinedBySlot();
    void fitsWithGaps_data();
    void fitsWithGaps();
    void memoryFullNotice_data();
    void memoryFullNotice();
};

// Each row feeds the arrivals to one TWaitingParts as a series of Add calls. 'out' holds one
// string per call, with that call's messages joined by " / ", and an empty string when nothing
// came out. 'incomplete' counts what is still held after the last call.
void TestWatchParts::joinedBySlot_data()
{
    QTest::addColumn<Arrivals>("arrivals");  // one Add each
    // After each Add: what came out, a message each: "slots: first words".
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<int>("incomplete");  // messages left waiting at the end

    QTest::newRow("a single message at once")
        << Arrivals{{part("SM", 3, Single)}} << QStringList{"SM3: Hello from Simnet"} << 0;
    // Parts 2, 1 and 3 arrive in that order. Nothing comes out until the third, and the slots are
    // then listed SM4 SM5 SM6, following the part numbers rather than the arrival order.
    QTest::newRow("stored parts, out of order, once whole, slots in part order")
        << Arrivals{{part("SM", 5, Part2)}, {part("SM", 4, Part1)}, {part("SM", 6, Part3)}}
        << QStringList{"", "", "SM4 SM5 SM6: This is the first"} << 0;
    QTest::newRow("+CMT parts, stored nowhere, joined all the same")
        << Arrivals{{part("", -1, Part3)}, {part("", -1, Part1)}, {part("", -1, Part2)}}
        << QStringList{"", "", "-1 -1 -1: This is the first"} << 0;
    // Index 1 in SM and index 1 in ME are different slots. After the second Add all three parts
    // are held and the message is joined.
    QTest::newRow("the same index in two memories: two parts, not one")
        << Arrivals{{part("SM", 1, Part1), part("ME", 1, Part2)}, {part("ME", 2, Part3)}}
        << QStringList{"", "SM1 ME1 ME2: This is the first"} << 0;
    // Sending SM1 again overwrites the part already in that slot instead of adding a second one.
    // Only two of the three parts are held, so nothing comes out and one message is left waiting.
    QTest::newRow("a slot listed again replaces its part, still waiting")
        << Arrivals{{part("SM", 1, Part1)}, {part("SM", 1, Part1), part("SM", 2, Part2)}} << QStringList{"", ""} << 1;
    // The PDU "07915155" cannot be read, so it comes out as a message of its own at once, with
    // empty text. Part1, from the same batch, stays waiting.
    QTest::newRow("a part that cannot be read comes out at once, alone")
        << Arrivals{{part("SM", 1, Part1), part("SM", 2, "07915155")}} << QStringList{"SM2: "} << 1;
}

void TestWatchParts::joinedBySlot()
{
    QFETCH(Arrivals, arrivals);
    QFETCH(QStringList, out);
    QFETCH(int, incomplete);
    TWaitingParts waiting;
    QStringList got;
    for (const QList<TArrivedPart> &a : arrivals) {
        QStringList messages;
        // Add takes a std::vector, so the QList batch is copied into one. Add returns only the
        // messages that this batch completed.
        for (const TSlottedMessage &m : waiting.Add(std::vector<TArrivedPart>(a.begin(), a.end()))) {
            QStringList where;
            for (const TSlot &s : m.locations)
                where << QString::fromStdString(s.memory) + QString::number(s.index);
            // A joined message must carry one index per slot it came from, so the indexes and the
            // locations stay aligned.
            QCOMPARE(m.message.indexes.size(), qsizetype(m.locations.size()));
            // Only the first 17 characters are compared. "Hello from Simnet" has exactly 17, so it
            // is compared whole.
            messages << where.join(' ') + ": " + m.message.text.left(17);
        }
        got << messages.join(" / ");
    }
    QCOMPARE(got, out);
    QCOMPARE(int(waiting.Incomplete().size()), incomplete);
    // Empty() must agree with Incomplete(): it is true exactly when no message is left waiting.
    QCOMPARE(waiting.Empty(), incomplete == 0);
}

// 'recorded' is a history row in which each missing part was written as "[part N missing]", with N
// the 1-based position. It fits only when every gap sits at its own position, every other piece
// equals the current part, and nothing follows the last piece.
void TestWatchParts::fitsWithGaps_data()
{
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<Parts>("parts");
    QTest::addColumn<bool>("fits");
    const Parts abc{"Aa ", "Bb ", "Cc"};
    QTest::newRow("the last part was missing") << "Aa Bb [part 3 missing]" << abc << true;
    QTest::newRow("the first two were missing") << "[part 1 missing][part 2 missing]Cc" << abc << true;
    QTest::newRow("no gap: another message, not this one") << "Aa Bb Cc" << abc << false;
    QTest::newRow("a gap's number out of place") << "Aa Bb [part 2 missing]" << abc << false;
    QTest::newRow("another text where a part is") << "Aa Xx [part 3 missing]" << abc << false;
    QTest::newRow("more after the last part") << "Aa Bb [part 3 missing]!" << abc << false;
    // Part 2 was recorded as present but is missing now (nullopt), so the row cannot be this
    // message.
    QTest::newRow("fewer parts now than recorded: no") << "Aa Bb [part 3 missing]"
                                                       << Parts{"Aa ", std::nullopt, "Cc"} << false;
    // A part that was a gap and is now present fits, and so does a part that is still missing.
    QTest::newRow("still a gap now, one fewer than recorded")
        << "[part 1 missing]Bb [part 3 missing]" << Parts{"Aa ", "Bb ", std::nullopt} << true;
    // Matching goes by position, so a current part whose text looks like a gap marker still fits
    // in place of gap 1.
    QTest::newRow("a part whose text looks like a gap")
        << "[part 1 missing]Bb [part 3 missing]" << Parts{"[part 1 missing]", "Bb ", "Cc"} << true;
    // A message of one part is never matched against gaps, even when the recorded text is exactly
    // a marker.
    QTest::newRow("a single message is never a gap's") << "[part 1 missing]" << Parts{"Aa"} << false;
}

void TestWatchParts::fitsWithGaps()
{
    QFETCH(QString, recorded);
    QFETCH(Parts, parts);
    QFETCH(bool, fits);
    QCOMPARE(FitsWithGaps(recorded.toStdString(), parts), fits);
}

// Each row gives a modem line, whether it reports full memory, and which memory it names. The
// vendor prefix is matched regardless of case, and its quoted memory name is optional. +CIEV
// counts only when it uses the SMSFULL name, with 1 meaning full and 0 meaning room again. The
// prefix must end where the line's keyword ends, so "^SMMEMFULLNESS" does not match.
void TestWatchParts::memoryFullNotice_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("memory");
    QTest::newRow("Huawei, the memory named") << "^SMMEMFULL: \"SM\"" << true << "SM";
    QTest::newRow("Huawei, bare") << "^SMMEMFULL" << true << "";
    QTest::newRow("Huawei, lower case, ME") << "^smmemfull:\"ME\"" << true << "ME";
    QTest::newRow("+CIEV by name, full") << "+CIEV: \"SMSFULL\",1" << true << "";
    QTest::newRow("+CIEV by name, unquoted") << "+CIEV: smsfull,1" << true << "";
    QTest::newRow("+CIEV by name, room again") << "+CIEV: \"SMSFULL\",0" << false << "";
    QTest::newRow("+CIEV by number: not known here") << "+CIEV: 7,1" << false << "";
    QTest::newRow("another vendor line that starts alike") << "^SMMEMFULLNESS: 3" << false << "";
    QTest::newRow("a +CMTI") << "+CMTI: \"SM\",3" << false << "";
}

void TestWatchParts::memoryFullNotice()
{
    QFETCH(QString, line);
    QFETCH(bool, full);
    QFETCH(QString, memory);
    const TMemoryFullNotice n = ReadMemoryFullNotice(line.toStdString());
    QCOMPARE(n.full, full);
    QCOMPARE(QString::fromStdString(n.memory), memory);
}

// QTEST_GUILESS_MAIN runs the tests inside a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestWatchParts)
#include "tst_watchparts.moc"
