#include "statusreport.h"

#include "octetbytes.h"

#include "addressfield.h"
#include "deliverpdu.h"

#include <QRegularExpression>

namespace {

// The wait before a report the network gives at once: after the +CMGS result
// has gone out, as a real centre answers within a second or two.
constexpr int PromptReportMs = 300;

}  // namespace

bool ReportPlan::set(const QString &text)
{
    static const QRegularExpression failed(QStringLiteral("^failed=0[xX]([0-9a-fA-F]{1,2})$"));
    static const QRegularExpression late(QStringLiteral("^late=(\\d{1,7})$"));
    if (text == QLatin1String("none")) {
        *this = {};
        return true;
    }
    if (text == QLatin1String("delivered")) {
        *this = {Kind::Delivered, 0, PromptReportMs};
        return true;
    }
    QRegularExpressionMatch m = failed.match(text);
    if (m.hasMatch()) {
        *this = {Kind::Failed, m.captured(1).toInt(nullptr, 16), PromptReportMs};
        return true;
    }
    m = late.match(text);
    if (m.hasMatch()) {
        *this = {Kind::Late, 0, m.captured(1).toInt()};
        return true;
    }
    return false;
}

QByteArray statusReportPduHex(const StatusReportFields &f)
{
    QByteArray out;
    if (f.centre.isEmpty()) {
        out += char(0);
    } else {
        std::vector<unsigned char> field;
        if (!EncodeAddressField(QString::fromLatin1(f.centre).toStdU32String(), field) || field[1] == Alphanumeric)
            return {};
        // The RP address counts its octets, the TP one its digits.
        field[0] = static_cast<unsigned char>(field.size() - 1);
        out += OctetBytes(field);
    }
    // MTI 10 SMS-STATUS-REPORT; TP-MMS set: no more messages waiting; TP-SRQ 0:
    // the report of a SUBMIT.
    out += char(0x06);
    out += char(f.reference & 0xFF);
    std::vector<unsigned char> recipient;
    if (!EncodeAddressField(f.recipient.toStdU32String(), recipient) || recipient[1] == Alphanumeric)
        return {};
    out += OctetBytes(recipient);
    out += timestampOctets(f.centreTime);
    out += timestampOctets(f.discharge);
    out += char(f.status & 0xFF);
    // No TP-PI: no protocol identifier, coding scheme or user data follow.
    return out.toHex().toUpper();
}
