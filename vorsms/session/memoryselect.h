// Selecting the memory to read from and delete in (AT+CPMS, TS 27.005
// 3.2.2). The one-memory form first, as always; where the phone refuses it
// (a Huawei E3372 takes only the three-memory form), AT+CPMS=? and AT+CPMS?
// are asked once and the longer form, the other positions kept as they
// are, is written instead, and from then on at once.
#pragma once

#include "memoryanswers.h"
#include "phonesession.h"

#include <functional>
#include <string>
#include <vector>

struct TMemorySelected {
    bool ok = false;
    std::string command;  // the last select written
    // Not ok: why, in words (each form's refusal, or why no longer one).
    std::string problem;
    int status = 1;  // the exit status a work that ends for it has: 2 where the SIM wants its PIN
    // Ok: the information lines of the select's answer ("+CPMS: 3,30,3,30,3,30",
    // the memory just selected first), for a work that wants its counts.
    std::vector<std::string> information;
};

class TMemorySelector {
public:
    explicit TMemorySelector(TPhoneSession &phone) : phone_(phone) {}

    using TDone = std::function<void(const TMemorySelected &selected)>;
    // Asked: a memory the user named, refused when the phone's list does
    // not offer it. Named: one the phone itself named (in a +CDSI, or as
    // selected in AT+CPMS?), taken to exist whatever its list says.
    enum class TOrigin { Asked, Named };
    // tidy: the select puts back what the work changed, asked also after
    // an interruption (AskToTidy). done does not run once the phone
    // session ended the work (a link lost, no answer in time).
    void Select(const std::string &memory, TOrigin origin, bool tidy, TDone done);

private:
    void ask(bool tidy, const std::string &command, TPhoneSession::TAnswered answered);
    void longer(const std::string &memory, TOrigin origin, bool tidy, const std::string &shorterProblem,
                TDone done);

    TPhoneSession &phone_;
    bool longerTaken_ = false;  // the phone took the longer form: written at once
    bool listsRead_ = false;
    TMemoryLists offered_;
    std::vector<TMemoryUse> selected_;
};
