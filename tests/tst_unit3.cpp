// The SMS encoder: alphabet tables, bit texts, septet packing, addresses, PDU.
#include <QtTest>

#include <set>
#include <vector>

#include "Unit3.h"
#include "pduhex.h"

namespace {

// Copies the bytes unchanged, so Windows-1252 characters above 127 reach the encoder as single
// bytes.
std::string bytes(const QByteArray &b) { return b.toStdString(); }

// Independent of the encoder's bit texts: the septets as a receiving phone
// reads them from the octets.
std::vector<int> unpackSeptets(const std::string &hex, int count)
{
    // Goes through pduhex rather than the encoder's own bit-text helpers, so the septet check does
    // not reuse the code it is checking.
    return pduhex::UnpackSeptets(pduhex::OctetsOf(hex), count);
}

// The bits above the last septet in its octet, which must be zero.
int paddingBits(const std::string &hex, int count)
{
    const std::vector<int> oct = pduhex::OctetsOf(hex);
    // Bits of the last octet taken by septets: for 9 septets 63 % 8 = 7, so shifting right by 7
    // leaves its top bit; for 8 septets 56 % 8 = 0, the octets are full and there is nothing to
    // check.
    const int used = (7 * count) % 8;
    if (used == 0 || oct.empty())
        return 0;
    return oct.back() >> used;
}

} // namespace

class TestUnit3 : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every other slot; the tables must be built before any slot reads AnsiToGsm
    // or GsmToAnsi.
    void initTestCase() { BuildGsmTables(); }

    // ---- alphabet tables ----
    void ansiToGsm_data();
    void ansiToGsm();
    void tableInverseIsExact();
    void rebuildingLeavesTablesUnchanged();
    void extensionCodes_data();
    void extensionCodes();

    // ---- bit texts ----
    void bin8_data();
    void bin8();
    void binToInt_data();
    void binToInt();
    void bin8ToByte_data();
    void bin8ToByte();
    void rightmostCuts_data();
    void rightmostCuts();
    void hex2Digits_data();
    void hex2Digits();

    // ---- septet packing ----
    void userData_data();
    void userData();
    void groupBoundaries_data();
    void groupBoundaries();
    void escapePairs_data();
    void escapePairs();

    // ---- addresses ----
    void semiOctets_data();
    void semiOctets();
    void smscLength_data();
    void smscLength();

    // ---- the PDU ----
    void submitPdu_data();
    void submitPdu();
    void octetCountIsTpduLength_data();
    void octetCountIsTpduLength();
    void signatureReachesTheRecipient();
};

// ---------------------------------------------------------------------------

void TestUnit3::ansiToGsm_data()
{
    QTest::addColumn<int>("ansi");
    QTest::addColumn<int>("gsm");
    // Each row pairs a Windows-1252 byte with its code in the GSM basic alphabet; the code can
    // differ from the byte, as with "$" at 2 and "_" at 17.
    QTest::newRow("@") << 64 << 0;
    QTest::newRow("$") << 36 << 2;
    QTest::newRow("currency sign") << 164 << 36;
    QTest::newRow("underscore") << 95 << 17;
    QTest::newRow("e acute") << 233 << 5;
    QTest::newRow("O diaeresis") << 214 << 92;
    QTest::newRow("a grave") << 224 << 127;
    QTest::newRow("C cedilla") << 199 << 9;
    QTest::newRow("inverted exclamation") << 161 << 64;
    QTest::newRow("inverted question") << 191 << 96;
    QTest::newRow("line feed") << 10 << 10;
    QTest::newRow("carriage return") << 13 << 13;
    // A byte with no basic code reads 0, the same as "@": the grave accent has no code at all, and
    // the euro, form feed and "[" are reached only through the escape table.
    QTest::newRow("grave accent lacks a code") << 96 << 0;
    QTest::newRow("euro not in the basic table") << 128 << 0;
    QTest::newRow("form feed only as escape") << 12 << 0;
    QTest::newRow("left bracket only as escape") << 91 << 0;
}

