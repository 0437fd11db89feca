#include "ussdcommand.h"

#include "jsonline.h"
#include "modemclock.h"
#include "phonesession.h"
#include "showntext.h"
#include "ussdanswer.h"
#include "ussdcode.h"
#include "ussdoutcome.h"

#include <optional>

namespace {

// How long the network's answer may take after the OK when --wait is not given.
constexpr int DefaultUssdWaitSeconds = 30;

const char *const OneOfThem = "ussd takes one of a CODE (*100#), --reply TEXT or --cancel";

// Empty, or why the request is not one thing to do: the command line's
// operands are checked so, and a request a watch is handed is too.
std::string requestProblem(const TUssdRequest &u)
{
    const int asked = int(!u.code.empty()) + int(!u.reply.empty()) + int(u.cancel);
    return asked == 1 ? std::string() : OneOfThem;
}

void ussdOperands(const std::vector<std::string> &operands, TWorkRequest &r)
{
    if (operands.size() > 1)
        throw EUsage("ussd takes one CODE: give it in quotes ('*100#'), a shell takes * and # as its own");
    if (operands.size() == 1) {
        if (operands[0].empty())
            throw EUsage("ussd: the CODE is empty");
        r.ussd.code = operands[0];
    }
    if (!requestProblem(r.ussd).empty())
        throw EUsage(OneOfThem);
}

// The characters and the length, as the packed form takes them; the text
// form's narrower rule is met once the dialect is known.
void ussdCheck(TWorkRequest &r)
{
    if (r.ussd.cancel)
        return;
    const std::string &sent = r.ussd.code.empty() ? r.ussd.reply : r.ussd.code;
    const TUssdCommand c = UssdCommand(sent, true);
    if (!c.refused.empty())
        throw ERefusal(c.refused);
}

// The code (or reply) goes out, its OK comes, and then the network's
// answer as a +CUSD line, or a late refusal (+CME ERROR: 132) that ends no
// command of anyone's, or nothing within the wait. Some phones give the
// +CUSD before the OK, in the command's own answer.
class TUssdWork : public TWork {
public:
    TUssdWork(TPhoneSession &phone, const TWorkRequest &r, const std::string &port)
        : phone_(phone), json_(r.json), quiet_(r.quiet), ussd_(r.ussd),
          wait_(r.waitSeconds > 0 ? r.waitSeconds : DefaultUssdWaitSeconds), port_(port)
    {
    }
    ~TUssdWork() override { phone_.OnInterrupt = nullptr; }

    void Start()
    {
        const std::string problem = requestProblem(ussd_);
        if (!problem.empty())
            return refuse(problem);
        phone_.OnInterrupt = [this](bool atOnce) { interrupted(atOnce); };
        if (ussd_.cancel) {
            phone_.Ask(UssdCancelCommand(), [this](const TCommandAnswer &) { finish(UssdCancelled()); });
            return;
        }
        sent_ = ussd_.code.empty() ? ussd_.reply : ussd_.code;
        const TDialect &dialect = phone_.Session().Dialect();
        const TUssdCommand c = UssdCommand(sent_, dialect.ussd.packsCode);
        if (c.line.empty())
            return refuse(c.refused);
        // vorsms sets no character set: text is taken as it comes, hex by
        // its coding scheme, and as packed GSM where the family always
        // writes that.
        reading_.hexAnyway = dialect.ussd.answersPackedHex;
        line_ = c.line;
        answers_ = phone_.Session().Listen("+CUSD", [this](const TUnsolicited &u) {
            if (waiting_)
                heard(u.line);
        });
        strays_ = phone_.Session().ListenToStrayFinals([this](const TFinalResult &f) {
            if (waiting_ && f.kind != TFinalResult::TKind::Ok)
                finish(UssdRefused(f, sent_, true));
        });
        phone_.AskAnyAnswer(line_, [this](const TCommandAnswer &a) { answered(a); });
    }

private:
    void refuse(const std::string &why)
    {
        phone_.Console().Complain(why);
        phone_.End(2);
    }

    void answered(const TCommandAnswer &a)
    {
        if (a.end == TCommandAnswer::TEnd::Final && !a.Ok()) {
            if (WantsPin(a.final))
                return refuse(PinWantedText(port_));
            return finish(UssdRefused(a.final, sent_, false));
        }
        if (a.end != TCommandAnswer::TEnd::Final) {
            if (phone_.Silent())
                return refuse(NoPhoneText(port_));
            phone_.Console().Complain(AnswerProblem(line_, a, phone_.WaitSeconds()));
            return phone_.End(1);
        }
        if (stopping_)
            return cancelThenEnd();
        for (const std::string &line : a.information)
            if (line.rfind("+CUSD:", 0) == 0)
                return heard(line);
        waiting_ = true;
        deadline_ = phone_.Session().Clock().Timer([this] { finish(UssdUnanswered(sent_, wait_)); });
        deadline_->Start(TMillis(wait_) * 1000);
        if (!quiet_)
            phone_.Console().Err("vorsms: waiting up to " + std::to_string(wait_) + " s for the network's answer");
    }

