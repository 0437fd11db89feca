// USSD: the +CUSD answer in each form phones give it (text, GSM 7-bit
// packed hex, UCS-2 hex, 8-bit, a Huawei stick's unquoted hex without a
// scheme), its state, the coding schemes of TS 23.038 5, and the command
// that sends a code as text or packed (*100# packs to AA180C3602), with the
// CR in the spare bits of TS 23.038 6.1.2.3.1 both ways.
#include <QtTest>

#include "ussdanswer.h"
#include "ussdcode.h"

namespace {

QString howName(TUssdText how)
{
    // Turns the reading's enumerator into the word used in the expected strings; "?" is returned
    // for a value outside the listed ones.
    switch (how) {
    case TUssdText::None: return "none";
    case TUssdText::AsGiven: return "as given";
    case TUssdText::Gsm7: return "gsm7";
    case TUssdText::Ucs2: return "ucs2";
    case TUssdText::Octets: return "octets";
    case TUssdText::Undecoded: return "undecoded";
    }
    return "?";
}

QString alphabetName(TUssdAlphabet a)
{
    // Gives the alphabet's word for the alphabets rows, with "?" for an unlisted value.
    switch (a) {
    case TUssdAlphabet::Gsm7: return "gsm7";
    case TUssdAlphabet::Octets: return "octets";
    case TUssdAlphabet::Ucs2: return "ucs2";
    case TUssdAlphabet::Compressed: return "compressed";
    }
    return "?";
}

// "Your balance is 5.00", packed by hand (no CR needed: 20 septets).
const QByteArray Balance = "D9775D0E1287D961F7B80C4ACF4135170C06";

}  // namespace

class TestUssdAnswers : public QObject {
    Q_OBJECT
private slots:
    void readsTheAnswer_data();
    void readsTheAnswer();
    void alphabets_data();
    void alphabets();
    void command_data();
    void command();
    void packedRoundTrip_data();
    void packedRoundTrip();
};

