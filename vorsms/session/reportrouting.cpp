#include "reportrouting.h"

#include "deliverywait.h"
#include "memoryturns.h"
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

TReportRouting::TReportRouting(TPhoneSession &phone, TReport report) : phone_(phone)
{
    first_ = Subscribe(std::move(report));
    direct_ = phone_.Session().Listen("+CDS", [this](const TUnsolicited &code) { direct(code); });
    stored_ = phone_.Session().Listen("+CDSI", [this](const TUnsolicited &code) { stored(code); });
}

void TReportRouting::Start(const std::string &mt, std::function<void(bool routed)> ready)
{
    const std::string direct = "AT+CNMI=2," + mt + ",0,1,0";
    const std::string stored = "AT+CNMI=2," + mt + ",0,2,0";
    phone_.Ask("AT+CMGF=0", [=](const TCommandAnswer &) {
        // A phone without AT+CSMS is phase 2: nothing to acknowledge.
        phone_.AskAnyAnswer("AT+CSMS?", [=](const TCommandAnswer &csms) {
            for (const std::string &line : csms.information)
                if (line.rfind("+CSMS:", 0) == 0)
                    acknowledge_ = line.find_first_not_of(' ', 6) != std::string::npos &&
                                   line[line.find_first_not_of(' ', 6)] == '1';
            phone_.AskAnyAnswer(direct, [=](const TCommandAnswer &answer) {
                if (answer.Ok()) {
                    routed_ = true;
                    ready(true);
                    return;
                }
                phone_.AskAnyAnswer(stored, [=](const TCommandAnswer &second) {
                    if (!second.Ok()) {
                        refusal_ = "the phone routes no status reports: " +
                                   AnswerProblem(direct, answer, phone_.WaitSeconds()) + "; " +
                                   AnswerProblem(stored, second, phone_.WaitSeconds());
                        phone_.Console().Complain(refusal_);
                        ready(false);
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
            });
        });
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
        if (underway_ > 0 || reading_)
            return;
        std::vector<std::function<void()>> due;
        due.swap(whenIdle_);
        for (const auto &f : due)
            f();
    });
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
    storedDue_.emplace_back(memory, index);
    if (readingFirst_)
        readingFirst_->Announced();
    if (!reading_)
        readNextStored();
}

void TReportRouting::readNextStored()
{
    if (storedDue_.empty()) {
        reading_ = false;
        return;
    }
    reading_ = true;
    const auto [memory, index] = storedDue_.front();
    storedDue_.pop_front();
    const std::string select = "AT+CPMS=\"" + memory + "\"";
    const std::string read = "AT+CMGR=" + std::to_string(index);
    const std::string remove = "AT+CMGD=" + std::to_string(index);
    const std::string back = "AT+CPMS=\"" + readFrom_ + "\"";
    const auto failed = [this](const std::string &command, const TCommandAnswer &answer) {
        if (answer.Ok())
            return false;
        phone_.Console().Complain(AnswerProblem(command, answer, phone_.WaitSeconds()));
        return true;
    };
    const auto next = [this] {
        if (readingFirst_)
            readingFirst_->Read();
        readNextStored();
    };
    // Select, read, delete and select back: one turn with the selected memory.
    TakeTurn(turns_, [=](TMemoryTurns::TTurn turn) {
        ask(select, [=](const TCommandAnswer &selected) {
            if (failed(select, selected)) {
                next();
                return;
            }
            ask(read, [=](const TCommandAnswer &answer) {
                if (!failed(read, answer) && answer.information.size() >= 2)
                    take(answer.information.back(), memory + " " + std::to_string(index));
                ask(remove, [=](const TCommandAnswer &removed) {
                    failed(remove, removed);
                    ask(back, [=](const TCommandAnswer &again) {
                        failed(back, again);
                        (void)turn;  // held to here
                        next();
                    });
                });
            });
        });
    }, true);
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
