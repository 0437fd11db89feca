/*
 * Sorts a command, already stripped of AT and in upper case, into the message or SIM family by its
 * prefix, so that the caller can refuse these commands while the SIM is busy or locked.
 */
#include "simcommands.h"

namespace simphone {

TCommandFamily FamilyOf(const QByteArray &u)
{
    static const char *const sms[] = {"+CMGF", "+CPMS", "+CMGL", "+CMGR", "+CMGS", "+CMGD", "+CMGW", "+CMSS",
                                      "+CSCA", "+CNMI", "+CSMS", "+CNMA", "+CSDH", "+CSMP", "+CSCB"};
    static const char *const sim[] = {"+CPIN", "+QPINC", "^CPIN", "+XPINCNT", "+CNUM",
                                      "+CUSD", "+CIMI",  "+CLCK", "+CPWD"};
    for (const char *c : sms)
        if (u.startsWith(c))
            return TCommandFamily::Sms;
    for (const char *c : sim)
        if (u.startsWith(c))
            return TCommandFamily::Sim;
    return TCommandFamily::Other;
}

bool IsLockCommand(const QByteArray &u)
{
    // Matching is by prefix, so +CPINR and +CPINC count as lock commands too.
    return u.startsWith("+CPIN") || u.startsWith("+QPINC") || u.startsWith("^CPIN") || u.startsWith("+XPINCNT");
}

}  // namespace simphone