void TestUnit3::ansiToGsm()
{
    QFETCH(int, ansi);
    QFETCH(int, gsm);
    QCOMPARE(AnsiToGsm[ansi], gsm);
}

void TestUnit3::tableInverseIsExact()
{
    std::set<int> unmapped;
    std::set<int> images;
    // Codes whose GsmToAnsi entry is -1 have no Windows-1252 image and are collected apart; every
    // other code must map into 0..255.
    for (int c = 0; c < 128; ++c) {
        if (GsmToAnsi[c] == -1) {
            unmapped.insert(c);
            continue;
        }
        QVERIFY2(GsmToAnsi[c] >= 0 && GsmToAnsi[c] < 256, qPrintable(QString::number(c)));
        // insert().second is false when the image is already in the set, that is, when two codes
        // share one byte.
        QVERIFY2(images.insert(GsmToAnsi[c]).second,
                 qPrintable(QStringLiteral("Windows-1252 %1 under two codes").arg(GsmToAnsi[c])));
        QCOMPARE(AnsiToGsm[GsmToAnsi[c]], c);
    }
    // 128 codes less the 11 unmapped ones leaves 117 distinct images, each of which AnsiToGsm
    // sends back to its own code.
    QCOMPARE(int(images.size()), 117);
    // The unmapped set includes 27, the escape code that introduces an extension character.
    QCOMPARE(unmapped, (std::set<int>{16, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}));
    // Everything outside the image falls back to "@".
    for (int a = 0; a < 256; ++a)
        if (!images.count(a))
            QVERIFY2(AnsiToGsm[a] == 0, qPrintable(QString::number(a)));
}

void TestUnit3::rebuildingLeavesTablesUnchanged()
{
    // Snapshot of the forward table, taken after initTestCase has built it once.
    const std::vector<int> before(AnsiToGsm, AnsiToGsm + 256);
    // Both the rebuild inside EncodeUserData and the direct call to BuildGsmTables are expected to
    // leave the table equal to the snapshot.
    EncodeUserData("rebuild");  // packing rebuilds the tables
    BuildGsmTables();
    QCOMPARE(std::vector<int>(AnsiToGsm, AnsiToGsm + 256), before);
}

void TestUnit3::extensionCodes_data()
{
    QTest::addColumn<int>("ansi");
    QTest::addColumn<int>("code");
    // GsmExtensionCode gives the second septet written after escape 27: "{" is 40, the euro 101.
    QTest::newRow("form feed") << 12 << 10;
    QTest::newRow("^") << 94 << 20;
    QTest::newRow("{") << 123 << 40;
    QTest::newRow("}") << 125 << 41;
    QTest::newRow("backslash") << 92 << 47;
    QTest::newRow("[") << 91 << 60;
    QTest::newRow("~") << 126 << 61;
    QTest::newRow("]") << 93 << 62;
    QTest::newRow("|") << 124 << 64;
    QTest::newRow("euro") << 128 << 101;
    // -1 marks bytes with no extension code, including a letter and "@", which have basic codes,
    // and the grave accent, which has neither.
    QTest::newRow("plain letter") << 65 << -1;
    QTest::newRow("@") << 64 << -1;
    QTest::newRow("grave accent") << 96 << -1;
    QTest::newRow("y diaeresis 255") << 255 << -1;
}

void TestUnit3::extensionCodes()
{
    QFETCH(int, ansi);
    QFETCH(int, code);
    QCOMPARE(GsmExtensionCode(static_cast<unsigned char>(ansi)), code);
}

// ---------------------------------------------------------------------------

// IntToBin8 writes septet codes and lengths, CharToBin8 the digits of the
// semi-octets: both give eight digits at least, most significant first.
void TestUnit3::bin8_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("bits");
    QTest::newRow("0") << 0 << "00000000";
    QTest::newRow("1") << 1 << "00000001";
    QTest::newRow("escape 27") << 27 << "00011011";
    QTest::newRow("digit '5'") << int('5') << "00110101";
    QTest::newRow("127") << 127 << "01111111";
    QTest::newRow("pound sign 163") << 163 << "10100011";
    QTest::newRow("255") << 255 << "11111111";
    // Values above 255 keep all their digits: 256 needs nine, and nothing is cut back to eight.
    QTest::newRow("256 is not cut") << 256 << "100000000";
    QTest::newRow("299 is not cut") << 299 << "100101011";
}

