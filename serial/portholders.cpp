/*
 * Finds the processes holding a serial device, through lock files, /proc and sysfs, and builds the
 * text a busy-port error gets. Lock files are named the way Qt SerialPort names them and looked
 * for in a fixed list of lock folders plus the temporary folder. A lock counts only while the PID
 * on its first line is alive. Open descriptors match by link target or by device number, and a
 * pseudo-terminal's master holders are left out. BusyText tries the lock file, then open files,
 * then a running ModemManager.
 */
#include "portholders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace PortHolders {

namespace {

std::string firstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string commandOf(pid_t pid)
{
    return firstLine("/proc/" + std::to_string(pid) + "/comm");
}

bool alive(pid_t pid)
{
    // Signal 0 sends nothing. EPERM means the process exists but belongs to another user, so it
    // still counts. A PID of 0 or less, such as lockOwner's "none", is never alive.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

bool readable(const std::string &path)
{
    return ::access(path.c_str(), R_OK) == 0;
}

// Numeric entries of a /proc directory.
template <class F>
void forEachNumeric(const std::string &dir, F f)
{
    std::unique_ptr<DIR, int (*)(DIR *)> d(::opendir(dir.c_str()), ::closedir);
    if (!d)
        return;
    while (const dirent *e = ::readdir(d.get())) {
        char *end = nullptr;
        const long n = std::strtol(e->d_name, &end, 10);
        // Only names made wholly of digits pass: for "self" strtol stops at once, and "12ab"
        // leaves end short of the terminator.
        if (end != e->d_name && *end == '\0' && n >= 0)
            f(e->d_name, n);
    }
}

std::string realPath(const std::string &path)
{
    char buf[PATH_MAX];
    // A path that cannot be resolved, missing or a dangling link, is kept as given.
    return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// Qt names the lock after the port's path below /dev/, and calls a bare
// name a device in /dev.
std::string lockName(const std::string &device)
{
    std::string name = device;
    // Example: "ttyUSB0" becomes "/dev/ttyUSB0", then "ttyUSB0", giving "LCK..ttyUSB0".
    // "/dev/serial/by-id/x" gives "LCK..serial_by-id_x". A path outside /dev keeps its slashes as
    // '_', so "/home/a" gives "LCK.._home_a".
    if (name.rfind('/', 0) != 0 && name.rfind("./", 0) != 0 && name.rfind("../", 0) != 0)
        name = "/dev/" + name;
    if (name.rfind("/dev/", 0) == 0)
        name.erase(0, 5);
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

std::string tempDir()
{
    const char *t = std::getenv("TMPDIR");
    std::string dir = (t && *t) ? t : "/tmp";
    // An unset or empty TMPDIR means "/tmp". Trailing slashes go so "/tmp/" matches the "/tmp"
    // already listed; "/" alone is kept.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// The folders lock files are found in, Qt SerialPort's order first.
std::vector<std::string> lockDirs()
{
    static const char *const dirs[] = {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                       "/tmp", "/var/tmp", "/var/lock/lockdev", "/run/lock"};
    std::vector<std::string> candidates(std::begin(dirs), std::end(dirs));
    const std::string temp = tempDir();
    if (std::find(candidates.begin(), candidates.end(), temp) == candidates.end())
        candidates.push_back(temp);
    return candidates;
}

// The PID a lock file names: Qt writes it on the first line, UUCP programs
// as ASCII padded with spaces (old binary PIDs are not read); 0 for none.
pid_t lockOwner(const std::string &path)
{
    const std::string line = firstLine(path);
    const std::size_t i = line.find_first_not_of(' ');
    // Leading spaces are skipped. An empty line, one of spaces only, or one starting with anything
    // but a digit gives 0. strtol stops at the first non-digit, so text after the number is
    // ignored.
    if (i == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[i])))
        return 0;
    return pid_t(std::strtol(line.c_str() + i, nullptr, 10));
}

std::string ruleFor(const std::string &device)
{
    const std::string ids = UsbIds(device);
    const std::size_t colon = ids.find(':');
    // Without ids, as for a device not on USB, the rule is written with placeholders and a pointer
    // to lsusb.
    const bool known = colon != std::string::npos;
    const std::string vendor = known ? ids.substr(0, colon) : "<vendor>";
    const std::string product = known ? ids.substr(colon + 1) : "<product>";
    std::string text = "ModemManager probes modems; keep it off this device with a udev rule, a line "
                       "ATTRS{idVendor}==\"" + vendor + "\", ATTRS{idProduct}==\"" + product
                       + "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\" in /etc/udev/rules.d/70-vorsend-modem.rules";
    if (!known)
        text += " (the device's ids as lsusb shows them)";
    text += ", then run sudo udevadm control --reload and plug the device in again";
    return text;
}

// The index of the pseudo-terminal whose slave device is (UNIX 98 ptys,
// majors 136 to 143), -1 for any other device.
int ptyIndex(const std::string &device)
{
    struct stat st;
    if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return -1;
    const unsigned maj = major(st.st_rdev);
    // Example: major 137, minor 5 gives (137 - 136) * 256 + 5 = 261. A path that cannot be
    // stat'ed, or is not a character device, gives -1.
    return maj >= 136 && maj <= 143 ? int((maj - 136) * 256 + minor(st.st_rdev)) : -1;
}

// Whether process pid has the master of pseudo-terminal index open: its
// fdinfo names the index (Linux 4.9 and later).
bool holdsMaster(pid_t pid, int index)
{
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    const std::string infoDir = "/proc/" + std::to_string(pid) + "/fdinfo/";
    bool holds = false;
    forEachNumeric(fdDir, [&](const char *fd, long) {
        if (holds)
            return;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink((fdDir + "/" + fd).c_str(), buf, sizeof buf - 1);
        const std::string to(buf, n > 0 ? std::size_t(n) : 0);
        // Only descriptors whose link ends in "ptmx" are masters. Their fdinfo may have a
        // "tty-index:" line, and any line naming this index counts. A failed readlink leaves an
        // empty target, dropped here.
        if (to.size() < 4 || to.compare(to.size() - 4, 4, "ptmx") != 0)
            return;
        std::ifstream info(infoDir + fd);
        std::string line;
        while (std::getline(info, line))
            if (line.rfind("tty-index:", 0) == 0 && std::strtol(line.c_str() + 10, nullptr, 10) == index)
                holds = true;
    });
    return holds;
}

void addOnce(std::vector<THolder> &to, const THolder &holder)
{
    for (const THolder &h : to)
        if (h.pid == holder.pid)
            return;
    to.push_back(holder);
}

std::string describe(const std::vector<THolder> &holders)
{
    std::string text = holders.size() == 1 ? "process " : "processes ";
    for (std::size_t i = 0; i < holders.size(); ++i) {
        // Example: PIDs 1, 2, 3 give "processes 1, 2 and 3"; a single holder gives "process 1".
        if (i > 0)
            text += i + 1 == holders.size() ? " and " : ", ";
        text += std::to_string(holders[i].pid);
        if (holders[i].pid == ::getpid())
            text += " (this program)";
        else if (!holders[i].command.empty())
            text += " (" + holders[i].command + ")";
    }
    return text;
}

} // namespace

int LockRefusal(const std::string &device)
{
    // Example: an existing /var/lock/LCK..ttyUSB0 gives EBUSY, while no usable folder (empty path)
    // gives ENOLCK.
    const std::string path = LockFilePath(device);
    // No lock file after Qt's refusal: it could not make one.
    return !path.empty() && ::access(path.c_str(), F_OK) == 0 ? EBUSY : ENOLCK;
}

std::string LockFilePath(const std::string &device)
{
    const std::string name = "/" + lockName(device);
    for (const std::string &dir : lockDirs()) {
        const std::string path = dir + name;
        // A folder is taken only if it is readable and either already holds this lock or is
        // writable, so an existing lock in a read-only folder is still found. The first folder in
        // lockDirs order wins.
        if (readable(dir) && (::access(path.c_str(), F_OK) == 0 || ::access(dir.c_str(), W_OK) == 0))
            return path;
    }
    return std::string();
}

std::vector<THolder> FromLockFile(const std::string &device)
{
    const std::string path = LockFilePath(device);
    if (path.empty())
        return {};
    const pid_t pid = lockOwner(path);
    // An unreadable or non-numeric lock gives PID 0, which fails alive, so it yields no holder.
    if (!alive(pid))
        return {};
    return {THolder{pid, commandOf(pid)}};
}

std::vector<std::string> LockFilePaths(const std::string &device)
{
    std::vector<std::string> names{lockName(device)};
    const std::string node = realPath(device);
    // The resolved node adds a second name only when its lock name differs, as when "/dev/modem"
    // links to "/dev/ttyUSB0" and adds "LCK..ttyUSB0".
    if (lockName(node) != names.front())
        names.push_back(lockName(node));
    std::vector<std::string> paths;
    for (const std::string &dir : lockDirs())
        for (const std::string &name : names) {
            const std::string path = dir + "/" + name;
            // Paths are listed whether or not the folder exists, in lockDirs order, each once.
            if (std::find(paths.begin(), paths.end(), path) == paths.end())
                paths.push_back(path);
        }
    return paths;
}

std::vector<THolder> FromLockFiles(const std::string &device, const std::string &skip)
{
    std::vector<THolder> found;
    for (const std::string &path : LockFilePaths(device)) {
        if (path == skip || ::access(path.c_str(), F_OK) != 0)
            continue;
        const pid_t pid = lockOwner(path);
        // A lock naming this process is not reported. A PID named by several lock files is kept
        // once.
        if (pid != ::getpid() && alive(pid))
            addOnce(found, THolder{pid, commandOf(pid)});
    }
    return found;
}

std::vector<THolder> ExclusiveHolders(const std::string &device, bool *kernelRefuses)
{
    if (kernelRefuses)
        *kernelRefuses = false;
    std::vector<THolder> others = FromOpenFiles(device);
    // The far end of a pseudo-terminal (a simulated phone, a test) holds its
    // slave open beside the master: the line itself, which keeps the mode a
    // killed program left, and no other program using it.
    const int pty = ptyIndex(device);
    // Holders with this pty's master open are dropped. For any other device ptyIndex gives -1 and
    // the list stays whole.
    if (pty >= 0)
        others.erase(std::remove_if(others.begin(), others.end(),
                                    [pty](const THolder &h) { return holdsMaster(h.pid, pty); }),
                     others.end());
    if (others.empty())
        return {};
    // O_NOCTTY keeps the device from becoming this process's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting on the modem lines.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Any failure but EBUSY, such as permissions or a missing node, says nothing about
        // exclusive mode, so no holders are reported.
        if (errno != EBUSY)
            return {};
        if (kernelRefuses)
            *kernelRefuses = true;
        return others;
    }
    int exclusive = 0;
    // If TIOCGEXCL fails, the mode is unknown and no holders come back.
    const bool known = ::ioctl(fd, TIOCGEXCL, &exclusive) == 0;
    ::close(fd);
    return known && exclusive ? others : std::vector<THolder>{};
}

std::vector<THolder> HeldPastTheSystem(const std::string &device)
{
    // Qt refuses the port itself while its own lock names a live process.
    const std::string qtLock = LockFilePath(device);
    // A live other process named in Qt's lock makes Qt refuse the open itself, so nothing is
    // returned. A lock naming this process or a dead one does not stop the search.
    if (!qtLock.empty() && ::access(qtLock.c_str(), F_OK) == 0) {
        const pid_t pid = lockOwner(qtLock);
        if (pid != ::getpid() && alive(pid))
            return {};
    }
    bool kernelRefuses = false;
    std::vector<THolder> holders = ExclusiveHolders(device, &kernelRefuses);
    // The kernel's EBUSY refusal already stops the open, so nobody is reported.
    if (kernelRefuses)
        return {};
    // Qt's lock was handled above and is skipped. Holders from other lock files join the exclusive
    // holders once each, and all are then sorted by PID.
    for (const THolder &h : FromLockFiles(device, qtLock))
        addOnce(holders, h);
    std::sort(holders.begin(), holders.end(), [](const THolder &a, const THolder &b) { return a.pid < b.pid; });
    return holders;
}

std::vector<THolder> FromOpenFiles(const std::string &device)
{
    const std::string target = realPath(device);
    struct stat dev;
    // Without a character-device number, because stat failed or the node is something else, only
    // link text is compared below.
    const bool haveDev = ::stat(target.c_str(), &dev) == 0 && S_ISCHR(dev.st_mode);
    const pid_t self = ::getpid();
    std::vector<THolder> found;
    // Each other process's fd folder is scanned until one descriptor matches, against both the
    // resolved path and the name as given. Folders this user cannot read yield nothing, so those
    // processes go unseen.
    forEachNumeric("/proc", [&](const char *name, long pid) {
        if (pid == self)
            return;
        const std::string fdDir = std::string("/proc/") + name + "/fd";
        bool holds = false;
        forEachNumeric(fdDir, [&](const char *fd, long) {
            if (holds)
                return;
            const std::string link = fdDir + "/" + fd;
            char buf[PATH_MAX];
            const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
            if (n <= 0)
                return;
            const std::string to(buf, std::size_t(n));
            if (to == target || to == device) {
                holds = true;
                return;
            }
            // Another name for the same device node, e.g. a device in a
            // container's own /dev.
            struct stat st;
            // stat through the fd link reaches the opened file, so its st_rdev can be compared
            // with the device's.
            if (haveDev && to.rfind("/dev/", 0) == 0 && ::stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode)
                && st.st_rdev == dev.st_rdev)
                holds = true;
        });
        if (holds)
            found.push_back(THolder{pid_t(pid), commandOf(pid_t(pid))});
    });
    std::sort(found.begin(), found.end(), [](const THolder &a, const THolder &b) { return a.pid < b.pid; });
    return found;
}