void TestUssdAnswers::readsTheAnswer_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("reading");  // bit 0: the phone gives text, bit 1: hex anyway
    QTest::addColumn<QString>("read");  // "state|dcs|how|text", "unreadable"
    QTest::addColumn<QString>("note");
    // A null note: rows using it expect ReadUssdAnswer to leave its note empty.
    const QString none;

    // Plain text under scheme 15 is kept as it came.
    QTest::newRow("text") << QByteArray("+CUSD: 0,\"Your balance is 5.00\",15") << 0
                          << "done|15|as given|Your balance is 5.00" << none;
    // Balance is 20 septets, 140 bits, in 18 octets of 144 bits; the 4 spare bits cannot hold a
    // septet, so no CR is involved. Schemes 15 and 0 both name the GSM alphabet, and both unpack
    // it.
    QTest::newRow("packed hex, scheme 15") << "+CUSD: 0,\"" + Balance + "\",15" << 0
                                           << "done|15|gsm7|Your balance is 5.00" << none;
    QTest::newRow("packed hex, scheme 0") << "+CUSD: 0,\"" + Balance + "\",0" << 0
                                          << "done|0|gsm7|Your balance is 5.00" << none;
    // With bit 0 set, text under a GSM scheme is kept as given even when it is all hex digits.
    QTest::newRow("hex-like text from a phone that gives text") << QByteArray("+CUSD: 0,\"1234\",15") << 1
                                                                << "done|15|as given|1234" << none;
    QTest::newRow("the phone gives text: hex kept") << "+CUSD: 0,\"" + Balance + "\",15" << 1
                                                    << "done|15|as given|" + QString(Balance) << none;
    // <m> 1 reads as "reply wanted"; scheme 72 is UCS-2, and the hex units come out as UTF-8 text.
    QTest::newRow("UCS-2, a reply wanted")
        << QByteArray("+CUSD: 1,\"04110430043B0430043D0441003A002000350020044004430431\",72") << 0
        << "reply wanted|72|ucs2|" + QString::fromUtf8("Баланс: 5 руб") << none;
    // The text hint does not stop UCS-2 from being decoded: scheme 72 hex is still read as 16-bit
    // units.
    QTest::newRow("UCS-2 from a phone that gives text: still hex")
        << QByteArray("+CUSD: 0,\"0047007200FC00DF0065\",72") << 1 << "done|72|ucs2|" + QString::fromUtf8("Grüße")
        << none;
    // Six hex digits make three octets, not whole 16-bit units, and with the text hint this leaves
    // the text as given; without the hint, the odd-count row below decodes what it can.
    QTest::newRow("UCS-2 scheme, text of no whole units: as given") << QByteArray("+CUSD: 0,\"ABCDEF\",72") << 1
                                                                    << "done|72|as given|ABCDEF" << none;
    // Quotes inside the text are kept; the text runs to the quote before the scheme.
    QTest::newRow("quotes inside the text") << QByteArray("+CUSD: 0,\"Say \"yes\" now\",15") << 0
                                            << "done|15|as given|Say \"yes\" now" << none;
    // Lower-case hex digits decode like upper-case ones.
    QTest::newRow("UCS-2 in lower case hex") << QByteArray("+CUSD: 0,\"0047007200fc00df0065\",72") << 0
                                             << "done|72|ucs2|" + QString::fromUtf8("Grüße") << none;
    // Scheme 68 selects 8-bit octets, one character per octet, converted to UTF-8.
    QTest::newRow("8-bit") << QByteArray("+CUSD: 0,\"48656C6C6FE9\",68") << 0
                           << "done|68|octets|" + QString::fromUtf8("Helloé") << none;
    // An unquoted hex text with no scheme leaves dcs at -1; only bit 1, hexAnyway, makes it unpack
    // as GSM 7-bit, and without that bit (next row) the hex is kept as given.
    QTest::newRow("Huawei E160: unquoted hex, no scheme") << "+CUSD: 0, " + Balance << 2
                                                          << "done|-1|gsm7|Your balance is 5.00" << none;
    QTest::newRow("unquoted hex, no scheme, no hint: as given") << "+CUSD: 0, " + Balance << 0
                                                                << "done|-1|as given|" + QString(Balance) << none;
    // Value 3 sets both bits: hexAnyway overrides the text hint and the hex is unpacked.
    QTest::newRow("Huawei hint wins over text") << "+CUSD: 0,\"" + Balance + "\",15" << 3
                                                << "done|15|gsm7|Your balance is 5.00" << none;
    QTest::newRow("Huawei hint, UCS-2 by its scheme") << QByteArray("+CUSD: 0,\"0047007200FC00DF0065\",72") << 2
                                                      << "done|72|ucs2|" + QString::fromUtf8("Grüße") << none;
    // Under hexAnyway, text that is not hex stays as given rather than making the answer
    // unreadable.
    QTest::newRow("Huawei hint, text that is no hex") << QByteArray("+CUSD: 0,\"Balance 5\",15") << 2
                                                      << "done|15|as given|Balance 5" << none;
    // Seven septets are 49 bits in 7 octets, leaving 7 spare bits, room for an eighth septet; a CR
    // there marks padding and is dropped.
    QTest::newRow("seven characters: the CR in the spare bits dropped") << QByteArray("+CUSD: 0,\"C2303BEC1E971B\",15")
                                                                        << 0 << "done|15|gsm7|Balance" << none;
    // With zeros in the spare bits, the eighth septet would read as "@", code 0; it is dropped as
    // filler and the note records this.
    QTest::newRow("seven characters, zeros in the spare bits") << QByteArray("+CUSD: 0,\"C2303BEC1E9701\",15") << 0
                                                               << "done|15|gsm7|Balance"
                                                               << "a last '@' in the spare bits taken as filler";
    // Eight septets are 56 bits, filling 7 octets exactly, so there are no spare bits to judge.
    QTest::newRow("eight characters fill seven octets") << QByteArray("+CUSD: 0,\"31D98C56B3DD70\",15") << 0
                                                        << "done|15|gsm7|12345678" << none;
    // Without quotes the text runs to the last comma, keeping the commas inside it.
    QTest::newRow("unquoted text with commas") << QByteArray("+CUSD: 0,Balance: 5.00, valid,15") << 0
                                               << "done|15|as given|Balance: 5.00, valid" << none;
    QTest::newRow("a menu, a reply wanted") << QByteArray("+CUSD: 1,\"1 Balance 2 Offers\",15") << 1
                                            << "reply wanted|15|as given|1 Balance 2 Offers" << none;
    // States 2 to 5 with no text give dcs -1, how none and an empty text.
    QTest::newRow("ended by the network") << QByteArray("+CUSD: 2") << 0 << "ended|-1|none|" << none;
    QTest::newRow("another client") << QByteArray("+CUSD: 3") << 0 << "another client|-1|none|" << none;
    QTest::newRow("not supported") << QByteArray("+CUSD: 4") << 0 << "not supported|-1|none|" << none;
    QTest::newRow("timed out") << QByteArray("+CUSD: 5") << 0 << "timed out|-1|none|" << none;
    // An empty text field with a scheme gives none, not an empty as-given text.
    QTest::newRow("no text, a scheme") << QByteArray("+CUSD: 0,,15") << 0 << "done|15|none|" << none;
    // A leading blank, blanks around fields, a lower-case name and a trailing CR are all accepted.
    QTest::newRow("blanks, lower case") << QByteArray(" +cusd:  0 , \"Hi\" , 15\r") << 0 << "done|15|as given|Hi"
                                        << none;
    // An <m> outside 27.007's values is still readable, with state "unknown".
    QTest::newRow("an <m> 27.007 lacks") << QByteArray("+CUSD: 7,\"x\",15") << 0 << "unknown|15|as given|x" << none;
    // Reserved scheme 128 is read as GSM 7-bit, as in the alphabets rows.
    QTest::newRow("a reserved scheme: GSM 7-bit") << QByteArray("+CUSD: 0,\"C8329BFD06\",128") << 0
                                                  << "done|128|gsm7|Hello" << none;

    // Odd or malformed.
    QTest::newRow("a quote left open") << QByteArray("+CUSD: 0,\"Your balance") << 0 << "done|-1|as given|Your balance"
                                       << "the text's closing quote is missing";
    // These malformed parts keep the answer readable: the part that could not be used is skipped
    // and the note names it, and an unusable scheme leaves dcs at -1.
    QTest::newRow("letters for the scheme") << QByteArray("+CUSD: 0,\"Hi\",x") << 0 << "done|-1|as given|Hi"
                                            << "the coding scheme is not a number from 0 to 255";
    QTest::newRow("a scheme past 255") << QByteArray("+CUSD: 0,\"Hi\",300") << 0 << "done|-1|as given|Hi"
                                       << "the coding scheme is not a number from 0 to 255";
    QTest::newRow("more after the quote") << QByteArray("+CUSD: 0,\"Hi\"x,15") << 0 << "done|-1|as given|Hi"
                                          << "more after the text's closing quote";
    // Five digits lose the last, leaving 2 octets, 16 bits, which hold two whole septets.
    QTest::newRow("an odd hex digit") << QByteArray("+CUSD: 0,\"D9775\",15") << 0 << "done|15|gsm7|Yo"
                                      << "an odd number of hex digits: the last left out";
    // Three octets give one 16-bit unit, 0x0042, and the third octet is left out.
    QTest::newRow("UCS-2 of an odd octet count") << QByteArray("+CUSD: 0,\"004200\",72") << 0 << "done|72|ucs2|B"
                                                 << "an odd number of UCS-2 octets: the last left out";
    // A high surrogate with no low one after it comes out as U+FFFD.
    QTest::newRow("UCS-2, a lone surrogate") << QByteArray("+CUSD: 0,\"D800\",72") << 0
                                             << "done|72|ucs2|" + QString(QChar(0xFFFD))
                                             << "a UTF-16 surrogate without its partner";
    // Scheme 96 marks compressed text, which is not unpacked; the hex stays as it came, with how
    // "undecoded".
    QTest::newRow("compressed: the hex kept") << QByteArray("+CUSD: 0,\"1234\",96") << 0 << "done|96|undecoded|1234"
                                              << "compressed text (TS 23.042) is not unpacked";
    // An <m> that is not a number, a missing <m>, an empty line or another result name makes the
    // answer unreadable.
    QTest::newRow("letters for <m>") << QByteArray("+CUSD: x,\"Hi\",15") << 0 << "unreadable" << none;
    QTest::newRow("the name only") << QByteArray("+CUSD:") << 0 << "unreadable" << none;
    QTest::newRow("empty") << QByteArray() << 0 << "unreadable" << none;
    QTest::newRow("another code") << QByteArray("+CUSDX: 0") << 0 << "unreadable" << none;
}

