// vorsms send --json: one object a line, for each recipient's send, each
// status report and each recipient's delivery:
//   {"type":"send","to":"333","result":"sent","references":[17,18]}
//   {"type":"send","to":"333","result":"failed","error":"+CMS ERROR 330 (SMSC address unknown)","references":[-1]}
//   {"type":"send","to":"333","result":"not sent","error":"interrupted","references":[-1]}
//   {"type":"report","to":"333","recipient":"+333","reference":17,"status":0,"statusText":"...",
//    "delivered":true,"final":true,"centreTime":"...","dischargeTime":"..."}
//   {"type":"delivery","to":"333","state":"delivered","time":"2026-12-16T10:15:02+01:00"}
//   {"type":"delivery","to":"333","state":"not delivered","status":65,"statusText":"..."}
//   {"type":"delivery","to":"333","state":"no report","waited":120}
//   {"type":"delivery","to":"333","state":"no report","error":"interrupted"}
#pragma once

#include "deliverywait.h"
#include "history.h"

#include <QJsonObject>

#include <string>
#include <vector>

std::string SendJson(const std::string &number, const std::vector<int> &references, const std::string &error);
// A message no part of which went to the phone, and why (NotSentReason).
std::string NotSentJson(const std::string &number, const std::vector<int> &references, const std::string &why);
// to: the recipient whose message it belongs to, "" when none awaits it.
std::string ReportJson(const std::string &to, const TDeliveryReport &report);
QJsonObject ReportObject(const std::string &to, const TDeliveryReport &report);
std::string DeliveryJson(const std::string &number, const TDeliveryVerdict &verdict, int waitedSeconds);
// The wait for the reports ended for why (NoReportLine).
std::string NoReportJson(const std::string &number, const std::string &why);
