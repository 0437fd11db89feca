/*
 * Defines the pin command: its checks refuse a bad PIN file and a port a live watch holds, and the
 * work is a TSimUnlock that ends the phone session with its status. TPinWork only owns the unlock
 * for as long as the session keeps the returned work.
 */
#include "pincommand.h"

#include "phonesession.h"
#include "simunlock.h"
#include "watchsocket.h"

namespace {

void pinOperands(const std::vector<std::string> &operands, TWorkRequest &)
{
    if (!operands.empty())
        throw EUsage("pin takes no operands: the PIN is read from standard input or --pin-file FILE, "
                     "never from the command line");
}

void pinCheck(TWorkRequest &r)
{
    // A non-empty PinFileRefusal message becomes the refusal; with no --pin-file this check is
    // skipped.
    if (!r.pinFile.empty())
        if (const std::string problem = PinFileRefusal(r.pinFile); !problem.empty())
            throw ERefusal(problem);
    std::string why;
    const std::string socket = WatchSocketPath(r.port, &why);
    // Only a socket that probes live refuses; an empty path or any other probe state lets the PIN
    // go ahead.
    if (!socket.empty() && ProbeSocket(socket) == TSocketState::Live)
        throw ERefusal("a watch holds " + r.port + ", and a PIN is never handed to one: stop the watch, "
                       "enter the PIN, then start the watch again");
}

class TPinWork : public TWork {
public:
    // The callback captures phone by reference, so the session must outlive the unlock.
    TPinWork(const TWorkRequest &r, TPhoneSession &phone)
        : unlock_(phone, TUnlockOptions{r.puk, r.lastTry, false, r.pinFile, r.port},
                  [&phone](int status) { phone.End(status); })
    {
    }

private:
    TSimUnlock unlock_;
};

std::unique_ptr<TWork> startPin(const TWorkRequest &r, TPhoneSession &phone, const TWorkShared &)
{
    return std::make_unique<TPinWork>(r, phone);
}

}  // namespace

const TCommand PinEntry{
    "pin",
    TWorkRequest::TKind::Pin,
    {TField::Port, TField::PinFile, TField::Puk, TField::LastTry, TField::Wait, TField::Dialect, TField::Force, TField::ReadyWait},
    "--port DEV [--pin-file FILE] [--puk] [--last-try]",
    "enter the SIM's PIN, read from standard input (one line)\n"
    "or --pin-file FILE, never from the command line; with\n"
    "--puk the PUK and a new PIN (two lines). AT+CPIN? first:\n"
    "a ready SIM is left alone. With one try left nothing is\n"
    "entered unless --last-try. Exit 1 for a wrong code (the\n"
    "tries left said); the codes are never shown, logged or\n"
    "kept. Never handed to a watch.",
    pinOperands,
    pinCheck,
    startPin,
    nullptr,
};
