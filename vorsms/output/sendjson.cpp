/*
 * Builds the --json lines of a send. Each function fills one QJsonObject with a "type" key and the
 * keys of its case, and compact turns that into a single line. ReportJson wraps ReportObject,
 * which is also exposed for callers that need the object itself rather than its text.
 */
#include "sendjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The std::string is read as UTF-8.
QString q(const std::string &s) { return QString::fromStdString(s); }

// Compact JSON has no spaces or line breaks inside, so one object fits on one output line.
std::string compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

}  // namespace

std::string SendJson(const std::string &number, const std::vector<int> &references, const std::string &error)
{
    QJsonArray refs;
    for (int r : references)
        refs.append(r);
    // An empty error means "sent", and then no "error" key is written. References keep the order
    // given, so {17,18} becomes [17,18].
    QJsonObject o{{"type", "send"}, {"to", q(number)}, {"result", error.empty() ? "sent" : "failed"},
                  {"references", refs}};
    if (!error.empty())
        o.insert("error", q(error));
    return compact(o);
}

std::string NotSentJson(const std::string &number, const std::vector<int> &references, const std::string &why)
{
    QJsonArray refs;
    for (int r : references)
        refs.append(r);
    return compact(QJsonObject{
        {"type", "send"}, {"to", q(number)}, {"result", "not sent"}, {"error", q(why)}, {"references", refs}});
}

QJsonObject ReportObject(const std::string &to, const TDeliveryReport &r)
{
    // Every report field is always written. The "to" key is added only when a recipient awaits
    // this report.
    QJsonObject o{{"type", "report"},
                  {"recipient", q(r.recipient)},
                  {"reference", r.reference},
                  {"status", r.status},
                  {"statusText", q(r.statusText)},
                  {"delivered", r.delivered},
                  {"final", r.final},
                  {"centreTime", q(r.centreTime)},
                  {"dischargeTime", q(r.dischargeTime)}};
    if (!to.empty())
        o.insert("to", q(to));
    return o;
}

std::string ReportJson(const std::string &to, const TDeliveryReport &r) { return compact(ReportObject(to, r)); }

std::string DeliveryJson(const std::string &number, const TDeliveryVerdict &v, int waitedSeconds)
{
    using S = TDeliveryVerdict::TState;
    QJsonObject o{{"type", "delivery"}, {"to", q(number)}};
    // Only the keys of the verdict's state are added: discharge time when delivered, status and
    // text when not delivered, seconds waited while waiting. waitedSeconds is ignored in every
    // other state.
    switch (v.state) {
    case S::Delivered:
        o.insert("state", "delivered");
        o.insert("time", q(v.report.dischargeTime));
        break;
    case S::NotDelivered:
        o.insert("state", "not delivered");
        o.insert("status", v.report.status);
        o.insert("statusText", q(v.report.statusText));
        break;
    case S::Waiting:
        o.insert("state", "no report");
        o.insert("waited", waitedSeconds);
        break;
    case S::NotSent:
        o.insert("state", "not sent");
        break;
    }
    return compact(o);
}

std::string NoReportJson(const std::string &number, const std::string &why)
{
    // Same "no report" state as a Waiting verdict, but it carries the reason in "error" in place
    // of "waited".
    return compact(QJsonObject{{"type", "delivery"}, {"to", q(number)}, {"state", "no report"}, {"error", q(why)}});
}
