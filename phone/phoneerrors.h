// What the phone's error result codes mean, in words: the message service
// failures of TS 27.005 3.2.5 (with the network causes 0..127 of TS 24.011
// and TS 23.040 that phones pass on in them) and the common equipment errors
// of TS 27.007 9.2. One table, used wherever an error is shown to a user.
#pragma once

#include <string>

#include "replyscanner.h"

// The meaning of "+CMS ERROR: code", or "" when the table lacks it.
std::string CmsErrorMeaning(int code);
// The meaning of "+CME ERROR: code", or "" when the table lacks it.
std::string CmeErrorMeaning(int code);

// The result as the phone said it, with its meaning where one is known:
// "+CMS ERROR: 330 (SMSC address unknown)".
std::string DescribeFinalResult(const TFinalResult &result);