void TestUnit3::bin8()
{
    QFETCH(int, n);
    QFETCH(QString, bits);
    // IntToBin8 and CharToBin8 must give the same text on every row.
    QCOMPARE(QString::fromStdString(IntToBin8(n)), bits);
    QCOMPARE(QString::fromStdString(CharToBin8(n)), bits);
}

void TestUnit3::binToInt_data()
{
    QTest::addColumn<QString>("bits");
    QTest::addColumn<int>("value");
    QTest::newRow("1011") << "1011" << 11;
    // An empty text reads as 0.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("seven digits") << "1111111" << 127;
    QTest::newRow("eight digits") << "11110001" << 241;
    QTest::newRow("leading zeros") << "00000110" << 6;
}

void TestUnit3::binToInt()
{
    QFETCH(QString, bits);
    QFETCH(int, value);
    QCOMPARE(BinToInt(bits.toStdString()), value);
}

void TestUnit3::bin8ToByte_data()
{
    QTest::addColumn<QString>("bits");
    QTest::addColumn<int>("value");
    QTest::newRow("11110001") << "11110001" << 241;
    QTest::newRow("most significant only") << "10000000" << 128;
    QTest::newRow("least significant only") << "00000001" << 1;
    // Only the first eight digits count: "00000011" is 3, and the trailing "11" is ignored.
    QTest::newRow("digits past eight ignored") << "0000001111" << 3;
}

void TestUnit3::bin8ToByte()
{
    QFETCH(QString, bits);
    QFETCH(int, value);
    QCOMPARE(Bin8ToByte(bits.toStdString()), value);
}

void TestUnit3::rightmostCuts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("tail");
    // rightmost keeps the last n characters: an eight-digit code cut to seven gives the septet's
    // bits.
    QTest::newRow("escape to seven") << "00011011" << 7 << "0011011";
    QTest::newRow("one") << "0011011" << 1 << "1";
    // An n at or past the length returns the whole text; n = 0 returns an empty one.
    QTest::newRow("shorter than n") << "101" << 7 << "101";
    QTest::newRow("zero") << "101" << 0 << "";
    QTest::newRow("empty text") << "" << 3 << "";
}

void TestUnit3::rightmostCuts()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, tail);
    QCOMPARE(QString::fromStdString(rightmost(text.toStdString(), n)), tail);
}

void TestUnit3::hex2Digits_data()
{
    QTest::addColumn<int>("v");
    QTest::addColumn<QString>("hex");
    QTest::newRow("241") << 241 << "F1";
    // Values under 16 get a leading zero, so the field is two digits wide.
    QTest::newRow("7 padded") << 7 << "07";
    QTest::newRow("0") << 0 << "00";
    QTest::newRow("255") << 255 << "FF";
    QTest::newRow("171 upper case") << 171 << "AB";
}

void TestUnit3::hex2Digits()
{
    QFETCH(int, v);
    QFETCH(QString, hex);
    QCOMPARE(QString::fromStdString(hex2(v)), hex);
}

// ---------------------------------------------------------------------------

