#include "reportrouting.h"

#include "deliverywait.h"
#include "indicationchoice.h"
#include "memoryturns.h"
#include "storedlisting.h"
#include "readingfirst.h"

namespace {

// The first quoted field after the colon: "+CPMS: "SM",3,30,..." gives SM,
// "+CDSI: "SR",4" gives SR.
std::string firstQuoted(const std::string &line)
{
    const std::size_t open = line.find('"');
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

int lastNumber(const std::string &line)
{
    const std::size_t comma = line.rfind(',');
    if (comma == std::string::npos)
        return -1;
    std::string digits;
    for (char c : line.substr(comma + 1))
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c != ' ')
            return -1;
    return digits.empty() || digits.size() > 4 ? -1 : std::stoi(digits);
}

}  // namespace

TReportRouting::TReportRouting(TPhoneSession &phone, TReport report) : phone_(phone), selector_(phone)
{
    first_ = Subscribe(std::move(report));
    direct_ = phone_.Session().Listen("+CDS", [this](const TUnsolicited &code) { direct(code); });
    stored_ = phone_.Session().Listen("+CDSI", [this](const TUnsolicited &code) { stored(code); });
}

void TReportRouting::Start(const std::string &mt, std::function<void(bool routed)> ready)
{
    routed_ = false;
    refusal_.clear();
    // Again after a restart: the commands of ours under way then were
    // dropped with their answers, so none is any more.
    underway_ = 0;
    reading_ = false;
    phone_.Ask("AT+CMGF=0", [=](const TCommandAnswer &) {
        // A phone without AT+CSMS is phase 2: nothing to acknowledge.
        phone_.AskAnyAnswer("AT+CSMS?", [=](const TCommandAnswer &csms) {
            for (const std::string &line : csms.information)
                if (line.rfind("+CSMS:", 0) == 0)
                    acknowledge_ = line.find_first_not_of(' ', 6) != std::string::npos &&
                                   line[line.find_first_not_of(' ', 6)] == '1';
            // The settings the phone lists decide the lines; without a
            // list, today's lines in today's order.
            phone_.AskAnyAnswer("AT+CNMI=?", [=](const TCommandAnswer &list) {
                settings_ = ChooseIndications(mt, list);
                route(0, {}, ready);
            });
        });
    });
}

void TReportRouting::route(std::size_t next, std::vector<std::string> problems, std::function<void(bool)> ready)
{
    if (next >= settings_.routing.size()) {
        refusal_ = "the phone routes no status reports: " + RoutingRefusal(settings_, problems);
        phone_.Console().Complain(refusal_);
        ready(false);
        return;
    }
    const TCnmiSetting setting = settings_.routing[next];
    const std::string line = setting.Command();
    phone_.AskAnyAnswer(line, [=](const TCommandAnswer &answer) mutable {
        if (!answer.Ok()) {
            problems.push_back(AnswerProblem(line, answer, phone_.WaitSeconds()));
            route(next + 1, std::move(problems), ready);
            return;
        }
        if (setting.route == TReportRoute::Direct) {
            routed_ = true;
            ready(true);
            return;
        }
        phone_.AskAnyAnswer("AT+CPMS?", [=](const TCommandAnswer &cpms) {
            for (const std::string &line : cpms.information)
                if (line.rfind("+CPMS:", 0) == 0 && !firstQuoted(line).empty())
                    readFrom_ = firstQuoted(line);
            routed_ = true;
            ready(true);
        });
    });
}

void TReportRouting::AnnounceNewMessages(std::function<void(bool announced)> done)
{
    if (settings_.newMessages.empty()) {
        phone_.Console().Complain(NoAnnouncementText(settings_));
        done(false);
        return;
    }
    announce(0, std::move(done));
}

void TReportRouting::announce(std::size_t next, std::function<void(bool announced)> done)
{
    const std::string line = settings_.newMessages[next].Command();
    // The last one the phone may take: its refusal ends the work, said.
    if (next + 1 >= settings_.newMessages.size()) {
        phone_.Ask(line, [done](const TCommandAnswer &) { done(true); });
        return;
    }
    phone_.AskAnyAnswer(line, [=](const TCommandAnswer &answer) {
        if (answer.Ok())
            done(true);
        else
            announce(next + 1, done);
    });
}

void TReportRouting::WhenIdle(std::function<void()> f)
{
    if (underway_ == 0 && !reading_)
        f();
    else
        whenIdle_.push_back(std::move(f));
}

