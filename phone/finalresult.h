// A final result code (ITU-T V.250 5.7): the phone has finished with the
// command line. Which lines are finals is the dialect's to say (dialect.h).
#pragma once

#include <string>

struct TFinalResult {
    enum class TKind {
        Ok,        // "OK"
        Error,     // "ERROR"
        CmsError,  // "+CMS ERROR: <n>" (TS 27.005 3.2.5)
        CmeError,  // "+CME ERROR: <n>" (TS 27.007 9.2)
        Other,     // another final that is a failure: "NO CARRIER", "COMMAND NOT SUPPORT", ...
    };
    TKind kind = TKind::Ok;
    int code = -1;     // the number of a +CMS / +CME ERROR, -1 when it came as text
    std::string line;  // the line as received, blanks trimmed
};
