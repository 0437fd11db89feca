#include "sendcommand.h"

#include "console.h"
#include "outcomeline.h"
#include "phonesession.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <stdexcept>

namespace {

// As the window does: a short pause between two recipients.
constexpr TMillis PauseBetweenRecipients = 10;

// Which message and part each submit step of the plan carries.
struct TStepOf {
    std::size_t message;
    std::size_t part;
};

std::string partLabel(const TAddressedMessage &m, std::size_t part)
{
    if (m.encoded.parts.size() == 1)
        return m.number;
    return m.number + " part " + std::to_string(part + 1) + "/" + std::to_string(m.encoded.parts.size());
}

std::vector<TSendStep> buildPlan(const std::vector<TAddressedMessage> &messages, std::vector<TStepOf> &steps)
{
    std::vector<TSendStep> plan;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const TAddressedMessage &m = messages[i];
        if (!plan.empty()) {
            TSendStep pause;
            pause.kind = TSendStep::TKind::Pause;
            pause.pauseMs = PauseBetweenRecipients;
            plan.push_back(pause);
        }
        // Each part is an AT+CMGS exchange of its own.
        for (std::size_t p = 0; p < m.encoded.parts.size(); ++p) {
            TSendStep step;
            step.sms = {partLabel(m, p), m.number, m.encoded.parts[p].pdu, m.encoded.parts[p].octetCount};
            plan.push_back(std::move(step));
            steps.push_back({i, p});
        }
    }
    return plan;
}

int finish(const std::vector<TAddressedMessage> &messages, const std::vector<TStepOf> &steps,
           const TSendReport &report, const TExchangeTimes &times)
{
    std::vector<std::vector<TRecipientOutcome>> perMessage(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i)
        perMessage[i].resize(messages[i].encoded.parts.size());
    for (std::size_t s = 0; s < steps.size() && s < report.recipients.size(); ++s)
        perMessage[steps[s].message][steps[s].part] = report.recipients[s];
    for (std::size_t i = 0; i < messages.size(); ++i)
        PrintLine(MessageOutcomeLine(messages[i].number, perMessage[i], times));
    if (report.end != TSendReport::TEnd::Done)
        Complain(DescribeFailedSend(report, times));
    return report.AllSent() ? 0 : 1;
}

}  // namespace

unsigned char FirstConcatenationReference()
{
    return static_cast<unsigned char>(QRandomGenerator::global()->bounded(256));
}

int RunSend(const TSendOptions &options)
{
    std::vector<TAddressedMessage> messages;
    std::vector<TStepOf> steps;
    std::vector<TSendStep> plan;
    try {
        messages = EncodedMessages(options.message, FirstConcatenationReference());
        plan = buildPlan(messages, steps);
    } catch (const std::invalid_argument &e) {
        Complain(std::string(e.what()) + "; nothing was sent");
        return 2;
    }

    TPhoneSession phone(-1);
    if (!phone.Open(options.port))
        return 2;
    TModemSession &session = phone.Session();
    if (options.waitSeconds > 0) {
        TExchangeTimes times = session.Times();
        times.result = TMillis(options.waitSeconds) * 1000;
        session.SetTimes(times);
    }
    if (!options.quiet)
        session.OnUnderway([&](std::size_t recipient) {
            if (recipient >= steps.size())
                return;
            const TStepOf &s = steps[recipient];
            std::fprintf(stderr, "%s: waiting for the network\u2026\n", partLabel(messages[s.message], s.part).c_str());
        });
    int status = 1;
    session.OnLinkLost = [&](const EComPort &error) {
        status = finish(messages, steps, session.Abandon(error.what()), session.Times());
        QCoreApplication::exit(status);
    };

    try {
        session.Send(std::move(plan), [&](const TSendReport &report) {
            status = finish(messages, steps, report, session.Times());
            QCoreApplication::exit(status);
        });
    } catch (const std::exception &e) {
        Complain(std::string("cannot write to ") + options.port + ": " + e.what());
        return 2;
    }
    QCoreApplication::exec();
    return status;
}