void TReportRouting::ask(const std::string &command, TPhoneSession::TAnswered answered)
{
    ++underway_;
    // What a report started (its acknowledgement, its read and deletion)
    // is finished also after an interruption.
    phone_.AskToTidy(command, [this, answered](const TCommandAnswer &answer) {
        answered(answer);
        --underway_;
        idle();
    });
}

void TReportRouting::idle()
{
    if (underway_ > 0 || reading_)
        return;
    std::vector<std::function<void()>> due;
    due.swap(whenIdle_);
    for (const auto &f : due)
        f();
}

// "+CDS: <length>" and the PDU on the next line.
void TReportRouting::direct(const TUnsolicited &code)
{
    // Acknowledged first: a phase 2+ phone that waits in vain stops routing.
    if (acknowledge_)
        ask("AT+CNMA", [this](const TCommandAnswer &answer) {
            if (!answer.Ok())
                phone_.Console().Complain(AnswerProblem("AT+CNMA", answer, phone_.WaitSeconds()));
        });
    take(code.pdu, code.line);
}

// "+CDSI: "SR",<index>": read and deleted one at a time.
void TReportRouting::stored(const TUnsolicited &code)
{
    const std::string memory = firstQuoted(code.line);
    const int index = lastNumber(code.line);
    if (memory.empty() || index < 0) {
        phone_.Console().Complain("cannot read \"" + code.line + "\"");
        return;
    }
    storedDue_.push_back({memory, index, readingFirst_ ? readingFirst_->Ticket() : nullptr});
    if (!reading_)
        readNextStored();
}

void TReportRouting::readNextStored()
{
    if (storedDue_.empty()) {
        reading_ = false;
        idle();
        return;
    }
    reading_ = true;
    const std::string memory = storedDue_.front().memory;
    const int index = storedDue_.front().index;
    // Kept in the sequence's callbacks: let go once it is over, or dropped.
    const std::shared_ptr<void> ticket = std::move(storedDue_.front().read);
    storedDue_.pop_front();
    const std::string read = "AT+CMGR=" + std::to_string(index);
    const std::string remove = "AT+CMGD=" + std::to_string(index);
    const std::string where = memory + " " + std::to_string(index);
    const auto failed = [this](const std::string &command, const TCommandAnswer &answer) {
        if (answer.Ok())
            return false;
        phone_.Console().Complain(AnswerProblem(command, answer, phone_.WaitSeconds()));
        return true;
    };
    const auto next = [this, ticket] { readNextStored(); };
    using O = TMemorySelector::TOrigin;
    // Select, read, delete and select back: one turn with the selected memory.
    TakeTurn(turns_, [=](TMemoryTurns::TTurn turn) {
        selector_.Select(memory, O::Named, true, [=](const TMemorySelected &selected) {
            if (!selected.ok) {
                phone_.Console().Complain(selected.problem);
                next();
                return;
            }
            ask(read, [=](const TCommandAnswer &answer) {
                if (!failed(read, answer))
                    takeStored(answer.information, where);
                ask(remove, [=](const TCommandAnswer &removed) {
                    failed(remove, removed);
                    selector_.Select(readFrom_, O::Named, true, [=](const TMemorySelected &again) {
                        if (!again.ok)
                            phone_.Console().Complain(again.problem);
                        (void)turn;  // held to here
                        next();
                    });
                });
            });
        });
    }, true);
}

// The report of an AT+CMGR answer, read by the length its header gives (a
// phone's SR memory pads a report with FF filler to the slot's size).
void TReportRouting::takeStored(const std::vector<std::string> &information, const std::string &where)
{
    for (const TStoredPdu &entry : ReadStoredListing(information))
        if (!entry.stray && entry.error.empty() && !entry.pdu.empty()) {
            take(entry.pdu, where);
            return;
        }
    if (information.size() >= 2)
        take(information.back(), where);
}

void TReportRouting::take(const std::string &hex, const std::string &where)
{
    TDeliveryReport report;
    if (!ReadDeliveryReport(hex, &report)) {
        phone_.Console().Complain("cannot read the status report of \"" + where + "\"");
        return;
    }
    // A listener may end its subscription as it takes its report.
    listeners_.Notify(report);
}

TSubscription TReportRouting::Subscribe(TReport report)
{
    return listeners_.Add(std::move(report));
}
