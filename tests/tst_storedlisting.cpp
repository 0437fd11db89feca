// The listing reader on the headers and PDU lines real phones send: each
// dialect read, each malformed entry named by its index with the others kept.
#include "storedlisting.h"

#include <QtTest>

namespace {

// A 7-bit DELIVER, 34 octets after its centre part, and an 8-bit one of 23.
const QString A = "07915155100099F9040B915155100021F300004230504170908011C8329BFD0699E5EF36689A6EBBCB74";
const QString B = "07915155100099F9040781551532F40004423050417090800601027F80FEFF";

// One entry as a line, so a table row states all of it.
QString shown(const TStoredPdu &m)
{
    // Builds the same "index status length pdu" line as entry(), so a row with neither note nor
    // error compares equal to entry()'s output alone.
    QString s = QStringLiteral("%1 %2 %3 %4").arg(m.index).arg(m.status).arg(m.length).arg(QString::fromStdString(m.pdu));
    // The note and the error are appended only when non-empty, so a table row must spell out the
    // exact wording the reader produces for them.
    if (!m.note.empty())
        s += " note: " + QString::fromStdString(m.note);
    if (!m.error.empty())
        s += " error: " + QString::fromStdString(m.error);
    return s;
}

// Keeps the order of the lines, which matters because ReadStoredListing pairs each header with the
// lines that follow it.
std::vector<std::string> lines(const QStringList &in)
{
    std::vector<std::string> out;
    for (const QString &l : in)
        out.push_back(l.toStdString());
    return out;
}

// The expected side of each row; -1 stands for an index or status the entry lacks, and an empty
// pdu for an entry whose PDU was not kept.
QString entry(int index, int status, int length, const QString &pdu) { return QStringLiteral("%1 %2 %3 %4").arg(index).arg(status).arg(length).arg(pdu); }

}  // namespace

class TestStoredListing : public QObject {
    Q_OBJECT
private slots:
    void readsEachEntry_data();
    void readsEachEntry();
    void readsADeliveredMessage_data();
    void readsADeliveredMessage();
    void strayLinesAreNoEntries();
};

