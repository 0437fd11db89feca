/*
 * Selects a message memory, trying the one-memory AT+CPMS form first. When the phone refuses it
 * with a final result, the selector falls back to the three-memory form built by
 * MemorySelectCommand from the phone's AT+CPMS=? lists and its current AT+CPMS? selection. Those
 * two answers are read once per selector and kept in offered_ and selected_. Once the longer form
 * succeeds, longerTaken_ sends every later Select straight to it. Each answered attempt reports
 * through done with the command last written, any problem text and, on success, the answer's
 * information lines.
 */
#include "memoryselect.h"

#include "answerfields.h"

namespace {

// A final other than OK: the phone refused the line (a timeout or a lost
// link is no refusal of its form).
bool refused(const TCommandAnswer &answer)
{
    return answer.end == TCommandAnswer::TEnd::Final && !answer.Ok();
}

}  // namespace

void TMemorySelector::ask(bool tidy, const std::string &command, TPhoneSession::TAnswered answered)
{
    // tidy commands go through AskToTidy so that they are still written after a first
    // interruption.
    if (tidy)
        phone_.AskToTidy(command, std::move(answered));
    else
        phone_.AskAnyAnswer(command, std::move(answered));
}

void TMemorySelector::Select(const std::string &memory, TOrigin origin, bool tidy, TDone done)
{
    if (longerTaken_) {
        // An empty shorterProblem means there is no one-memory refusal to put in front of the
        // longer form's.
        longer(memory, origin, tidy, std::string(), std::move(done));
        return;
    }
    const std::string command = "AT+CPMS=\"" + memory + "\"";
    ask(tidy, command, [=](const TCommandAnswer &answer) {
        if (answer.Ok()) {
            done({true, command, {}, 1, answer.information});
            return;
        }
        // A PIN refusal ends with status 2 and the pin hint; trying the longer form would meet the
        // same SIM.
        if (answer.end == TCommandAnswer::TEnd::Final && WantsPin(answer.final)) {
            done({false, command, PinWantedText(phone_.PortName()), 2});
            return;
        }
        const std::string problem = AnswerProblem(command, answer, phone_.WaitSeconds());
        // Only a final result other than OK is worth retrying in the longer form; a timeout or a
        // lost link ends here with its problem.
        if (!refused(answer)) {
            done({false, command, problem});
            return;
        }
        longer(memory, origin, tidy, problem, done);
    });
}

void TMemorySelector::longer(const std::string &memory, TOrigin origin, bool tidy,
                             const std::string &shorterProblem, TDone done)
{
    const auto write = [=] {
        // This is a copy, so a memory the phone named is added only for this write and offered_
        // keeps the phone's own list.
        TMemoryLists offered = offered_;
        // A memory the phone named is one it has, listed or not (a Huawei
        // lists no SR).
        std::vector<std::string> &reading = offered.positions[0];
        if (origin == TOrigin::Named && offered.readable && !offered.Offers(0, memory))
            reading.push_back(AnswerUpper(memory));
        const TMemorySelect s = MemorySelectCommand(memory, offered, selected_, true);
        // The one-memory refusal is kept in front of the longer form's, for example "refusal A;
        // refusal B".
        const std::string before = shorterProblem.empty() ? std::string() : shorterProblem + "; ";
        if (s.line.empty()) {
            done({false, "AT+CPMS=\"" + memory + "\"", before + s.refused});
            return;
        }
        ask(tidy, s.line, [=](const TCommandAnswer &answer) {
            if (answer.Ok()) {
                // From here on, every Select writes the longer form without trying the short one.
                longerTaken_ = true;
                done({true, s.line, {}, 1, answer.information});
                return;
            }
            done({false, s.line, before + AnswerProblem(s.line, answer, phone_.WaitSeconds())});
        });
    };
    if (listsRead_) {
        write();
        return;
    }
    // Which memories each position offers, and which are selected now:
    // the longer form keeps the others as they are.
    ask(tidy, "AT+CPMS=?", [=](const TCommandAnswer &lists) {
        // The last readable line is kept, and a refused answer leaves offered_ as it was.
        for (const std::string &line : lists.information)
            if (lists.Ok() && ReadMemoryLists(line).readable)
                offered_ = ReadMemoryLists(line);
        ask(tidy, "AT+CPMS?", [=](const TCommandAnswer &use) {
            for (const std::string &line : use.information)
                if (use.Ok() && !ReadMemoryUse(line).empty())
                    selected_ = ReadMemoryUse(line);
            // This flag is set even when neither answer was readable, so the lists are never asked
            // for again; write then works with whatever offered_ and selected_ hold.
            listsRead_ = true;
            write();
        });
    });
}
