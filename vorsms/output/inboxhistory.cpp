#include "inboxhistory.h"

#include "console.h"

void RecordInbox(THistory &history, const QList<TInboxMessage> &messages)
{
    for (const TInboxMessage &m : messages) {
        if (!m.error.isEmpty())
            continue;
        if (m.kind == TInboxKind::Received) {
            TReceivedMessage r;
            r.sender = m.peer.toStdString();
            r.centre = m.centre.toStdString();
            r.centreTime = m.time.toStdString();
            r.text = m.text.toStdString();
            r.encoding = m.encoding.toStdString();
            r.parts = m.partsTotal;
            history.RecordReceived(r);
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
        console.Complain(e.what());
        return false;
    }
}