// Each row gives the raw information lines and, in order, the line shown() must produce for every
// entry returned, so extra or missing entries fail too.
void TestStoredListing::readsEachEntry_data()
{
    QTest::addColumn<QStringList>("information");
    QTest::addColumn<QStringList>("entries");  // index status length pdu [note: ...] [error: ...]

    // TS 27.005 forms.
    QTest::newRow("+CMGL 27.005, two entries")
        << QStringList{"+CMGL: 1,0,,34", A, "+CMGL: 3,1,,23", B}
        << QStringList{entry(1, 0, 34, A), entry(3, 1, 23, B)};
    // +CMGR carries no index, so the entry's index is -1 and the first field, 1, is read as the
    // status.
    QTest::newRow("+CMGR 27.005") << QStringList{"+CMGR: 1,,23", B} << QStringList{entry(-1, 1, 23, B)};
    // The comma and the colon inside the quotes must not split fields; otherwise the length would
    // be read from the wrong field.
    QTest::newRow("quoted alpha holding a comma and a colon")
        << QStringList{"+CMGL: 2,1,\"Smith, J.: home\",23", B} << QStringList{entry(2, 1, 23, B)};
    QTest::newRow("+CMGR quoted alpha") << QStringList{"+CMGR: 0,\"Mum, mobile\",34", A}
                                        << QStringList{entry(-1, 0, 34, A)};
    QTest::newRow("no entries at all") << QStringList{} << QStringList{};

    // Headers of real phones.
    QTest::newRow("+CMGL no alpha field") << QStringList{"+CMGL: 17,3,23", B} << QStringList{entry(17, 3, 23, B)};
    QTest::newRow("+CMGL blanks after commas") << QStringList{"+CMGL: 1, 0,,23", B}
                                               << QStringList{entry(1, 0, 23, B)};
    QTest::newRow("+CMGL index 0, as phones counting from 0 give")
        << QStringList{"+CMGL: 0,1,,23", B} << QStringList{entry(0, 1, 23, B)};
    // With two fields, +CMGR reads them as status then length: status 0, length 23.
    QTest::newRow("+CMGR no alpha field") << QStringList{"+CMGR: 0,23", B} << QStringList{entry(-1, 0, 23, B)};
    // With four fields, the first is taken as an index, so 4 is kept.
    QTest::newRow("+CMGR index repeated") << QStringList{"+CMGR: 4,1,,34", A} << QStringList{entry(4, 1, 34, A)};
    // A lone field is the length, leaving the status at -1.
    QTest::newRow("+CMGR length only") << QStringList{"+CMGR: 23", B} << QStringList{entry(-1, -1, 23, B)};
    QTest::newRow("+CMGR no status") << QStringList{"+CMGR: ,,34", A} << QStringList{entry(-1, -1, 34, A)};
    // The text-mode name maps to the numeric status 1.
    QTest::newRow("status as a text-mode name") << QStringList{"+CMGL: 5,\"REC READ\",,23", B}
                                                << QStringList{entry(5, 1, 23, B)};
    // The leading blank and the trailing CR are stripped from both the header and the PDU line.
    QTest::newRow("leading blank and CR left on the lines")
        << QStringList{" +CMGL: 1,0,,23\r", " " + B + "\r"} << QStringList{entry(1, 0, 23, B)};
    QTest::newRow("blank line between header and PDU") << QStringList{"+CMGL: 1,0,,23", "", B}
                                                       << QStringList{entry(1, 0, 23, B)};
    // An empty length field falls back to the octet count the PDU line itself gives, 23 for B.
    QTest::newRow("+CMGL with no length: the PDU's own count")
        << QStringList{"+CMGL: 6,0,,", B} << QStringList{entry(6, 0, 23, B)};

    // PDU lines of real phones, normalised.
    QTest::newRow("PDU in lower case") << QStringList{"+CMGL: 1,0,,23", B.toLower()}
                                       << QStringList{entry(1, 0, 23, B)};
    QTest::newRow("PDU with a stray trailing quote") << QStringList{"+CMGR: 0,23", B + "\""}
                                                     << QStringList{entry(-1, 0, 23, B)};
    QTest::newRow("PDU with a stray leading quote") << QStringList{"+CMGR: 0,23", "\"" + B}
                                                    << QStringList{entry(-1, 0, 23, B)};
    // B is split after its 14th and 24th digits with one and then two blanks; joined again it
    // equals B.
    QTest::newRow("PDU with blanks between octets")
        << QStringList{"+CMGL: 1,0,,23", B.left(14) + " " + B.mid(14, 10) + "  " + B.mid(24)}
        << QStringList{entry(1, 0, 23, B)};

    // Odd but readable: noted.
    QTest::newRow("header length disagrees: the PDU line decides, noted")
        << QStringList{"+CMGL: 2,0,,35", B, "+CMGL: 3,0,,34", A}
        << QStringList{entry(2, 0, 35, B) + " note: the header says 35 octets, the PDU holds 23", entry(3, 0, 34, A)};
    // The unknown status becomes -1 with a note, but the entry is still read in full.
    QTest::newRow("a status 27.005 does not know")
        << QStringList{"+CMGL: 2,7,,23", B} << QStringList{entry(2, -1, 23, B) + " note: status 7 is none of TS 27.005's"};
    QTest::newRow("+CMGL without an index") << QStringList{"+CMGL: ,1,,23", B}
                                            << QStringList{entry(-1, 1, 23, B) + " note: the header gives no index"};

    // Unreadable entries: named by index, the others kept.
    QTest::newRow("PDU not hex, between two good ones")
        << QStringList{"+CMGL: 1,0,,23", B, "+CMGL: 2,0,,23", "07915155ZZ", "+CMGL: 3,1,,34", A}
        << QStringList{entry(1, 0, 23, B),
                       entry(2, 0, 23, "") + " error: the PDU line is not hex: \"07915155ZZ\"", entry(3, 1, 34, A)};
    // B plus one digit gives the 63 digits named in the error; the header's index, status and
    // length are kept while the PDU is dropped.
    QTest::newRow("PDU with an odd digit count")
        << QStringList{"+CMGL: 4,0,,23", B + "0", "+CMGL: 5,0,,23", B}
        << QStringList{entry(4, 0, 23, "") + " error: the PDU line has an odd number of hex digits (63)",
                       entry(5, 0, 23, B)};
    // Once the quotes are stripped, nothing is left, so this reports an empty line rather than a
    // non-hex one.
    QTest::newRow("PDU line of quotes only") << QStringList{"+CMGR: 0,23", "\"\""}
                                             << QStringList{entry(-1, 0, 23, "") + " error: the PDU line is empty"};
    // A header met where a PDU was expected closes the earlier entry with an error and starts its
    // own entry.
    QTest::newRow("PDU missing, next header read")
        << QStringList{"+CMGL: 1,0,,23", "+CMGL: 2,1,,23", B}
        << QStringList{entry(1, 0, 23, "") + " error: no PDU after \"+CMGL: 1,0,,23\"", entry(2, 1, 23, B)};
    // A header as the last line gets an entry with an error; it is not silently dropped.
    QTest::newRow("PDU missing at the end") << QStringList{"+CMGL: 1,0,,23", B, "+CMGL: 9,0,,23"}
                                            << QStringList{entry(1, 0, 23, B),
                                                           entry(9, 0, 23, "") + " error: no PDU after \"+CMGL: 9,0,,23\""};
    // Unlike the hex errors, here the PDU text stays in the entry and the header's length 2 is
    // kept.
    QTest::newRow("centre part longer than the PDU")
        << QStringList{"+CMGL: 1,0,,2", "0F9151", "+CMGL: 2,0,,23", B}
        << QStringList{entry(1, 0, 2, "0F9151") + " error: the centre address is longer than the PDU", entry(2, 0, 23, B)};
    // A malformed header keeps its index but loses its status and length (-1 and 0); the PDU line
    // after it is still consumed as its PDU.
    QTest::newRow("malformed header: its PDU line kept to it, the next read")
        << QStringList{"+CMGL: 3,x,,23", B, "+CMGL: 4,0,,23", B}
        << QStringList{entry(3, -1, 0, B) + " error: malformed header \"+CMGL: 3,x,,23\"", entry(4, 0, 23, B)};
    // Five fields are one more than +CMGL allows, so the header counts as malformed, though its
    // index 8 is still kept.
    QTest::newRow("+CMGL with too many fields, index kept")
        << QStringList{"+CMGL: 8,0,,23,9", B}
        << QStringList{entry(8, -1, 0, B) + " error: malformed header \"+CMGL: 8,0,,23,9\""};
    // A line that is neither a header nor a PDU where a header is due becomes its own error entry
    // with no index, status or length.
    QTest::newRow("a stray line between entries is named, not taken as a PDU")
        << QStringList{"+CMGL: 1,0,,23", B, "^RSSI:17", "+CMGL: 2,0,,23", B}
        << QStringList{entry(1, 0, 23, B), entry(-1, -1, 0, "") + " error: unexpected line \"^RSSI:17\"",
                       entry(2, 0, 23, B)};
}

