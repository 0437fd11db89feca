/*
 * Writes the header and PDU lines of +CMGL and +CMGR entries in a dialect chosen by name.
 * setHeader turns a name into a Header by its position in HeaderNames, and setPdu switches PDU
 * flags on. headerLine and pduLine then read these fields for each entry.
 */
#include "listingdialect.h"

namespace {

// The order must match ListingDialect::Header, since setHeader casts the position to it.
const char *const HeaderNames[] = {"27005", "no-alpha", "index-repeated", "length-only", "no-status", "blanks", "alpha"};

}  // namespace

QStringList ListingDialect::headerNames()
{
    QStringList out;
    for (const char *n : HeaderNames)
        out << QLatin1String(n);
    return out;
}

QStringList ListingDialect::pduNames()
{
    return {QStringLiteral("lower"), QStringLiteral("blanks"), QStringLiteral("leading-quote"),
            QStringLiteral("trailing-quote")};
}

bool ListingDialect::setHeader(const QString &name)
{
    const int at = int(headerNames().indexOf(name));
    if (at < 0)
        return false;
    header = Header(at);
    return true;
}

bool ListingDialect::setPdu(const QString &names)
{
    // Names only switch flags on. An unknown name returns false, but the names before it have
    // already been applied.
    for (const QString &n : names.split(u',', Qt::SkipEmptyParts)) {
        if (n == QLatin1String("lower"))
            lowerCase = true;
        else if (n == QLatin1String("blanks"))
            blanks = true;
        else if (n == QLatin1String("leading-quote"))
            leadingQuote = true;
        else if (n == QLatin1String("trailing-quote"))
            trailingQuote = true;
        else
            return false;
    }
    return true;
}

QByteArray ListingDialect::headerLine(bool listed, int index, int stat, int length) const
{
    const QByteArray i = QByteArray::number(index);
    const QByteArray s = QByteArray::number(stat);
    // When wrongLength is set the length is one too many, so 23 is written as 24.
    const QByteArray n = QByteArray::number(wrongLength ? length + 1 : length);
    QByteArray fields;
    switch (header) {
    case Header::Standard:
        // Listed at index 3 with stat 1 and length 23, this gives "+CMGL: 3,1,,23".
        fields = s + ",," + n;
        break;
    case Header::NoAlpha:
        fields = s + "," + n;
        break;
    case Header::IndexRepeated:
        // The +CMGR form carries the index here too, so both lines are built whole.
        return listed ? "+CMGL: " + i + "," + s + ",," + n : "+CMGR: " + i + "," + s + ",," + n;
    case Header::LengthOnly:
        if (!listed)
            return "+CMGR: " + n;
        fields = s + ",," + n;
        break;
    case Header::NoStatus:
        fields = ",," + n;
        break;
    case Header::Blanks:
        return listed ? "+CMGL: " + i + ", " + s + ",, " + n : "+CMGR: " + s + ",, " + n;
    case Header::Alpha:
        fields = s + ",\"Smith, J.\"," + n;
        break;
    }
    return listed ? "+CMGL: " + i + "," + fields : "+CMGR: " + fields;
}

QByteArray ListingDialect::pduLine(int index, const QByteArray &pdu) const
{
    QByteArray digits = pdu;
    if (unreadable.contains(index))
        digits = digits.left((digits.size() / 2) | 1);  // cut short, as a line fault leaves it
    QByteArray line;
    for (int i = 0; i < int(digits.size()); ++i) {
        // A blank goes before each digit at a multiple of eight: "07914477 00900123".
        if (blanks && i > 0 && i % 8 == 0)
            line += ' ';
        line += digits[i];
    }
    if (lowerCase)
        line = line.toLower();
    if (leadingQuote)
        line.prepend('"');
    if (trailingQuote)
        line += '"';
    return line;
}
