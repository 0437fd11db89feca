// The message history at size: 100,000 messages recorded (sent ones with
// their parts and reports, received ones), then the newest 20 listed, in the
// process (THistory::List) and as `vorsms history` run by a user (a fresh
// process: start, open, read, print). And what one recorded event costs a
// send: RecordSent on a file on the disk, synced as every event is.
//
// Usage: bench_history [--messages N] [--runs N] [--folder DIR]
// The big file is filled on DIR (default /dev/shm, where the per-event sync
// costs nothing, so filling takes seconds, not the hours 100,000 real syncs
// would); the per-event cost is measured beside this program, on the disk.
#include "history.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// 2026-01-01 plus i minutes, in +01:00.
std::string timeOf(int i)
{
    const int minutes = i % 60, hours = (i / 60) % 24, days = i / 1440;
    const int month = 1 + (days / 28) % 12, day = 1 + days % 28, year = 2026 + days / 336;
    char t[40];
    std::snprintf(t, sizeof t, "%04d-%02d-%02dT%02d:%02d:00+01:00", year, month, day, hours, minutes);
    return t;
}

TSentMessage sentMessage(int i)
{
    TSentMessage m;
    m.time = timeOf(i);
    m.port = "/dev/ttyUSB0";
    m.recipient = "4477009" + std::to_string(10000 + i % 500);
    m.text = "Message number " + std::to_string(i) + ": the meeting moved to 10, room 4, bring the slides.";
    m.encoding = "gsm";
    const int parts = 1 + i % 3;
    for (int p = 0; p < parts; ++p)
        m.parts.push_back({p + 1, (i * 3 + p) % 256, {TSubmitOutcome::TKind::Sent}});
    return m;
}

void fill(THistory &h, int messages)
{
    for (int i = 0; i < messages; ++i) {
        if (i % 4 == 3) {
            TReceivedMessage r;
            r.sender = "+4477009" + std::to_string(10000 + i % 500);
            r.centre = "+447785016005";
            r.centreTime = timeOf(i);
            r.text = "Reply number " + std::to_string(i);
            r.encoding = "gsm";
            h.RecordReceived(r);
            continue;
        }
        const TSentMessage m = sentMessage(i);
        h.RecordSent(m);
        for (const THistoryPart &p : m.parts) {
            TDeliveryReport d;
            d.recipient = "+" + m.recipient;
            d.reference = p.reference;
            d.centreTime = d.dischargeTime = timeOf(i + 1);
            d.status = i % 10 == 0 ? 0x41 : 0;
            d.statusText = d.status ? "remote procedure error" : "received by the recipient";
            d.delivered = d.status == 0;
            h.RecordReport(d);
        }
    }
}

// Wall time of `vorsms history --history path` with its output thrown away.
double runHistoryCommand(const std::string &path)
{
    std::fflush(stdout);  // the child must not print our buffer again
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!std::freopen("/dev/null", "w", stdout))
            _exit(127);
        execl(VORSMS_BINARY, VORSMS_BINARY, "history", "--history", path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "vorsms history failed\n");
        std::exit(1);
    }
    return msSince(start);
}

}  // namespace

int main(int argc, char **argv)
{
    int messages = 100000, runs = 21;
    std::string folder = "/dev/shm";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--messages")
            messages = std::atoi(argv[i + 1]);
        else if (name == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (name == "--folder")
            folder = argv[i + 1];
    }
    const std::string big = folder + "/bench-history-" + std::to_string(getpid()) + ".sqlite";
    const std::string onDisk = std::string(BENCH_FOLDER) + "/bench-history-disk.sqlite";
    try {
        const Clock::time_point filling = Clock::now();
        {
            THistory h(big);
            fill(h, messages);
        }
        const double fillMs = msSince(filling);

        // What a send pays before it writes to the phone: the file opened
        // and its pages checked.
        std::vector<double> checked;
        for (int r = 0; r < std::min(runs, 5); ++r) {
            const Clock::time_point start = Clock::now();
            THistory h(big);
            h.Check();
            checked.push_back(msSince(start));
        }

        std::vector<double> listed, command;
        std::size_t rows = 0;
        {
            THistory h(big);
            for (int r = 0; r < runs; ++r) {
                const Clock::time_point start = Clock::now();
                rows = h.List(THistoryFilter{}).size();
                listed.push_back(msSince(start));
            }
            THistoryFilter one;
            one.to = "447700910008";
            const Clock::time_point start = Clock::now();
            const std::size_t toOne = h.List(one).size();
            std::printf("history --to one number of 500: %zu rows, %.2f ms\n", toOne, msSince(start));
        }
        for (int r = 0; r < runs; ++r)
            command.push_back(runHistoryCommand(big));

        std::vector<double> recording;
        {
            std::remove(onDisk.c_str());
            THistory h(onDisk);
            for (int r = 0; r < 50; ++r) {
                const Clock::time_point start = Clock::now();
                h.RecordSent(sentMessage(r));
                recording.push_back(msSince(start));
            }
        }
        std::printf("recorded %d messages in %.1f s (%s)\n", messages, fillMs / 1000, folder.c_str());
        std::printf("THistory::List, newest %zu of %d: %.2f ms (median of %d)\n", rows, messages, median(listed), runs);
        std::printf("THistory opened and checked (quick_check), %d messages: %.1f ms (median of %d; goal < 500)\n",
                    messages, median(checked), std::min(runs, 5));
        std::printf("vorsms history, newest 20 of %d, whole process: %.1f ms (median of %d; goal < 50)\n", messages,
                    median(command), runs);
        std::printf("RecordSent of one 1-part message on the disk, synced: %.2f ms (median of 50)\n",
                    median(recording));
    } catch (const EHistory &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    for (const char *suffix : {"", "-wal", "-shm"}) {
        std::remove((big + suffix).c_str());
        std::remove((onDisk + suffix).c_str());
    }
    return 0;
}
