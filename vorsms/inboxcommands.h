// vorsms list, delete and watch: the phone's message memory in PDU mode.
#pragma once

#include <memory>
#include <string>
#include <vector>

class THistory;
class TMemoryTurns;
class TPhoneSession;

struct TInboxOptions {
    std::string port;
    int waitSeconds = -1;  // per command; -1: 10 s
    bool unreadOnly = false;  // list
    std::string memory;       // list: SM, ME, MT or SR; empty: the one the phone reads now
    bool json = false;        // list, watch
    bool quiet = false;       // watch: no "watching" line on standard error
    std::vector<int> indexes;  // delete
    THistory *history = nullptr;  // list, watch: where what is read is recorded; none when null
    // list, delete, watch: whose turn it is with the phone's selected memory,
    // where others share the phone; none: nobody else. Shared, a list with a
    // memory selects the one read before again afterwards, so the watch
    // reads its new messages where they are.
    TMemoryTurns *memoryTurns = nullptr;
};

// vorsms list over a phone session; the work ends through phone.End with
// the exit status of RunList.
class TListRun {
public:
    TListRun(const TInboxOptions &options, TPhoneSession &phone);
    ~TListRun();
    TListRun(const TListRun &) = delete;
    TListRun &operator=(const TListRun &) = delete;
    void Start();

private:
    class TImpl;
    std::unique_ptr<TImpl> impl_;
};

// vorsms delete over a phone session; the work ends through phone.End with
// the exit status of RunDelete.
void StartDelete(const TInboxOptions &options, TPhoneSession &phone);

// Exit status: 0 done, 1 the phone refused or did not answer, 2 no link.
int RunList(const TInboxOptions &options);
int RunDelete(const TInboxOptions &options);
// Until SIGINT or SIGTERM (status 0) or the link fails (1).
int RunWatch(const TInboxOptions &options);
