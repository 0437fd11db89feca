// The line vorsms prints for each recipient of a send:
//   333 sent ref=17
//   333 sent 3 parts ref=17,18,19
//   333 failed: +CMS ERROR 330 (SMSC address unknown)
//   333 failed: part 2 of 3: +CMS ERROR 330 (SMSC address unknown) (parts 1,3 sent ref=17,19)
//   333 not sent: interrupted
// and, waiting for status reports, the line after it:
//   333 delivered 2026-12-16T10:15:02+01:00
//   333 not delivered: validity period expired (status 0x41)
//   333 no delivery report within 120 s
//   333 no delivery report: interrupted
// And what `vorsms history` says became of a sent message:
//   delivered 2026-12-16T10:15:02+01:00
//   failed: part 2 of 3: +CMS ERROR 330 (SMSC address unknown)
#pragma once

#include "deliverywait.h"
#include "history.h"
#include "sendplan.h"

#include <string>
#include <vector>

// "+CMS ERROR 330 (SMSC address unknown)": the code and its meaning, without
// the colon the phone puts after ERROR; a result without a code as it came.
std::string RefusalText(const TFinalResult &refusal);

std::string OutcomeLine(const TSubmitOutcome &outcome, const TExchangeTimes &times);

// Why one recipient's message of one or more parts failed, as its line says
// it after "failed: "; empty when every part was sent.
std::string MessageFailure(const std::vector<TSubmitOutcome> &parts, const TExchangeTimes &times);

// Why no part of the message went to the phone, where the send said why
// (TSubmitOutcome::detail: "interrupted"); empty otherwise.
std::string NotSentReason(const std::vector<TSubmitOutcome> &parts);

// One recipient's message of one or more parts, the outcome of each part in
// order; the first part that failed is the one named; "333 not sent: WHY"
// where NotSentReason gives one.
std::string MessageOutcomeLine(const std::string &number, const std::vector<TSubmitOutcome> &parts,
                               const TExchangeTimes &times);

// The delivery line of one recipient; empty when its message was not sent.
std::string DeliveryLine(const std::string &number, const TDeliveryVerdict &verdict, int waitedSeconds);
// A recipient's message whose wait for its reports ended for why: "333 no
// delivery report: interrupted".
std::string NoReportLine(const std::string &number, const std::string &why);

// The state of a sent message of this many parts, as `vorsms history` says
// it: "no report yet", "delivered <time>", "not delivered: <why> (status
// 0x41)", "not delivered yet: <why> (status 0x20)", "failed: <why>" (with
// "part 2 of 3: " before the why of a message in parts).
std::string SentStateWords(const TSentState &state, int parts);

// One report on its own, as watch sees it, named by its recipient: the
// delivery line of a final one, "+333 still trying: <why> (status 0x20)".
std::string ReportLine(const TDeliveryReport &report);