// Runs each row of readsEachEntry_data, comparing the whole list at once, so both the count and
// the order of the entries are checked.
void TestStoredListing::readsEachEntry()
{
    QFETCH(QStringList, information);
    QFETCH(QStringList, entries);
    QStringList got;
    for (const TStoredPdu &m : ReadStoredListing(lines(information)))
        got << shown(m);
    QCOMPARE(got, entries);
}

// +CMT: the message handed over at once, stored nowhere.
void TestStoredListing::readsADeliveredMessage_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("pdu");
    QTest::addColumn<QString>("entry");
    // ReadDeliveredPdu gives index -1 and status 0 in every row, including the error rows, where
    // ReadStoredListing would give -1.
    QTest::newRow("27.005: empty alpha and length") << "+CMT: ,23" << B << entry(-1, 0, 23, B);
    QTest::newRow("a quoted alpha holding a comma") << "+CMT: \"Mum, mobile\",34" << A << entry(-1, 0, 34, A);
    QTest::newRow("the length only") << "+CMT: 23" << B << entry(-1, 0, 23, B);
    // The leading blank, the blank after the comma, the CR and the lower-case PDU are all
    // normalised away.
    QTest::newRow("blanks and a CR left") << " +CMT: , 23\r" << B.toLower() << entry(-1, 0, 23, B);
    QTest::newRow("length disagrees: the PDU line decides, noted")
        << "+CMT: ,30" << B << entry(-1, 0, 30, B) + " note: the header says 30 octets, the PDU holds 23";
    QTest::newRow("no length at all: the PDU's own count") << "+CMT: ," << B << entry(-1, 0, 23, B);
    // A length that is not a number leaves length 0 and an empty PDU, with the header quoted in
    // the error.
    QTest::newRow("a length that is no number") << "+CMT: ,x" << B
                                                << entry(-1, 0, 0, "") + " error: malformed header \"+CMT: ,x\"";
    // Three fields are more than +CMT allows, so the header is refused.
    QTest::newRow("too many fields") << "+CMT: 1,,23" << B
                                     << entry(-1, 0, 0, "") + " error: malformed header \"+CMT: 1,,23\"";
    // The header's length 23 survives, but the PDU is dropped.
    QTest::newRow("a PDU that is not hex") << "+CMT: ,23" << "GG"
                                           << entry(-1, 0, 23, "") + " error: the PDU line is not hex: \"GG\"";
    // Only +CMT is accepted here; a +CMGR header is reported as an unexpected line.
    QTest::newRow("not a +CMT header") << "+CMGR: 0,23" << B
                                       << entry(-1, 0, 0, "") + " error: unexpected line \"+CMGR: 0,23\"";
}

