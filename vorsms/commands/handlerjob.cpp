/*
 * Builds what the --exec program is handed. MessageJob and ReportJob fill a job's kind, port,
 * peer, time and text, plus its input, which is a JSON line. HandlerVariables turns a job into
 * environment pairs. The peer goes under VORSMS_FROM for a message and under VORSMS_TO for a
 * report.
 */
#include "handlerjob.h"

#include "inboxprint.h"
#include "jsonline.h"
#include "sendjson.h"

THandlerJob MessageJob(const TInboxMessage &message, const std::string &port)
{
    QJsonObject object = MessageObject(message);
    // "type" is added to list's message object so the program can tell it from a report.
    object.insert(QStringLiteral("type"), QStringLiteral("message"));
    THandlerJob job;
    job.kind = THandlerJob::TKind::Message;
    job.port = port;
    job.peer = message.peer.toStdString();
    job.time = message.time.toStdString();
    job.text = message.text.toStdString();
    job.input = JsonLine(object);
    return job;
}

THandlerJob ReportJob(const TDeliveryReport &report, const std::string &port)
{
    THandlerJob job;
    job.kind = THandlerJob::TKind::Report;
    job.port = port;
    // For a report the peer is the recipient, the time is the discharge time and the text is the
    // status in words.
    job.peer = report.recipient;
    job.time = report.dischargeTime;
    job.text = report.statusText;
    job.input = JsonLine(ReportObject(std::string(), report));
    return job;
}

std::vector<std::pair<std::string, std::string>> HandlerVariables(const THandlerJob &job)
{
    const bool message = job.kind == THandlerJob::TKind::Message;
    // Always five pairs; the name of the second depends on the kind.
    return {
        {"VORSMS_KIND", message ? "message" : "report"},
        {message ? "VORSMS_FROM" : "VORSMS_TO", job.peer},
        {"VORSMS_TEXT", job.text},
        {"VORSMS_TIME", job.time},
        {"VORSMS_PORT", job.port},
    };
}
