// Work run in a forked child that has given up a right the test process
// has, so that an open root would be let through is refused as for anyone
// else. The child sends back one text through a pipe and leaves with
// _exit(0): no test framework, no exit handlers run in it.
#pragma once

#include <functional>
#include <optional>
#include <string>

enum class FewerRights {
    // As root: uid and gid 65534 (nobody) and no supplementary groups, so
    // file modes apply and root's open files are out of sight. Anyone else
    // keeps who they are: they already lack both.
    Nobody,
    // As root: CAP_SYS_ADMIN out of the effective set, the right that opens
    // a tty another process holds with TIOCEXCL. Anyone else lacks it.
    NoExclusiveOverride,
    // As root: every folder Qt SerialPort may put its lock file in covered by
    // a read-only file system, in a mount namespace of the child's own.
    // Anyone else cannot do that, so the child reports nothing to test.
    NoWritableLockFolder,
};

struct ChildReport {
    std::string text;         // what work() returned
    bool exitedCleanly = false;
};

// std::nullopt when the child could not give the right up (the test then
// cannot see a refusal and should skip).
std::optional<ChildReport> RunWithFewerRights(FewerRights rights, const std::function<std::string()> &work);
