/*
 * Decodes each stored PDU and turns the listing into messages. An unreadable PDU becomes an entry
 * with only its reason and raw text. A PDU without concatenation, or with one part, stands alone.
 * The parts of a longer message are grouped by sender, reference and part count, then joined.
 * Grouped messages are appended after the others, and a final stable sort places every entry by
 * its lowest storage slot.
 */
#include "inboxmessages.h"

#include "centretime.h"
#include "pdudecoder.h"

#include <QMap>

#include <algorithm>

namespace {

// TS 23.040 9.1.2.5, bits 7..5 of the type of address.
QString numberType(int type)
{
    static const char *const names[] = {"unknown",    "international", "national",    "network specific",
                                        "subscriber", "alphanumeric",  "abbreviated", "reserved"};
    // This takes bits 6..4 of the octet. Example: 0x91 gives 9&7=1, "international"; 0xD0 gives 5,
    // "alphanumeric".
    return QLatin1String(names[(type >> 4) & 0x7]);
}

QString encodingName(UserDataCoding coding)
{
    switch (coding) {
    case UserDataCoding::Gsm7: return QStringLiteral("gsm");
    case UserDataCoding::Ucs2: return QStringLiteral("ucs2");
    case UserDataCoding::EightBit: return QStringLiteral("8bit");
    }
    return {};
}

QString partText(const DeliverPdu &pdu)
{
    // 8-bit data is not text, so it is shown as uppercase hex.
    return pdu.coding == UserDataCoding::EightBit ? QString::fromLatin1(pdu.data.toHex().toUpper()) : pdu.text;
}

struct TPart {
    TStoredPdu stored;
    DeliverPdu pdu;
};

TInboxMessage fromPart(const TPart &p)
{
    TInboxMessage m;
    m.indexes = {p.stored.index};
    m.status = p.stored.status;
    m.sender = p.pdu.sender;
    m.senderType = numberType(p.pdu.senderType);
    m.centre = p.pdu.centre;
    m.time = CentreTimeIso(p.pdu.timestamp);
    m.encoding = encodingName(p.pdu.coding);
    m.text = partText(p.pdu);
    return m;
}

// Parts of one message: same sender, reference and part count (TS 23.040
// 9.2.3.24.1: the reference is unique per sender only).
struct TKey {
    QString sender;
    int reference;
    int total;
    bool operator<(const TKey &o) const
    {
        // Because the total is part of the key, parts that share a reference but disagree on the
        // count become separate messages.
        return std::tie(sender, reference, total) < std::tie(o.sender, o.reference, o.total);
    }
};

TInboxMessage joined(const QList<TPart> &parts, int total)
{
    QMap<int, const TPart *> byNumber;
    for (const TPart &p : parts)
        if (!byNumber.contains(p.pdu.concatenation.part))  // a part stored twice counts once
            byNumber.insert(p.pdu.concatenation.part, &p);
    // The header fields come from the lowest-numbered part present, which need not be part 1. The
    // group always holds at least one part.
    TInboxMessage m = fromPart(*byNumber.first());
    m.indexes.clear();
    m.text.clear();
    m.partsTotal = total;
    m.partsHave = int(byNumber.size());
    // Example total 3 with parts 1 and 3 stored: the text is part 1, then "[part 2 missing]", then
    // part 3, with missing {2} and indexes in part order.
    for (int n = 1; n <= total; ++n) {
        const auto it = byNumber.constFind(n);
        if (it == byNumber.constEnd()) {
            m.missing << n;
            m.text += QStringLiteral("[part %1 missing]").arg(n);
            continue;
        }
        m.indexes << (*it)->stored.index;
        m.text += partText((*it)->pdu);
    }
    for (const TPart &p : parts)
        if (!m.indexes.contains(p.stored.index))
            m.indexes << p.stored.index;  // the duplicate, so a delete can find it
    return m;
}

}  // namespace

QString StatusName(int status)
{
    switch (status) {
    case 0: return QStringLiteral("unread");
    case 1: return QStringLiteral("read");
    case 2: return QStringLiteral("unsent");
    case 3: return QStringLiteral("sent");
    }
    // The known values are the four +CMGL states; any other is shown as its number.
    return QStringLiteral("status %1").arg(status);
}

QList<TInboxMessage> InboxMessages(const std::vector<TStoredPdu> &stored)
{
    QList<TInboxMessage> out;
    QMap<TKey, QList<TPart>> groups;
    for (const TStoredPdu &s : stored) {
        const DeliverDecodeResult r =
            PduDecoder::decodeDeliver(QByteArray::fromStdString(s.pdu), CentrePart::Present, Alphabets::Any);
        if (!r.ok()) {
            TInboxMessage bad;
            bad.indexes = {s.index};
            bad.status = s.status;
            // The octet position is shown counting from 1.
            bad.error = QStringLiteral("octet %1: %2").arg(r.octet + 1).arg(r.message);
            bad.pdu = QString::fromStdString(s.pdu);
            out << bad;
            continue;
        }
        const Concatenation &c = r.pdu.concatenation;
        if (!c.present() || c.total == 1) {
            out << fromPart({s, r.pdu});
            continue;
        }
        groups[{r.pdu.sender, c.reference, c.total}] << TPart{s, r.pdu};
    }
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        out << joined(it.value(), it.key().total);
    // In the order of the memory: by the first slot each message uses.
    std::stable_sort(out.begin(), out.end(), [](const TInboxMessage &a, const TInboxMessage &b) {
        // Every entry has at least one index, so min_element always finds one.
        return *std::min_element(a.indexes.begin(), a.indexes.end()) <
               *std::min_element(b.indexes.begin(), b.indexes.end());
    });
    return out;
}
