/*
 * Builds one TPhoneStatus by asking the phone a fixed chain of commands: identity, SIM state and
 * tries, own number, registration, operator, signal, storage memories and the service centre. Each
 * answer callback asks the next command, so only one command is outstanding at a time. A command
 * that fails leaves its item empty and the chain goes on. done() settles the registration and
 * technology from the answers gathered, prints JSON or lines, and ends the session with 0.
 * startStatus builds the work and starts the chain for StatusEntry.
 */
#include "statuscommand.h"

#include "console.h"
#include "jsonline.h"
#include "operatorname.h"
#include "ownnumber.h"
#include "phonesession.h"
#include "phonestatus.h"
#include "pinanswers.h"
#include "registration.h"
#include "signalanswers.h"

#include <functional>

namespace {

// status throws a usage error for any operand at all.
void statusOperands(const std::vector<std::string> &operands, TWorkRequest &)
{
    if (!operands.empty())
        throw EUsage("status takes no operand");
}

bool registered(TRegistrationState state)
{
    return state == TRegistrationState::Home || state == TRegistrationState::Roaming;
}

// Only in these four states does the SIM wait for a code, and only in them are the tries asked.
bool waitsForCode(TPinState state)
{
    return state == TPinState::SimPin || state == TPinState::SimPuk || state == TPinState::SimPin2 ||
           state == TPinState::SimPuk2;
}

// Asks the items one after the other, each answer read into the status; a
// refusal leaves its item empty and the next is asked all the same.
class TStatusWork : public TWork {
public:
    TStatusWork(TPhoneSession &phone, bool json) : phone_(phone), json_(json) {}

    void Start() { maker(); }

private:
    using TNext = std::function<void(const TCommandAnswer &answer)>;
    void ask(const std::string &command, TNext next) { phone_.AskAnyAnswer(command, std::move(next)); }

    // item is a member of status_, captured by reference, and it is set only on OK. next always
    // runs, whatever the answer.
    void identity(const char *command, std::optional<std::string> &item, std::function<void()> next)
    {
        ask(command, [this, command, &item, next](const TCommandAnswer &a) {
            if (a.Ok())
                item = IdentityText(command, a.information);
            next();
        });
    }

    void maker()
    {
        // AT+GMI is asked only when AT+CGMI gave nothing, and its answer fills the same item.
        identity("AT+CGMI", status_.maker, [this] {
            if (status_.maker)
                return model();
            identity("AT+GMI", status_.maker, [this] { model(); });  // a phone older than the +CG forms
        });
    }
    void model() { identity("AT+CGMM", status_.model, [this] { revision(); }); }
    void revision() { identity("AT+CGMR", status_.revision, [this] { imei(); }); }
    void imei() { identity("AT+CGSN", status_.imei, [this] { sim(); }); }

    void sim()
    {
        ask("AT+CPIN?", [this](const TCommandAnswer &a) {
            TPinAnswer pin;
            if (a.Ok()) {
                // Once a line has given a state, the later lines are not read.
                for (const std::string &line : a.information)
                    if (pin.state == TPinState::Unknown)
                        pin = ReadPinState(line);
            } else {
                pin = ReadPinState(a.final.line);  // "+CME ERROR: 10": not inserted
            }
            if (pin.state != TPinState::Unknown)
                status_.sim = PinStateName(pin);
            // Only AT+CPINR is asked here, not the longer list the unlock goes through. For(state)
            // picks the count for the code the SIM waits for, and -1 leaves pinTries empty.
            if (!waitsForCode(pin.state))
                return number();
            ask("AT+CPINR", [this, state = pin.state](const TCommandAnswer &t) {
                const int tries = t.Ok() ? ReadPinTries(t.information).For(state) : -1;
                if (tries >= 0)
                    status_.pinTries = tries;
                number();
            });
        });
    }

    void number()
    {
        ask("AT+CNUM", [this](const TCommandAnswer &a) {
            // The first non-empty number among the entries is kept.
            if (a.Ok())
                for (const TOwnNumber &n : ReadOwnNumbers(a.information))
                    if (!status_.number && !n.number.empty())
                        status_.number = n.number;
            registration();
        });
    }

    void registration()
    {
        ask("AT+CREG?", [this](const TCommandAnswer &a) {
            // The first readable line of each answer is kept in creg_ and cereg_. They are only
            // turned into items in settleRegistration.
            if (a.Ok())
                for (const std::string &line : a.information)
                    if (!creg_.readable)
                        creg_ = ReadRegistration(line);
            ask("AT+CEREG?", [this](const TCommandAnswer &e) {
                if (e.Ok())
                    for (const std::string &line : e.information)
                        if (!cereg_.readable)
                            cereg_ = ReadRegistration(line);
                operatorName();
            });
        });
    }

    void operatorName()
    {
        ask("AT+COPS?", [this](const TCommandAnswer &a) {
            TOperator op;
            if (a.Ok())
                for (const std::string &line : a.information)
                    if (!op.readable)
                        op = ReadOperator(line);
            // The access technology is kept for settleRegistration's fallback.
            operatorAct_ = op.act;
            // In numeric format the name is the code, mcc then mnc: mcc 123 and mnc 45 give
            // "12345". No format switch is needed.
            if (op.format == 2 && !op.mcc.empty()) {
                status_.operatorCode = op.mcc + op.mnc;
                return signal();
            }
            // Any format but 0 or 1 goes straight on to the signal, with neither name nor code
            // set.
            if (op.format != 0 && op.format != 1)
                return signal();
            if (!op.name.empty())
                status_.operatorName = op.name;
            operatorCode(op.format);
        });
    }

