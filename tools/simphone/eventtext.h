// One-line descriptions of what the simulated phone saw, for its console
// and log: commands, messages sent, refused and cancelled, commands aborted,
// input that came too early, received messages stored, and the phone's
// unsolicited lines.
#pragma once

#include "atengine.h"

#include <QString>

// Text in double quotes with \" \\ and control codes escaped (\n, \r, \xNN).
QString quotedText(const QString &text);

// Raw line bytes, printable ASCII as is and the rest as <CR>, <LF>, <1A>...
QString visibleBytes(const QByteArray &bytes);

QString describeEvent(const AtEvent &event);