void TestUssdAnswers::readsTheAnswer()
{
    QFETCH(QByteArray, line);
    QFETCH(int, reading);
    QFETCH(QString, read);
    QFETCH(QString, note);
    TUssdReading how;
    // Bit 0 of the reading column sets phoneGivesText, and bit 1 sets hexAnyway.
    how.phoneGivesText = reading & 1;
    how.hexAnyway = reading & 2;
    const TUssdAnswer a = ReadUssdAnswer(line.toStdString(), how);
    // Readable answers are flattened to state|dcs|how|text, so one string compares all four.
    const QString got = a.readable ? QStringLiteral("%1|%2|%3|%4")
                                         .arg(QString::fromStdString(UssdStateName(a.state)))
                                         .arg(a.dcs)
                                         .arg(howName(a.how), QString::fromStdString(a.text))
                                   : QString("unreadable");
    QCOMPARE(got, read);
    // The note is compared on every row, including the ones that expect it empty.
    QCOMPARE(QString::fromStdString(a.note), note);
}

void TestUssdAnswers::alphabets_data()
{
    QTest::addColumn<int>("dcs");
    QTest::addColumn<QString>("alphabet");
    // The alphabet follows TS 23.038 section 5: schemes 0 to 15 are GSM 7-bit, 16 is GSM after a
    // language and 17 is UCS-2 after one.
    QTest::newRow("0: German, GSM") << 0 << "gsm7";
    QTest::newRow("15: no language") << 15 << "gsm7";
    QTest::newRow("16: a language first") << 16 << "gsm7";
    QTest::newRow("17: UCS-2 after a language") << 17 << "ucs2";
    QTest::newRow("32: Czech") << 32 << "gsm7";
    QTest::newRow("64: general, GSM") << 64 << "gsm7";
    // In the general group, bits 3-2 choose: 68 is 0x44, bits 01, 8-bit; 72 is 0x48, bits 10,
    // UCS-2; 76 is 0x4C, bits 11, reserved, read as GSM.
    QTest::newRow("68: general, 8-bit") << 68 << "octets";
    QTest::newRow("72: general, UCS-2") << 72 << "ucs2";
    QTest::newRow("76: general, reserved alphabet") << 76 << "gsm7";
    // 96 is 0x60, and its set bit 5 marks compressed text.
    QTest::newRow("96: general, compressed") << 96 << "compressed";
    QTest::newRow("128: reserved group") << 128 << "gsm7";
    // 148 and 152 are 0x94 and 0x98, the same bits 3-2 as 68 and 72, in the group with a header.
    QTest::newRow("148: with a header, 8-bit") << 148 << "octets";
    QTest::newRow("152: with a header, UCS-2") << 152 << "ucs2";
    // In the data coding group, bit 2 chooses: 240 is GSM and 244 is 8-bit.
    QTest::newRow("240: data coding, GSM") << 240 << "gsm7";
    QTest::newRow("244: data coding, 8-bit") << 244 << "octets";
}

