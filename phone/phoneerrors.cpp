/*
 * Turns numeric +CMS and +CME error codes into fixed English phrases, using two tables sorted by
 * code and searched by binary search. DescribeFinalResult picks the table from the result's kind
 * and looks up only non-negative codes. A code missing from the table, or a result of another
 * kind, leaves the phone's line unchanged.
 */
#include "phoneerrors.h"

#include <algorithm>
#include <iterator>

namespace {

// One table entry; text is a string literal, so the tables need no construction and the phrase is
// copied into a std::string only when returned.
struct TMeaning {
    int code;
    const char *text;
};

// Sorted by code, for the binary search below.
const TMeaning CmsErrors[] = {
    // network causes (TS 24.011 8.2.5.4, TS 23.040 9.2.3.22)
    {1, "unassigned number"},
    {8, "operator determined barring"},
    {10, "call barred"},
    {17, "network failure"},
    {21, "short message transfer rejected"},
    {22, "memory capacity exceeded"},
    {27, "destination out of service"},
    {28, "unidentified subscriber"},
    {29, "facility rejected"},
    {30, "unknown subscriber"},
    {38, "network out of order"},
    {41, "temporary failure"},
    {42, "congestion"},
    {47, "resources unavailable"},
    {50, "requested facility not subscribed"},
    {69, "requested facility not implemented"},
    {81, "invalid short message transfer reference value"},
    {95, "invalid message"},
    {96, "invalid mandatory information"},
    {97, "message type non-existent or not implemented"},
    {98, "message not compatible with short message protocol state"},
    {99, "information element non-existent or not implemented"},
    {111, "protocol error"},
    {127, "interworking error"},
    // TP-FCS values of TS 23.040 9.2.3.22 that phones report
    {128, "telematic interworking not supported"},
    {144, "TP-DCS not supported"},
    {145, "message class not supported"},
    {175, "unspecified TP-DCS error"},
    {176, "command cannot be actioned"},
    {192, "SC busy"},
    {193, "no SC subscription"},
    {194, "SC system failure"},
    {195, "invalid SME address"},
    {196, "destination SME barred"},
    {197, "SM rejected, duplicate SM"},
    {208, "SIM SMS storage full"},
    {255, "unspecified error cause"},
    // message service failures of the phone (TS 27.005 3.2.5)
    {300, "ME failure"},
    {301, "SMS service of ME reserved"},
    {302, "operation not allowed"},
    {303, "operation not supported"},
    {304, "invalid PDU mode parameter"},
    {305, "invalid text mode parameter"},
    {310, "(U)SIM not inserted"},
    {311, "(U)SIM PIN required"},
    {312, "PH-(U)SIM PIN required"},
    {313, "(U)SIM failure"},
    {314, "(U)SIM busy"},
    {315, "(U)SIM wrong"},
    {316, "(U)SIM PUK required"},
    {317, "(U)SIM PIN2 required"},
    {318, "(U)SIM PUK2 required"},
    {320, "memory failure"},
    {321, "invalid memory index"},
    {322, "memory full"},
    {330, "SMSC address unknown"},
    {331, "no network service"},
    {332, "network timeout"},
    {340, "no +CNMA acknowledgement expected"},
    {500, "unknown error"},
};

// Must stay sorted by code like CmsErrors: lookUp binary-searches both, so an entry out of order
// can make codes around it unfindable.
const TMeaning CmeErrors[] = {
    {0, "phone failure"},
    {1, "no connection to phone"},
    {2, "phone-adaptor link reserved"},
    {3, "operation not allowed"},
    {4, "operation not supported"},
    {5, "PH-SIM PIN required"},
    {10, "SIM not inserted"},
    {11, "SIM PIN required"},
    {12, "SIM PUK required"},
    {13, "SIM failure"},
    {14, "SIM busy"},
    {15, "SIM wrong"},
    {16, "incorrect password"},
    {17, "SIM PIN2 required"},
    {18, "SIM PUK2 required"},
    {20, "memory full"},
    {21, "invalid index"},
    {22, "not found"},
    {23, "memory failure"},
    {24, "text string too long"},
    {25, "invalid characters in text string"},
    {26, "dial string too long"},
    {27, "invalid characters in dial string"},
    {30, "no network service"},
    {31, "network timeout"},
    {32, "network not allowed, emergency calls only"},
    {100, "unknown"},
    // GPRS and USSD refusals (TS 27.007 9.2.2): a network's answer to AT+CUSD
    {132, "service option not supported"},
    {133, "requested service option not subscribed"},
    {134, "service option temporarily out of order"},
};

// N is deduced from the array, so one template serves both tables; lower_bound returns the first
// entry whose code is not less than the one asked for. In CmeErrors, 15 lands on {15, "SIM
// wrong"}, while 19 lands on {20, ...} and gets no phrase.
template <std::size_t N>
std::string lookUp(const TMeaning (&table)[N], int code)
{
    const auto at = std::lower_bound(std::begin(table), std::end(table), code,
                                     [](const TMeaning &m, int c) { return m.code < c; });
    // Past the end (600 in CmsErrors, beyond 500) or on a different code, the result is "", which
    // callers read as unknown.
    return at != std::end(table) && at->code == code ? at->text : "";
}

}  // namespace

std::string CmsErrorMeaning(int code) { return lookUp(CmsErrors, code); }
std::string CmeErrorMeaning(int code) { return lookUp(CmeErrors, code); }

std::string DescribeFinalResult(const TFinalResult &result)
{
    std::string meaning;
    // A negative code gets no lookup, and kinds other than the two error kinds leave meaning
    // empty, so the line is returned as is.
    if (result.code >= 0 && result.kind == TFinalResult::TKind::CmsError)
        meaning = CmsErrorMeaning(result.code);
    else if (result.code >= 0 && result.kind == TFinalResult::TKind::CmeError)
        meaning = CmeErrorMeaning(result.code);
    // "+CME ERROR: 14" of kind CmeError with code 14 becomes "+CME ERROR: 14 (SIM busy)".
    return meaning.empty() ? result.line : result.line + " (" + meaning + ")";
}
