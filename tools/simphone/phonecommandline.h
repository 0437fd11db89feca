// simphone's command-line options: a profile by name, then single options
// that override its values.
#pragma once

#include "phoneprofiles.h"

#include <QCommandLineParser>
#include <QString>

void addPhoneOptions(QCommandLineParser &parser);

// The profile the parsed options describe; false with `error` set when an
// option's value makes no sense.
bool phoneProfileFromOptions(const QCommandLineParser &parser, PhoneProfile *profile, QString *error);
