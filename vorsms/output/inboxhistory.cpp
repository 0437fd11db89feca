/*
 * Copies the messages a listing or report yields into the history. Received messages and reports
 * with a status are recorded, unreadable entries are skipped, and a refused report is reported on
 * the console.
 */
#include "inboxhistory.h"

#include "console.h"

TReceivedMessage ReceivedOf(const TInboxMessage &m)
{
    TReceivedMessage r;
    r.sender = m.peer.toStdString();
    r.centre = m.centre.toStdString();
    r.centreTime = m.time.toStdString();
    r.text = m.text.toStdString();
    r.encoding = m.encoding.toStdString();
    r.parts = m.partsTotal;
    // There is one entry per part position. A part number named in missing becomes nullopt, so the
    // gap keeps its place, with parts counted from 1.
    for (int n = 0; n < m.partTexts.size(); ++n)
        r.partTexts.push_back(m.missing.contains(n + 1) ? std::nullopt
                                                         : std::optional<std::string>(m.partTexts[n].toStdString()));
    return r;
}

void RecordInbox(THistory &history, const QList<TInboxMessage> &messages)
{
    for (const TInboxMessage &m : messages) {
        if (!m.error.isEmpty())
            continue;
        // Outgoing entries are never recorded, and neither is a report whose status is below zero,
        // which is the field's default.
        if (m.kind == TInboxKind::Received) {
            history.RecordReceived(ReceivedOf(m));
        } else if (m.kind == TInboxKind::Report && m.reportStatus >= 0) {
            history.RecordReport(m.report);
        }
    }
}

bool RecordReportIfKept(THistory *history, const TDeliveryReport &report, TConsole &console)
{
    if (!history)
        return true;
    try {
        history->RecordReport(report);
        return true;
    } catch (const EHistory &e) {
        // The refusal is reported on the console passed in, so it goes wherever that command's
        // lines go.
        console.Complain(e.what());
        return false;
    }
}