void TestUssdAnswers::alphabets()
{
    QFETCH(int, dcs);
    QFETCH(QString, alphabet);
    QCOMPARE(alphabetName(UssdAlphabet(dcs)), alphabet);
}

void TestUssdAnswers::command_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<bool>("packed");
    QTest::addColumn<QString>("line");  // "*": a line, whichever
    QTest::addColumn<QString>("refused");
    // As text, the code goes between quotes as it is, with scheme 15.
    QTest::newRow("*100# as text") << QByteArray("*100#") << false << "AT+CUSD=1,\"*100#\",15" << "";
    // Packed, "*100#" is 5 septets, 35 bits in 5 octets; the 5 spare bits cannot hold a septet, so
    // no CR is added.
    QTest::newRow("*100# packed") << QByteArray("*100#") << true << "AT+CUSD=1,\"AA180C3602\",15" << "";
    QTest::newRow("a longer code") << QByteArray("*101*1#") << false << "AT+CUSD=1,\"*101*1#\",15" << "";
    QTest::newRow("a reply of one digit, packed") << QByteArray("1") << true << "AT+CUSD=1,\"31\",15" << "";
    // Seven septets leave 7 spare bits in the seventh octet; the packer fills them with a CR so a
    // reader does not find an "@" there.
    QTest::newRow("seven characters packed: a CR in the spare bits") << QByteArray("Balance") << true
                                                                     << "AT+CUSD=1,\"C2303BEC1E971B\",15" << "";
    QTest::newRow("eight characters packed: no CR") << QByteArray("12345678") << true
                                                    << "AT+CUSD=1,\"31D98C56B3DD70\",15" << "";
    // The code is read as UTF-8, so these three bytes are the euro, packed as escape 27 and 101 in
    // two octets.
    QTest::newRow("the euro packed: an escape and its code") << QByteArray("\xe2\x82\xac") << true
                                                             << "AT+CUSD=1,\"9B32\",15" << "";
    // Packed, a double quote is only hex, so a code that the text form refuses (below) can still
    // be sent.
    QTest::newRow("a double quote, packed") << QByteArray("*1\"#") << true << "AT+CUSD=1,\"AA986804\",15" << "";
    QTest::newRow("an extension character as text") << QByteArray("[1]") << false << "AT+CUSD=1,\"[1]\",15" << "";
    QTest::newRow("no code") << QByteArray("") << false << "" << "no USSD code given";
    QTest::newRow("no code, packed") << QByteArray("") << true << "" << "no USSD code given";
    QTest::newRow("a double quote as text") << QByteArray("*1\"#") << false << ""
                                            << "the USSD code has a double quote, which the command line cannot carry";
    // CR and LF are refused in both forms, so a code cannot end the command line and add a command
    // after it.
    QTest::newRow("a line end and a command") << QByteArray("*100#\r\nAT+CMGD=1") << false << ""
                                              << "the USSD code has U+000D, which it cannot carry";
    QTest::newRow("a line end, packed") << QByteArray("*100#\n") << true << ""
                                        << "the USSD code has U+000A, which it cannot carry";
    // A character with no GSM code is refused and named by its code point.
    QTest::newRow("a letter the alphabet lacks") << QByteArray("*100#\xd0\xb6") << true << ""
                                                 << "the USSD code has U+0436, which it cannot carry";
    // The backtick has no GSM code and is refused, not sent as "@".
    QTest::newRow("a backtick") << QByteArray("`") << false << "" << "the USSD code has U+0060, which it cannot carry";
    QTest::newRow("not UTF-8") << QByteArray("*100#\xff") << false << "" << "the USSD code is not UTF-8 text";
    // é has a GSM code, but the text form takes only printable ASCII.
    QTest::newRow("GSM but not ASCII, as text") << QByteArray("\xc3\xa9") << false << ""
                                                << "the USSD code has characters beyond printable ASCII, which the "
                                                   "phone's character set may not carry as text";
    // 182 characters pass; 183 are refused even when packed.
    QTest::newRow("182 characters") << QByteArray(182, '1') << false << "AT+CUSD=1,\"" + QString(182, '1') + "\",15"
                                    << "";
    QTest::newRow("183 characters") << QByteArray(183, '1') << true << ""
                                    << "the USSD code is longer than 182 characters";
    // Each "[" is an escape pair of two septets: 91 make 182 and pass, while 92 make 184 and are
    // refused, so the packed limit counts septets.
    QTest::newRow("91 extension characters: 182 septets") << QByteArray(91, '[') << true << "*" << "";
    QTest::newRow("92 extension characters: 184 septets") << QByteArray(92, '[') << true << ""
                                                          << "the USSD code is longer than 182 characters";
}

