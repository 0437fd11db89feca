/*
 * Turns what the watch read into jobs for THandlerRunner::Hand; with no runner both functions
 * return at once and nothing is built.
 */
#include "handoverrun.h"

#include "handlerjob.h"

void HandOnMessages(THandlerRunner *runner, const QList<TInboxMessage> &messages, const std::string &port)
{
    if (!runner)
        return;
    for (const TInboxMessage &m : messages) {
        // An entry that failed to read or still lacks parts is skipped, and so is a report whose
        // status is negative.
        if (!m.error.isEmpty() || !m.missing.isEmpty())
            continue;
        if (m.kind == TInboxKind::Received)
            runner->Hand(MessageJob(m, port));
        else if (m.kind == TInboxKind::Report && m.reportStatus >= 0)
            runner->Hand(ReportJob(m.report, port), &m.report);
    }
}

void HandOnReport(THandlerRunner *runner, const TDeliveryReport &report, const std::string &port)
{
    if (runner)
        runner->Hand(ReportJob(report, port), &report);
}
