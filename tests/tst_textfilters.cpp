// The filters applied to the phone's replies.
#include <QtTest>

#include "textfilters.h"

// QtTest runs each private slot once, and a slot with a matching _data slot once per row that slot
// adds, fetching the row's columns by name.
class TestTextFilters : public QObject {
    Q_OBJECT

private slots:
    void stripLineBreaks_data();
    void stripLineBreaks();
    void extractBetween_data();
    void extractBetween();
    void extractBetweenDistinctDelimiters();
};

void TestTextFilters::stripLineBreaks_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    // StripLineBreaks removes every CR and LF byte wherever it stands, whether in pairs, reversed
    // or alone, and keeps every other byte; input made only of breaks leaves an empty result.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("no breaks") << QByteArray("OK") << QByteArray("OK");
    QTest::newRow("maker reply in one chunk") << QByteArray("\r\nNOKIA\r\n\r\nOK\r\n") << QByteArray("NOKIAOK");
    QTest::newRow("only breaks") << QByteArray("\r\n\r\n") << QByteArray();
    QTest::newRow("LF CR and lone ones") << QByteArray("a\n\rb\rc\nd") << QByteArray("abcd");
    // Tab, the 0x1A byte and bytes above 127 pass through, so only the two line-break bytes are
    // dropped.
    QTest::newRow("other controls kept") << QByteArray("a\tb\x1a") << QByteArray("a\tb\x1a");
    QTest::newRow("8-bit text kept") << QByteArray("\xE9t\xE9\r\n") << QByteArray("\xE9t\xE9");
}

void TestTextFilters::stripLineBreaks()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    // Both directions go through std::string, which keeps the 0x1A and 8-bit bytes as they are.
    QCOMPARE(QByteArray::fromStdString(StripLineBreaks(in.toStdString())), out);
}

void TestTextFilters::extractBetween_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("operator reply") << QByteArray("+COPS: 0,0,\"Vorsend Net\"OK") << QByteArray("Vorsend Net");
    QTest::newRow("only the first quoted run") << QByteArray("+CCLK: \"24/01/02\",\"x\"") << QByteArray("24/01/02");
    // Two quotes with nothing between them give an empty result, not the input.
    QTest::newRow("adjacent quotes") << QByteArray("a\"\"b") << QByteArray();
    QTest::newRow("no quotes") << QByteArray("OK") << QByteArray("OK");
    // When there is no opening quote, or no closing one after it, the whole input comes back
    // unchanged.
    QTest::newRow("one quote only") << QByteArray("+COPS: 0,0,\"Vors") << QByteArray("+COPS: 0,0,\"Vors");
    QTest::newRow("error reply") << QByteArray("+CME ERROR: 10") << QByteArray("+CME ERROR: 10");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("quote at the end") << QByteArray("abc\"") << QByteArray("abc\"");
    QTest::newRow("quote at the start") << QByteArray("\"x\"") << QByteArray("x");
}

void TestTextFilters::extractBetween()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    QCOMPARE(QByteArray::fromStdString(ExtractBetween(in.toStdString(), '"', '"')), out);
}

void TestTextFilters::extractBetweenDistinctDelimiters()
{
    // The closing delimiter is searched after the opening one, not the same character.
    QCOMPARE(ExtractBetween("f(a\"b)c)", '(', ')'), std::string("a\"b"));
    // A closing delimiter found only before the opening one forms no pair, so the input is
    // returned whole.
    QCOMPARE(ExtractBetween(")x(", '(', ')'), std::string(")x("));
}

QTEST_APPLESS_MAIN(TestTextFilters)
#include "tst_textfilters.moc"