std::vector<pid_t> Running(const std::string &command)
{
    std::vector<pid_t> found;
    forEachNumeric("/proc", [&](const char *, long pid) {
        // A process that is gone before its comm is read gives an empty name and does not match.
        if (commandOf(pid_t(pid)) == command)
            found.push_back(pid_t(pid));
    });
    std::sort(found.begin(), found.end());
    return found;
}

std::string UsbIds(const std::string &device)
{
    const std::string node = realPath(device);
    const std::size_t slash = node.rfind('/');
    const std::string name = slash == std::string::npos ? node : node.substr(slash + 1);
    std::string dir = realPath("/sys/class/tty/" + name + "/device");
    // A tty with no device link, or one resolving outside /sys, has no ids.
    if (dir.rfind("/sys/", 0) != 0)
        return std::string();
    // The tty's interface sits below the USB device that carries the ids.
    while (dir.size() > 5) {
        const std::string vendor = firstLine(dir + "/idVendor");
        const std::string product = firstLine(dir + "/idProduct");
        if (!vendor.empty() && !product.empty())
            return vendor + ":" + product;
        // Each step drops the last path component, walking up from the interface. The loop ends
        // once "/sys" or less is left, as "/sys/devices" becomes "/sys".
        dir.erase(dir.rfind('/'));
    }
    return std::string();
}

std::string HoldersText(const std::vector<THolder> &holders)
{
    return describe(holders);
}

std::string HeldText(const std::string &device, const std::vector<THolder> &holders)
{
    if (holders.empty())
        return std::string();
    const auto isModemManager = [](const THolder &h) { return h.command == "ModemManager"; };
    std::string text = ". It is held by " + describe(holders);
    if (std::any_of(holders.begin(), holders.end(), isModemManager))
        text += ". " + ruleFor(device);
    return text;
}

std::string BusyText(const std::string &device)
{
    std::vector<THolder> holders = FromLockFile(device);
    // The lock file's owner comes first; open files are scanned only without one.
    if (holders.empty())
        holders = FromOpenFiles(device);
    if (!holders.empty())
        return HeldText(device, holders);
    // ModemManager runs as root, so a user cannot see its open files, yet it
    // is the usual holder of a modem just plugged in.
    const std::vector<pid_t> mm = Running("ModemManager");
    if (mm.empty())
        return std::string();
    return ". The system does not show this user which process holds it, but ModemManager is running (process "
           + std::to_string(mm.front()) + "). " + ruleFor(device);
}

} // namespace PortHolders
