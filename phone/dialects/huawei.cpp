// Huawei USB sticks and modules: every line the generic dialect knows, and
// two of their own passed over rather than heard, as they report nothing a
// listener acts on: ^BOOT, which they repeat every few seconds, and
// ^DSFLOWRPT, the data counters. COMMAND NOT SUPPORT and TOO MANY PARAMETERS,
// their refusals, are finals in the generic dialect already. They want a
// USSD code packed as GSM 7-bit hex and answer in it whatever AT+CSCS says.
#include "families.h"

TDialect MakeHuaweiDialect(const TDialect &generic)
{
    TDialect d = generic;
    d.name = "huawei";
    d.about = "Huawei USB sticks and modules (^BOOT and ^DSFLOWRPT passed over)";
    d.makerWords = {"HUAWEI"};
    d.Take(TUnsolicitedCode::Ignored("^BOOT"));
    d.Take(TUnsolicitedCode::Ignored("^DSFLOWRPT"));
    d.ussd.packsCode = true;
    d.ussd.answersPackedHex = true;
    return d;
}