    // The numbers of the operator in the numeric format, then the phone's own
    // format again.
    void operatorCode(int format)
    {
        // If the switch to numeric is refused, the code stays empty and the format is not touched.
        ask("AT+COPS=3,2", [this, format](const TCommandAnswer &a) {
            if (!a.Ok())
                return signal();
            ask("AT+COPS?", [this, format](const TCommandAnswer &c) {
                if (c.Ok())
                    for (const std::string &line : c.information) {
                        const TOperator op = ReadOperator(line);
                        if (op.readable && op.format == 2 && !op.mcc.empty() && !status_.operatorCode)
                            status_.operatorCode = op.mcc + op.mnc;
                    }
                // The format read first is set back whatever the answer, then the chain goes on.
                ask("AT+COPS=3," + std::to_string(format), [this](const TCommandAnswer &) { signal(); });
            });
        });
    }

    void signal()
    {
        ask("AT+CSQ", [this](const TCommandAnswer &a) {
            TSignal csq;
            if (a.Ok())
                for (const std::string &line : a.information)
                    if (ReadCsq(line).readable)
                        csq = ReadCsq(line).signal;
            ask("AT+CESQ", [this, csq](const TCommandAnswer &e) {
                TSignal signal = csq;
                if (e.Ok())
                    for (const std::string &line : e.information) {
                        const TCesq cesq = ReadCesq(line);
                        // A known AT+CESQ value replaces AT+CSQ's; AT+CSQ's is kept when AT+CESQ
                        // is refused or unknown.
                        if (cesq.readable && cesq.signal.known)
                            signal = cesq.signal;
                    }
                if (signal.known) {
                    status_.signalDbm = signal.dbm;
                    status_.signalBound = signal.bound;
                }
                memories();
            });
        });
    }

    void memories()
    {
        ask("AT+CPMS?", [this](const TCommandAnswer &a) {
            if (a.Ok())
                for (const std::string &line : a.information) {
                    const std::vector<TMemoryUse> use = ReadMemoryUse(line);
                    // The first line that gives a non-empty list is kept.
                    if (!use.empty() && !status_.memories)
                        status_.memories = use;
                }
            centre();
        });
    }

    void centre()
    {
        ask("AT+CSCA?", [this](const TCommandAnswer &a) {
            if (a.Ok())
                status_.centre = CentreNumber(a.information);
            done();
        });
    }

    // The registration of the newest network the phone is on: LTE's where
    // it is registered there, else that of AT+CREG.
    void settleRegistration()
    {
        const bool onLte = cereg_.readable && registered(cereg_.state);
        // cereg_ is chosen when it shows registration or creg_ cannot be read. If creg_ reads as
        // roaming and cereg_ cannot be read, creg_ is used. If neither can be read, cereg_ is
        // chosen and nothing is set.
        const TRegistration &r = onLte || !creg_.readable ? cereg_ : creg_;
        if (!r.readable)
            return;
        status_.registration = RegistrationStateName(r.state);
        if (!registered(r.state))
            return;
        // The technology comes from the registration's act, then from the operator's act, then
        // falls back to "LTE" when registered there.
        std::string technology = TechnologyName(r.act);
        if (technology.empty())
            technology = TechnologyName(operatorAct_);
        if (technology.empty() && onLte)
            technology = "LTE";
        if (!technology.empty())
            status_.technology = technology;
    }

    void done()
    {
        settleRegistration();
        if (json_) {
            phone_.Console().Out(JsonLine(StatusJson(status_)));
        } else {
            for (const std::string &line : StatusLines(status_))
                phone_.Console().Out(line);
        }
        // The exit status is 0 even when items are missing; those show as not available.
        phone_.End(0);
    }

    TPhoneSession &phone_;
    const bool json_;
    TPhoneStatus status_;
    TRegistration creg_, cereg_;
    int operatorAct_ = -1;
};

// Start sends the first command. The returned work must outlive the chain, since every callback
// captures this.
std::unique_ptr<TWork> startStatus(const TWorkRequest &r, TPhoneSession &phone, const TWorkShared &)
{
    auto work = std::make_unique<TStatusWork>(phone, r.json);
    work->Start();
    return work;
}

}  // namespace

const TCommand StatusEntry{
    "status",
    TWorkRequest::TKind::Status,
    {TField::Port, TField::Direct, TField::Dialect, TField::Force, TField::ReadyWait},
    "--port DEV [--json] [--direct] [--force]",
    "print what the phone says of itself, a line \"name: value\"\n"
    "each: maker, model, revision, imei, sim, pin tries, number,\n"
    "registration, technology, operator, operator code, signal\n"
    "(dBm), memories (used/total) and centre; an item the phone\n"
    "refuses is \"not available\". With --json one object, null\n"
    "for those: {\"maker\":...,\"memories\":[{\"memory\":\"SM\",\n"
    "\"used\":3,\"total\":30}],...}",
    statusOperands,
    nullptr,
    startStatus,
    nullptr,
};
