// The SIM's PIN (or its PUK and a new PIN) entered as vorsms pin enters it:
// AT+CPIN? first, a ready SIM left alone; the tries left read where the
// phone tells them, nothing entered with one try left unless lastTry; the
// codes read from standard input or a file of the user's own, sent at once
// and wiped, never shown. vorsms pin runs it, and the watch with --pin-file
// at its start and after each restart of the phone.
#pragma once

#include "phonesession.h"

#include <functional>
#include <memory>
#include <string>

struct stat;

struct TUnlockOptions {
    bool puk = false;         // the PUK and a new PIN, two lines
    bool lastTry = false;     // entered even with one try left
    bool quietReady = false;  // a ready SIM is not said
    std::string pinFile;      // empty: standard input
    std::string port;         // as the user named it, for the advice
};

class TSimUnlock {
public:
    // done runs once, with 0 (unlocked, or ready), 1 (a wrong code, said
    // with the tries left; the phone's failure) or 2 (refused, said).
    TSimUnlock(TPhoneSession &phone, const TUnlockOptions &options, std::function<void(int status)> done);
    ~TSimUnlock();

private:
    class TImpl;
    std::unique_ptr<TImpl> impl_;
};

// Why the file may not hold a code, or empty: it must be a regular file,
// the user's own and readable by nobody else.
std::string PinFileProblem(const std::string &path, const struct stat &st);
// The same for a path, stat'ed here: "cannot read --pin-file F: ..." too.
std::string PinFileRefusal(const std::string &path);