void TestUnit3::userData_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<int>("septets");
    // hex is the packed user data and septets its count of 7-bit units; "hello" takes 5 septets,
    // 35 bits, in 5 octets.
    QTest::newRow("hello") << QByteArray("hello") << "E8329BFD06" << 5;
    QTest::newRow("hellohello") << QByteArray("hellohello") << "E8329BFD4697D9EC37" << 10;
    // 8 septets are 56 bits, exactly 7 octets, so nothing is left over; 9 septets need 63 bits and
    // an eighth octet holding the ninth septet alone.
    QTest::newRow("8 septets, no tail") << QByteArray("12345678") << "31D98C56B3DD70" << 8;
    QTest::newRow("9 septets, lone tail") << QByteArray("123456789") << "31D98C56B3DD7039" << 9;
    // A single septet fits one octet unchanged: "A" is code 65, hex 41.
    QTest::newRow("A") << QByteArray("A") << "41" << 1;
    QTest::newRow("@ is code 0") << QByteArray("@") << "00" << 1;
    QTest::newRow("@ twice") << QByteArray("@@") << "0000" << 2;
    // Each bracket becomes escape 27 and its extension code, so three characters take 5 septets.
    QTest::newRow("escapes around x") << QByteArray("[x]") << "1B1E7EE303" << 5;
    // Bytes without any GSM code are written as code 0, the same septet as "@".
    QTest::newRow("grave accent packs as @") << QByteArray("`") << "00" << 1;
    QTest::newRow("undefined 0x81 packs as @") << QByteArray("\x81") << "00" << 1;
    // Empty text gives empty hex and 0 septets.
    QTest::newRow("empty") << QByteArray() << "" << 0;
}

void TestUnit3::userData()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, hex);
    QFETCH(int, septets);
    const TUserData ud = EncodeUserData(bytes(text));
    QCOMPARE(QString::fromStdString(ud.hex), hex);
    QCOMPARE(ud.septets, septets);
}

void TestUnit3::groupBoundaries_data()
{
    QTest::addColumn<int>("n");
    // The lengths sit on both sides of the 8-septet group that fills 7 octets: 7, 8, 9 and 15, 16,
    // 17.
    for (int n : {1, 7, 8, 9, 15, 16, 17})
        QTest::newRow(qPrintable(QStringLiteral("%1 septets").arg(n))) << n;
}

void TestUnit3::groupBoundaries()
{
    QFETCH(int, n);
    // Characters whose codes set every bit position somewhere, high and low.
    const QByteArray chars("\xE0@zA1\xE9_ Q\xA1\xBF\xFCm\r\xC9\xA4k");
    // codes[i] is the expected GSM code of chars[i]; the size comparison keeps the two lists in
    // step.
    const std::vector<int> codes{127, 0, 122, 65, 49, 5, 17, 32, 81, 64, 96, 126, 109, 13, 31, 36, 107};
    QCOMPARE(chars.size(), qsizetype(codes.size()));

    const TUserData ud = EncodeUserData(bytes(chars.left(n)));
    QCOMPARE(ud.septets, n);
    // Octets needed are (7n + 7) / 8 rounded down: n = 9 gives 70 / 8 = 8 octets, 16 hex digits; n
    // = 16 gives 119 / 8 = 14.
    QCOMPARE(int(ud.hex.size()), 2 * ((7 * n + 7) / 8));
    QCOMPARE(unpackSeptets(ud.hex, n), std::vector<int>(codes.begin(), codes.begin() + n));
    // Any unused bits above the last septet must be zero.
    QCOMPARE(paddingBits(ud.hex, n), 0);
}

void TestUnit3::escapePairs_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<std::vector<int>>("septets");
    // Every pair is escape 27 followed by the code from the extensionCodes rows, so one character
    // costs two septets.
    QTest::newRow("euro") << QByteArray("\x80") << "9B32" << std::vector<int>{27, 101};
    QTest::newRow("form feed") << QByteArray("\f") << "1B05" << std::vector<int>{27, 10};
    QTest::newRow("^") << QByteArray("^") << "1B0A" << std::vector<int>{27, 20};
    QTest::newRow("{") << QByteArray("{") << "1B14" << std::vector<int>{27, 40};
    QTest::newRow("}") << QByteArray("}") << "9B14" << std::vector<int>{27, 41};
    QTest::newRow("backslash") << QByteArray("\\") << "9B17" << std::vector<int>{27, 47};
    QTest::newRow("[") << QByteArray("[") << "1B1E" << std::vector<int>{27, 60};
    QTest::newRow("~") << QByteArray("~") << "9B1E" << std::vector<int>{27, 61};
    QTest::newRow("]") << QByteArray("]") << "1B1F" << std::vector<int>{27, 62};
    QTest::newRow("|") << QByteArray("|") << "1B20" << std::vector<int>{27, 64};
    // A null hex column means only the unpacked septets are compared, not the packed text.
    QTest::newRow("euro inside text") << QByteArray("5\x80!") << QString()
                                      << std::vector<int>{53, 27, 101, 33};
    // Seven letters fill septets 0 to 6, the escape is septet 7, the last of the first group, and
    // its code 40 starts the second group in an eighth octet.
    QTest::newRow("pair across the group of eight") << QByteArray("abcdefg{") << QString()
                                                    << std::vector<int>{97, 98, 99, 100, 101, 102, 103, 27, 40};
}