    void heard(const std::string &line)
    {
        const TUssdAnswer a = ReadUssdAnswer(line, reading_);
        if (!a.readable) {
            TUssdOutcome o;
            o.state = "error";
            o.said = "the phone's answer to '" + ShownText(sent_) + "' cannot be read: " + ShownText(line);
            o.exitStatus = 1;
            return finish(o);
        }
        if (!a.note.empty() && !quiet_)
            phone_.Console().Complain("the network's answer: " + a.note);
        finish(UssdOutcomeOf(a, sent_, port_));
    }

    // Ctrl-C: a session the network holds open is ended (AT+CUSD=2) before
    // the work ends; with the code still on the line, once it is answered.
    void interrupted(bool atOnce)
    {
        if (atOnce || finished_)
            return;
        stopping_ = true;
        if (waiting_)
            cancelThenEnd();
    }

    void cancelThenEnd()
    {
        waiting_ = false;
        deadline_.reset();
        finished_ = true;
        phone_.AskToTidy(UssdCancelCommand(),
                         [this](const TCommandAnswer &) { phone_.End(128 + phone_.Interruption()); });
    }

    void finish(const TUssdOutcome &o)
    {
        if (finished_)
            return;
        finished_ = true;
        waiting_ = false;
        deadline_.reset();
        answers_.End();
        strays_.End();
        if (json_) {
            phone_.Console().Out(JsonLine(UssdJson(o, ussd_.cancel ? std::nullopt : std::optional(sent_))));
        } else if (ussd_.cancel) {
            phone_.Console().Out(o.said);
        } else if (o.answer) {
            printLines(ShownText(*o.answer, TLineBreaks::Kept));
        }
        if (o.exitStatus != 0)
            phone_.Console().Complain(o.said);
        else if (!o.said.empty() && !ussd_.cancel && !quiet_)
            phone_.Console().Err("vorsms: " + o.said);
        phone_.End(stopping_ ? 128 + phone_.Interruption() : o.exitStatus);
    }

    void printLines(const std::string &text)
    {
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos)
                end = text.size();
            phone_.Console().Out(text.substr(from, end - from));
            from = end + 1;
        }
    }

    TPhoneSession &phone_;
    const bool json_;
    const bool quiet_;
    const TUssdRequest ussd_;
    const int wait_;
    const std::string port_;
    std::string sent_;
    std::string line_;
    TUssdReading reading_;
    TSubscription answers_;
    TSubscription strays_;
    std::unique_ptr<TClockTimer> deadline_;
    bool waiting_ = false;   // the OK came, the network's answer is awaited
    bool finished_ = false;
    bool stopping_ = false;  // interrupted
};

std::unique_ptr<TWork> startUssd(const TWorkRequest &r, TPhoneSession &phone, const TWorkShared &shared)
{
    auto work = std::make_unique<TUssdWork>(phone, r, phone.PortName().empty() ? shared.port : phone.PortName());
    work->Start();
    return work;
}

}  // namespace

const TCommand UssdEntry{
    "ussd",
    TWorkRequest::TKind::Ussd,
    {TField::Port, TField::Direct, TField::Dialect, TField::Force},
    "--port DEV [--json] [--wait SECONDS] CODE | --reply TEXT | --cancel",
    "send a USSD code ('*100#', quoted for the shell) and print\n"
    "the network's answer, which comes after the phone's OK\n"
    "(--wait, default 30 s), decoded by its coding scheme (GSM\n"
    "7-bit packed, UCS-2 or text). A network that waits for a\n"
    "reply says so: answer it with --reply TEXT, or end the\n"
    "session with --cancel (AT+CUSD=2). A code the network does\n"
    "not support, a session it ends, a refusal after the OK and\n"
    "no answer are exit 1. With --json one object: {\"code\",\n"
    "\"answer\",\"state\"}, state \"done\", \"reply wanted\",\n"
    "\"ended\", \"not supported\", \"no answer\" or \"error\".",
    ussdOperands,
    ussdCheck,
    startUssd,
    nullptr,
};