void TestUssdAnswers::command()
{
    QFETCH(QByteArray, code);
    QFETCH(bool, packed);
    QFETCH(QString, line);
    QFETCH(QString, refused);
    const TUssdCommand c = UssdCommand(code.toStdString(), packed);
    QCOMPARE(QString::fromStdString(c.refused), refused);
    if (line != "*")  // "*": some line
        QCOMPARE(QString::fromStdString(c.line), line);
    // Exactly one of line and refused is filled on every row.
    QVERIFY(c.line.empty() != c.refused.empty());
    // Whatever the row, the line holds no CR, LF, 0x1A or ESC byte.
    QVERIFY(c.line.find_first_of("\r\n\x1a\x1b") == std::string::npos);
    // The cancel command is fixed text, checked alongside each row.
    QCOMPARE(UssdCancelCommand(), std::string("AT+CUSD=2"));
}

// What the packer writes, the reader reads back: every length around the
// CR of the spare bits, extension characters among them.
void TestUssdAnswers::packedRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    // Lengths 7, 15 and 23 leave 7 spare bits (49 bits in 7 octets, 105 in 14, 161 in 21), which
    // is where the CR goes; the other lengths sit beside them, and 182 is the longest code
    // accepted.
    for (int n : {1, 6, 7, 8, 9, 14, 15, 16, 23, 182}) {
        QString t;
        for (int i = 0; i < n; ++i)
            t += QChar(u"0123456789*#abcXYZ "[i % 19]);
        // i % 19 cycles through the 19 characters of the pattern, the blank included.
        QTest::addRow("%d characters", n) << t;
    }
    // Five letters and the euro's two septets make 7, so the pair ends right before the spare bits
    // that take the CR.
    QTest::newRow("an escape pair across the CR") << QString::fromUtf8("abcde€");  // 7 septets
    // A real "@" as the seventh septet is code 0; the CR after it must let the reader keep it
    // rather than drop it as filler.
    QTest::newRow("ends in a CR-like @ at 7") << QString::fromUtf8("abcdef@");     // 7: a CR after it
    // Letters that take two UTF-8 bytes but have GSM codes must come back unchanged.
    QTest::newRow("umlauts and Greek") << QString::fromUtf8("ÄÖÜäöüß ΔΦΓ");
}

void TestUssdAnswers::packedRoundTrip()
{
    QFETCH(QString, text);
    std::string refused;
    // A refusal would fill refused, and the row then fails with that message.
    const std::string hex = PackedUssdHex(text.toStdString(), &refused);
    QVERIFY2(refused.empty(), refused.c_str());
    // Read back under scheme 15, with the reading left at its default.
    const TUssdAnswer a = ReadUssdAnswer("+CUSD: 0,\"" + hex + "\",15");
    QCOMPARE(a.how, TUssdText::Gsm7);
    QCOMPARE(QString::fromStdString(a.text), text);
    // A clean round trip leaves no note, so no filler was dropped and no digit left out.
    QCOMPARE(a.note, std::string());
}

QTEST_APPLESS_MAIN(TestUssdAnswers)
#include "tst_ussdanswers.moc"
