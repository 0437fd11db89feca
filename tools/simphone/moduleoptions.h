// simphone's options for the manners of LTE-era modules and sticks:
// starting and restarts, memories and notification modes, the PIN, USSD and
// the network's status. They override a profile's values as the others do.
#pragma once

#include "phoneprofiles.h"

#include <QCommandLineParser>
#include <QString>

void addModuleOptions(QCommandLineParser &parser);

// Sets what the options give into `p`; false with `error` set when a value
// makes no sense (a PIN given is never repeated in it).
bool moduleMannersFromOptions(const QCommandLineParser &parser, PhoneProfile &p, QString *error);
