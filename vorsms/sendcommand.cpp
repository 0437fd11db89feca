#include "sendcommand.h"

#include "Unit3.h"
#include "console.h"
#include "modemsession.h"
#include "outcomeline.h"
#include "phonelink.h"
#include "seriallink.h"

#include <QCoreApplication>

#include <stdexcept>

namespace {

// As the window does: a short pause between two recipients.
constexpr TMillis PauseBetweenRecipients = 10;

std::vector<TSendStep> buildPlan(const TMessageRequest &message, const std::string &text)
{
    std::vector<TSendStep> plan;
    for (const std::string &number : message.recipients) {
        if (!plan.empty()) {
            TSendStep pause;
            pause.kind = TSendStep::TKind::Pause;
            pause.pauseMs = PauseBetweenRecipients;
            plan.push_back(pause);
        }
        const TSubmitPdu pdu = BuildSubmitPdu(message.centre, number, text);
        TSendStep step;
        step.sms = {number, number, pdu.pdu, pdu.octetCount};
        plan.push_back(std::move(step));
    }
    return plan;
}

int finish(const TSendReport &report, const TExchangeTimes &times)
{
    for (const TRecipientOutcome &r : report.recipients)
        PrintLine(OutcomeLine(r, times));
    if (report.end != TSendReport::TEnd::Done)
        Complain(DescribeFailedSend(report, times));
    return report.AllSent() ? 0 : 1;
}

}  // namespace

int RunSend(const TSendOptions &options)
{
    std::vector<TSendStep> plan;
    try {
        plan = buildPlan(options.message, CheckedMessageText(options.message));
    } catch (const std::invalid_argument &e) {
        Complain(std::string(e.what()) + "; nothing was sent");
        return 2;
    }

    TComPort port;
    if (!OpenPhoneLink(port, options.port))
        return 2;
    TModemSession session(&port);
    if (options.waitSeconds > 0) {
        TExchangeTimes times = session.Times();
        times.result = TMillis(options.waitSeconds) * 1000;
        session.SetTimes(times);
    }

    // Each prompt starts a message on its way: its result comes from the
    // network, which may take a while.
    TReplyScanner prompts;
    std::size_t prompted = 0;
    port.OnRxChar = [&](QObject *, int count) {
        const std::string chunk = port.ReadStr(count);
        std::vector<TPhoneReply> replies;
        prompts.Feed(chunk, replies);
        for (const TPhoneReply &r : replies)
            if (r.kind == TPhoneReply::TKind::Prompt && prompted < options.message.recipients.size()) {
                if (!options.quiet)
                    std::fprintf(stderr, "%s: waiting for the network\u2026\n",
                                 options.message.recipients[prompted].c_str());
                ++prompted;
            }
        session.Received(chunk);
    };
    int status = 1;
    port.OnLinkFault = [&](const EComPort &error) {
        status = finish(session.Abandon(error.what()), session.Times());
        QCoreApplication::exit(status);
    };

    try {
        session.Send(std::move(plan), [&](const TSendReport &report) {
            status = finish(report, session.Times());
            QCoreApplication::exit(status);
        });
    } catch (const std::exception &e) {
        Complain(std::string("cannot write to ") + options.port + ": " + e.what());
        return 2;
    }
    QCoreApplication::exec();
    return status;
}