void TestUnit3::escapePairs()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, hex);
    QFETCH(std::vector<int>, septets);
    const TUserData ud = EncodeUserData(bytes(text));
    QCOMPARE(ud.septets, int(septets.size()));
    QCOMPARE(unpackSeptets(ud.hex, ud.septets), septets);
    // isNull rather than isEmpty: an empty but non-null string would still be a hex value to
    // compare.
    if (!hex.isNull())
        QCOMPARE(QString::fromStdString(ud.hex), hex);
}

// ---------------------------------------------------------------------------

void TestUnit3::semiOctets_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QString>("hex");
    // Digits are written in swapped pairs with F filling an odd count: "123" becomes "21" then
    // "F3".
    QTest::newRow("1") << QByteArray("1") << "F1";
    QTest::newRow("12") << QByteArray("12") << "21";
    QTest::newRow("123") << QByteArray("123") << "21F3";
    QTest::newRow("1234") << QByteArray("1234") << "2143";
    QTest::newRow("12345") << QByteArray("12345") << "2143F5";
    QTest::newRow("15 digits") << QByteArray("123456789012345") << "21436587092143F5";
    // Past 15 characters, as for an empty number, the result is empty.
    QTest::newRow("16 characters") << QByteArray("1234567890123456") << "";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("plus and digit") << QByteArray("+1") << "1B";
    QTest::newRow("star and hash") << QByteArray("*#") << "3A";
}

void TestUnit3::semiOctets()
{
    QFETCH(QByteArray, number);
    QFETCH(QString, hex);
    QCOMPARE(QString::fromStdString(EncodeSemiOctets(bytes(number))), hex);
}

void TestUnit3::smscLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("field");
    // The length field is the number's octets plus one: 4 digits make 2 + 1 = 03, 5 make 3 + 1 =
    // 04, and 0 makes 01.
    QTest::newRow("4") << 4 << "03";
    QTest::newRow("5") << 5 << "04";
    QTest::newRow("11") << 11 << "07";
    QTest::newRow("0") << 0 << "01";
    // 16 characters still count as 8 + 1 = 09, though EncodeSemiOctets writes nothing for them.
    QTest::newRow("16, over the limit, still counted") << 16 << "09";
}

void TestUnit3::smscLength()
{
    QFETCH(int, length);
    QFETCH(QString, field);
    // The number is a run of '7's; only its length matters to the field.
    QCOMPARE(QString::fromStdString(SmscLengthField(std::string(std::size_t(length), '7'))), field);
}

// ---------------------------------------------------------------------------

void TestUnit3::submitPdu_data()
{
    QTest::addColumn<QByteArray>("centre");
    QTest::addColumn<QByteArray>("recipient");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("pdu");
    QTest::addColumn<int>("count");
    // Here 03 91 2143 is the centre part; the count starts at B1 and covers the ten octets B1 00
    // 04 81 65 87 00 00 FF 05 plus five user-data octets, 15 in all.
    QTest::newRow("even numbers, hello") << QByteArray("1234") << QByteArray("5678") << QByteArray("hello")
                                         << "03912143B100048165870000FF05E8329BFD06" << 15;
    // The centre 12345 becomes 04 91 2143F5; after it come B1 00 03 81 76F8 00 00 FF 02 and the
    // two octets of "Hi", 10 + 2 = 12.
    QTest::newRow("odd numbers, Hi") << QByteArray("12345") << QByteArray("678") << QByteArray("Hi")
                                     << "04912143F5B100038176F80000FF02C834" << 12;
    // "{" is two septets, escape and code, so UDL is 02 though the text has one character.
    QTest::newRow("brace counts two septets")
        << QByteArray("1234") << QByteArray("5678") << QByteArray("{")
        << "03912143B100048165870000FF021B14" << 12;
    // An empty centre leaves the choice to the phone: length 00 and nothing
    // else of the centre part; the count is the same TPDU as with a centre.
    QTest::newRow("no centre: the phone's stored one")
        << QByteArray("") << QByteArray("5678") << QByteArray("hello")
        << "00B100048165870000FF05E8329BFD06" << 15;
}

