// The AT+CNMI lines a watch or a send waiting for its reports tries (TS
// 27.005 3.4.1): from the phone's own AT+CNMI=? list where it gives one,
// in an order of preference (reports as +CDS, else stored behind +CDSI,
// else new messages only), so that no combination it did not list is
// written; where it gives none, the lines written before lists were read,
// in the same order and byte for byte.
#pragma once

#include "cnmimodes.h"
#include "commanddriver.h"

#include <string>
#include <vector>

struct TIndicationLines {
    std::vector<TCnmiSetting> routing;      // reports as +CDS or +CDSI, in the order to try
    std::vector<TCnmiSetting> newMessages;  // new messages announced, no reports
    bool fromList = false;                  // chosen from the phone's list
    std::string list;                       // the "+CNMI: (...)" line read, for what is said
};

// mt: "1" new messages announced with +CMTI, "0" not. answer: the phone's
// answer to AT+CNMI=?.
TIndicationLines ChooseIndications(const std::string &mt, const TCommandAnswer &answer);

// Why no reports are routed, after "the phone routes no status reports: ":
// each refusal in turn, or that the list offers no <ds> 1 or 2.
std::string RoutingRefusal(const TIndicationLines &lines, const std::vector<std::string> &problems);

// The list offers no setting that announces new messages.
std::string NoAnnouncementText(const TIndicationLines &lines);
