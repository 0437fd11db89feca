/*
 * Runs a function in a forked child after the child has dropped a right, and carries the
 * function's text back through a pipe. giveUp chooses how to drop the right from the FewerRights
 * value. The child writes one status byte, '1' or '0', followed by the text only when giving up
 * succeeded. RunWithFewerRights in the parent reads the pipe to end of file, reaps the child, and
 * turns the result into a report or std::nullopt.
 */
#include "fewerrights.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <cstdlib>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool dropExclusiveOverride()
{
    // Version 3 uses two 32-bit data structs, so capabilities above 31 sit in data[1]; pid 0 means
    // the calling process.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Clears the bit only in the effective set; the permitted and inheritable sets are written
    // back unchanged.
    data[CAP_SYS_ADMIN / 32].effective &= ~(1u << (CAP_SYS_ADMIN % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

bool coverLockFolders()
{
    // Making every mount below / private keeps the tmpfs mounts that follow from propagating out
    // of the new namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    for (const char *dir : {"/run/lock", "/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp",
                            "/var/tmp", "/var/lock/lockdev"}) {
        struct stat st;
        // Folders that do not exist are skipped, but a failed mount over an existing one ends the
        // attempt.
        if (::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && ::mount("tmpfs", dir, "tmpfs", MS_RDONLY, nullptr) != 0)
            return false;
    }
    return ::setenv("TMPDIR", "/tmp", 1) == 0;
}

bool giveUp(FewerRights rights)
{
    // This check comes before the root check, because a non-root process cannot cover the folders
    // and has to report failure rather than success.
    if (rights == FewerRights::NoWritableLockFolder)
        return ::geteuid() == 0 && coverLockFolders();
    // Without root, the other two rights are already absent, so there is nothing to drop.
    if (::geteuid() != 0)
        return true;
    switch (rights) {
    case FewerRights::Nobody:
        // Groups go first and the uid last, since once the uid leaves root, setgroups and
        // setresgid would be refused.
        return ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0
               && ::setresuid(65534, 65534, 65534) == 0;
    case FewerRights::NoExclusiveOverride:
        return dropExclusiveOverride();
    case FewerRights::NoWritableLockFolder:
        break;
    }
    return false;
}

}  // namespace

std::optional<ChildReport> RunWithFewerRights(FewerRights rights, const std::function<std::string()> &work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return ChildReport{"no pipe", false};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return ChildReport{"no fork", false};
    }
    if (child == 0) {
        ::close(fds[0]);
        // First byte: whether the rights were given up; then the report.
        const bool gaveUp = giveUp(rights);
        // work runs only after the right has been given up; a failure sends just "0".
        const std::string out = (gaveUp ? "1" : "0") + (gaveUp ? work() : std::string());
        (void)!::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string got;
    char buf[1024];
    ssize_t n;
    // Reads until end of file, which comes once the child exits and its write end closes. The
    // parent closed its own copy of that end above so that this can happen.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        got.append(buf, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // An empty result means the child wrote nothing, for example because it died before writing; a
    // '0' means the right could not be dropped.
    if (got.empty() || got[0] != '1') {
        if (got.empty())
            return ChildReport{"the child reported nothing", false};
        return std::nullopt;
    }
    // exitedCleanly is false when the child ended by a signal or a nonzero status, even after it
    // wrote its report.
    return ChildReport{got.substr(1), WIFEXITED(status) && WEXITSTATUS(status) == 0};
}