void TestStoredListing::readsADeliveredMessage()
{
    QFETCH(QString, header);
    QFETCH(QString, pdu);
    QFETCH(QString, entry);
    // The header and the PDU line are passed separately, and exactly one entry comes back.
    QCOMPARE(shown(ReadDeliveredPdu(header.toStdString(), pdu.toStdString())), entry);
}

// Line noise is marked as no entry, for a listing's readers to leave out;
// an entry that cannot be read is still an entry, named by its index.
void TestStoredListing::strayLinesAreNoEntries()
{
    // Seven lines give five entries: the escape line and "garbage" are strays, the malformed
    // header 3 still takes B as its PDU, and header 5, with no PDU after it, is still an entry.
    const QStringList information{"\x1b[2J~~\x07", "+CMGL: 1,0,,23", B, "+CMGL: 3,x,,23", B, "garbage",
                                  "+CMGL: 5,0,,23"};
    QList<bool> strays;
    QList<int> indexes;
    for (const TStoredPdu &m : ReadStoredListing(lines(information))) {
        strays << m.stray;
        indexes << m.index;
    }
    // The stray flag is set only on the two noise lines, not on the malformed or PDU-less entries.
    QCOMPARE(strays, (QList<bool>{true, false, false, true, false}));
    // Stray entries carry index -1, while the unreadable entries keep their header's index, 3 and
    // 5.
    QCOMPARE(indexes, (QList<int>{-1, 1, 3, -1, 5}));
}

// Runs the test under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestStoredListing)
#include "tst_storedlisting.moc"
