// Which commands need the SIM, so that a busy or locked SIM refuses them:
// the TS 27.005 message commands, and those of TS 27.007 and the vendors
// that read the SIM or unlock it.
#pragma once

#include <QByteArray>

namespace simphone {

enum class TCommandFamily { Other, Sms, Sim };

// `upper`: the command without "AT", upper case.
TCommandFamily FamilyOf(const QByteArray &upper);
// Entering the PIN and asking for the tries left, which a locked SIM takes.
bool IsLockCommand(const QByteArray &upper);

}  // namespace simphone
