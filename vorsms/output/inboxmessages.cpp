/*
 * Turns the stored PDUs of a listing into messages as a user reads them. Each entry is checked for
 * a listing error and then decoded with ReadPdu, and one that fails either way becomes an
 * unreadable message with only its slot, status, reason and raw PDU. A PDU without concatenation
 * becomes a message at once through fromPart. Parts of a concatenated message are grouped under a
 * TKey and joined in part order. The result is then sorted by each message's lowest storage slot.
 */
#include "inboxmessages.h"

#include "deliverystatus.h"
#include "pdureader.h"
#include "smstime.h"

#include <QMap>

#include <algorithm>

namespace {

// TS 23.040 9.1.2.5, bits 7..5 of the type of address.
QString numberType(int type)
{
    static const char *const names[] = {"unknown",    "international", "national",    "network specific",
                                        "subscriber", "alphanumeric",  "abbreviated", "reserved"};
    // Shifting by four and masking with 7 always leaves an index from 0 to 7. For example, 0x91
    // gives (0x91 >> 4) & 7 = 1, which is international.
    return QLatin1String(names[(type >> 4) & 0x7]);
}

QString encodingName(TUserDataCoding coding)
{
    switch (coding) {
    case TUserDataCoding::Gsm7: return QStringLiteral("gsm");
    case TUserDataCoding::Ucs2: return QStringLiteral("ucs2");
    case TUserDataCoding::EightBit: return QStringLiteral("8bit");
    }
    return {};
}

QString partText(const TPdu &pdu)
{
    const TPduUserData &u = pdu.userData;
    // GSM and UCS-2 parts are already decoded to text. 8-bit data is shown as upper-case hex, so
    // the bytes 0x0A 0xFF become "0AFF".
    if (u.coding != TUserDataCoding::EightBit)
        return QString::fromStdString(u.text);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(u.data.data()), qsizetype(u.data.size())).toHex().toUpper());
}

QString isoTime(const std::vector<unsigned char> &octets)
{
    // A time stamp must be exactly seven octets. Any other length, none included, gives an empty
    // time, which the printers show as not readable.
    return octets.size() == 7 ? QString::fromStdString(SmsTimeIso(ReadSmsTime(octets.data()))) : QString();
}

// Keeps a listing entry together with its decoded PDU, so joining can use both the slot index and
// the concatenation header.
struct TPart {
    TStoredPdu stored;
    TPdu pdu;
};

TInboxKind kindOf(TTpduType type)
{
    switch (type) {
    case TTpduType::Submit: return TInboxKind::Outgoing;
    case TTpduType::StatusReport: return TInboxKind::Report;
    case TTpduType::Deliver: break;
    }
    return TInboxKind::Received;
}

TInboxMessage fromPart(const TPart &p)
{
    TInboxMessage m;
    m.kind = kindOf(p.pdu.type);
    m.indexes = {p.stored.index};
    m.status = p.stored.status;
    m.peer = QString::fromStdString(p.pdu.address.text);
    m.peerType = numberType(p.pdu.address.type);
    m.centre = QString::fromStdString(p.pdu.centre);
    m.time = isoTime(p.pdu.centreTimeOctets);
    m.encoding = encodingName(p.pdu.userData.coding);
    m.text = partText(p.pdu);
    if (!p.stored.note.empty())
        m.notes << QString::fromStdString(p.stored.note);
    for (const std::string &note : p.pdu.notes)
        m.notes << QString::fromStdString(note);
    // A report's user data is optional. When it is absent, the text partText gave is cleared, so
    // no text line is printed for it.
    if (m.kind == TInboxKind::Report) {
        m.report = DeliveryReportOf(p.pdu);
        m.reference = m.report.reference;
        m.reportStatus = m.report.status;
        m.outcome = QLatin1String(DeliveryClassName(DeliveryClassOf(m.report.status)));
        m.outcomeWords = QString::fromStdString(m.report.statusText);
        m.discharged = QString::fromStdString(m.report.dischargeTime);
        if (!p.pdu.userData.present)
            m.text.clear();
    }
    return m;
}

