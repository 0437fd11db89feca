// Which device family's dialect a piece of work speaks to the phone in:
// the one named with --dialect, or with "auto" the one the phone's maker and
// model answers (AT+GMI, AT+GMM) choose; none named: the generic one, which
// knows every family's unsolicited lines and writes nothing to find out.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class TPhoneSession;

// Sets the session's dialect, then runs then: at once for a name, after
// the two answers for "auto". The name is one the options table took.
void SpeakDialect(TPhoneSession &phone, const std::string &name, bool quiet, std::function<void()> then);
// The commands the session's dialect needs first (TDialect::startCommands),
// from the next-th on, each whatever its answer; then then. Run by
// SpeakDialect, and again after a restart.
void RunStartCommands(TPhoneSession &phone, std::size_t next, std::function<void()> then);
