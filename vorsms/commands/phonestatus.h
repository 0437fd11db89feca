// What vorsms status found out about the phone, item by item, and how it is
// shown: a line "name: value" each in text, one object with --json. An item
// the phone refused or did not give is empty: "not available", or null.
#pragma once

#include "memoryanswers.h"

#include <QJsonObject>

#include <optional>
#include <string>
#include <vector>

struct TPhoneStatus {
    std::optional<std::string> maker, model, revision, imei;
    std::optional<std::string> sim;  // PinStateName: "ready", "PIN", ...
    std::optional<int> pinTries;
    std::optional<std::string> number;
    std::optional<std::string> registration;  // RegistrationStateName
    std::optional<std::string> technology;    // TechnologyName: "LTE"
    std::optional<std::string> operatorName, operatorCode;
    std::optional<int> signalDbm;
    int signalBound = 0;  // TSignal::bound of signalDbm: -1 or less, 1 or more
    std::optional<std::vector<TMemoryUse>> memories;
    std::optional<std::string> centre;
};

// The identity answers (AT+CGMI, AT+CGMM, AT+CGMR, AT+CGSN): the lines
// joined, a "+CGMI:" prefix some phones put first taken off; empty when
// there is no text.
std::optional<std::string> IdentityText(const std::string &command, const std::vector<std::string> &information);

// The number of AT+CSCA?'s answer, empty when none is set.
std::optional<std::string> CentreNumber(const std::vector<std::string> &information);

// "maker: Simphone Devices", ..., the values shown escaped (ShownText).
std::vector<std::string> StatusLines(const TPhoneStatus &status);
// {"maker":..., "memories":[{"memory":"SM","used":3,"total":30}], ...}
QJsonObject StatusJson(const TPhoneStatus &status);