// Parts of one message: same kind, address, reference and part count (TS
// 23.040 9.2.3.24.1: the reference is unique per sender only).
struct TKey {
    // Kind keeps apart a report and a received message that share an address and reference. Total
    // keeps apart two messages whose references match but whose part counts differ.
    int kind;
    QString address;
    int reference;
    int total;
    bool operator<(const TKey &o) const
    {
        return std::tie(kind, address, reference, total) < std::tie(o.kind, o.address, o.reference, o.total);
    }
};

TInboxMessage joined(const QList<TPart> &parts, int total)
{
    // QMap keeps the part numbers sorted, so first() below is the lowest part present, and the
    // joined message takes its header fields. A group always holds at least one part.
    QMap<int, const TPart *> byNumber;
    for (const TPart &p : parts)
        if (!byNumber.contains(p.pdu.userData.concatenation.part))  // a part stored twice counts once
            byNumber.insert(p.pdu.userData.concatenation.part, &p);
    TInboxMessage m = fromPart(*byNumber.first());
    m.indexes.clear();
    m.text.clear();
    m.partsTotal = total;
    m.partsHave = int(byNumber.size());
    // The walk goes over part numbers 1..total, not over the parts held. With total 3 and parts 1
    // and 3 present, the text is part 1's text, then "[part 2 missing]", then part 3's, and
    // missing is {2}.
    for (int n = 1; n <= total; ++n) {
        const auto it = byNumber.constFind(n);
        if (it == byNumber.constEnd()) {
            m.missing << n;
            m.text += QStringLiteral("[part %1 missing]").arg(n);
            m.partTexts << QString();
            continue;
        }
        m.indexes << (*it)->stored.index;
        m.partTexts << partText((*it)->pdu);
        m.text += m.partTexts.back();
    }
    for (const TPart &p : parts)
        if (!m.indexes.contains(p.stored.index))
            m.indexes << p.stored.index;  // the duplicate, so a delete can find it
    return m;
}

TInboxMessage unreadable(const TStoredPdu &s, const QString &why)
{
    TInboxMessage bad;
    bad.indexes = {s.index};
    bad.status = s.status;
    bad.error = why;
    bad.pdu = QString::fromStdString(s.pdu);
    return bad;
}

}  // namespace

QString StatusName(int status)
{
    switch (status) {
    case 0: return QStringLiteral("unread");
    case 1: return QStringLiteral("read");
    case 2: return QStringLiteral("stored unsent");
    case 3: return QStringLiteral("stored sent");
    }
    return QStringLiteral("status %1").arg(status);
}

QList<TInboxMessage> InboxMessages(const std::vector<TStoredPdu> &stored)
{
    QList<TInboxMessage> out;
    QMap<TKey, QList<TPart>> groups;
    for (const TStoredPdu &s : stored) {
        if (!s.error.empty()) {
            out << unreadable(s, QString::fromStdString(s.error));
            continue;
        }
        const TPduReading r = ReadPdu(s.pdu);
        if (!r.ok()) {
            // r.octet counts from zero and one is added, so a failure at octet 0 is named "octet
            // 1".
            out << unreadable(s, QStringLiteral("octet %1: %2").arg(r.octet + 1).arg(QString::fromStdString(r.message)));
            continue;
        }
        const TConcatenation &c = r.pdu.userData.concatenation;
        // A PDU without a concatenation header, or one whose header says a total of one, is shown
        // as a single message.
        if (!c.present() || c.total == 1) {
            out << fromPart({s, r.pdu});
            continue;
        }
        groups[{int(r.pdu.type), QString::fromStdString(r.pdu.address.text), c.reference, c.total}]
            << TPart{s, r.pdu};
    }
    // Grouped messages go after all the single ones. The stable sort then orders everything by
    // lowest slot and keeps listing order for ties. No indexes list is empty, since every message
    // gets at least one slot.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        out << joined(it.value(), it.key().total);
    // In the order of the memory: by the first slot each message uses.
    std::stable_sort(out.begin(), out.end(), [](const TInboxMessage &a, const TInboxMessage &b) {
        return *std::min_element(a.indexes.begin(), a.indexes.end()) <
               *std::min_element(b.indexes.begin(), b.indexes.end());
    });
    return out;
}