void TestUnit3::submitPdu()
{
    QFETCH(QByteArray, centre);
    QFETCH(QByteArray, recipient);
    QFETCH(QByteArray, text);
    QFETCH(QString, pdu);
    QFETCH(int, count);
    const TSubmitPdu p = BuildSubmitPdu(bytes(centre), bytes(recipient), bytes(text));
    QCOMPARE(QString::fromStdString(p.pdu), pdu);
    // octetCount leaves out the centre part, as the rows' counts show.
    QCOMPARE(p.octetCount, count);
}

void TestUnit3::octetCountIsTpduLength_data()
{
    QTest::addColumn<QByteArray>("centre");
    QTest::addColumn<QByteArray>("recipient");
    QTest::newRow("no centre") << QByteArray("") << QByteArray("12345");
    QTest::newRow("1-digit centre") << QByteArray("7") << QByteArray("12345");
    QTest::newRow("15-digit centre") << QByteArray("123456789012345") << QByteArray("1");
    QTest::newRow("16-character centre, empty address") << QByteArray("1234567890123456") << QByteArray("12");
    QTest::newRow("16-character recipient") << QByteArray("1234") << QByteArray("1234567890123456");
}

void TestUnit3::octetCountIsTpduLength()
{
    QFETCH(QByteArray, centre);
    QFETCH(QByteArray, recipient);
    const TSubmitPdu p = BuildSubmitPdu(bytes(centre), bytes(recipient), "Hi");
    // First octet, reference, address length and type, PID, DCS, VP, UDL and
    // the two octets of "Hi": 10, plus the address octets, none past 15 digits.
    const int digits = recipient.size();
    // Digits pack two to an octet, so 5 digits need 3; over 15 the address encodes to nothing and
    // adds no octets.
    const int addressOctets = digits <= 15 ? (digits + 1) / 2 : 0;
    QCOMPARE(p.octetCount, 10 + addressOctets);
    // The TPDU ends in the user data of "Hi": UDL 02, then C834.
    QVERIFY(QString::fromStdString(p.pdu).endsWith(QLatin1String("0000FF02C834")));
}

// What the recipient's phone reads of the signature, unpacked here from the
// octets and mapped back through the alphabet: every character arrives as
// itself (the underscore is GSM code 17, not a Windows-1252 code), one septet
// each, and a blank keeps it off the last word of the text.
void TestUnit3::signatureReachesTheRecipient()
{
    const TUserData ud = EncodeUserData(MessageSignature);
    // One septet per character: none of the signature's characters needs an escape pair.
    QCOMPARE(ud.septets, int(MessageSignature.size()));
    // The signature on its own stays under the 160 septets of one message.
    QVERIFY(ud.septets < 160);
    std::string read;
    for (int code : unpackSeptets(ud.hex, ud.septets)) {
        // A code with no Windows-1252 image (-1) would not map back to the signature's character.
        QVERIFY2(GsmToAnsi[code] >= 0, qPrintable(QString::number(code)));
        read += char(GsmToAnsi[code]);
    }
    QCOMPARE(QString::fromStdString(read), QString::fromStdString(MessageSignature));
    QCOMPARE(MessageSignature.front(), ' ');
    QVERIFY(QString::fromStdString(MessageSignature).endsWith(QLatin1String(ProductWebAddress)));
    // The bits above the last septet must be zero, as for any packed text.
    QCOMPARE(paddingBits(ud.hex, ud.septets), 0);
}

QTEST_APPLESS_MAIN(TestUnit3)
#include "tst_unit3.moc"
