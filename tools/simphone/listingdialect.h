// How a phone writes the entries of its AT+CMGL / AT+CMGR answers in PDU
// mode: TS 27.005 3.4.2/3.4.3 by default, or the headers and PDU lines real
// handsets send instead (no alpha field, the index repeated, the length
// only, no status, blanks after commas; lower-case hex, blanks, a stray
// quote), and slots whose PDU line comes out cut short.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

struct ListingDialect {
    enum class Header {
        Standard,       // +CMGL: <index>,<stat>,,<length>   +CMGR: <stat>,,<length>
        NoAlpha,        // +CMGL: <index>,<stat>,<length>    +CMGR: <stat>,<length>
        IndexRepeated,  // +CMGL as Standard                 +CMGR: <index>,<stat>,,<length>
        LengthOnly,     // +CMGL as Standard                 +CMGR: <length>
        NoStatus,       // +CMGL: <index>,,,<length>         +CMGR: ,,<length>
        Blanks,         // +CMGL: <index>, <stat>,, <length> +CMGR: <stat>,, <length>
        Alpha,          // a quoted name with a comma in the alpha field of both
    };
    Header header = Header::Standard;
    bool lowerCase = false;
    bool blanks = false;         // a blank after every eighth digit
    bool leadingQuote = false;
    bool trailingQuote = false;
    bool wrongLength = false;    // the header's length one more than the PDU's
    QSet<int> unreadable;        // slots whose PDU line is cut to an odd number of digits

    static QStringList headerNames();
    static QStringList pduNames();
    // --listing-header NAME, --listing-pdu A,B: false for a name not known.
    bool setHeader(const QString &name);
    bool setPdu(const QString &names);

    // listed: a +CMGL entry (with its index), else the +CMGR answer.
    QByteArray headerLine(bool listed, int index, int stat, int length) const;
    QByteArray pduLine(int index, const QByteArray &pdu) const;
};
