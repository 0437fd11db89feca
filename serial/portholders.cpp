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
#include <signal.h>
#include <sys/stat.h>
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
        if (end != e->d_name && *end == '\0' && n >= 0)
            f(e->d_name, n);
    }
}

std::string realPath(const std::string &path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// Qt names the lock after the port's path below /dev/, and calls a bare
// name a device in /dev.
std::string lockName(const std::string &device)
{
    std::string name = device;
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
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

std::string ruleFor(const std::string &device)
{
    const std::string ids = UsbIds(device);
    const std::size_t colon = ids.find(':');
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

std::string describe(const std::vector<THolder> &holders)
{
    std::string text = holders.size() == 1 ? "process " : "processes ";
    for (std::size_t i = 0; i < holders.size(); ++i) {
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
    const std::string path = LockFilePath(device);
    // No lock file after Qt's refusal: it could not make one.
    return !path.empty() && ::access(path.c_str(), F_OK) == 0 ? EBUSY : ENOLCK;
}

std::string LockFilePath(const std::string &device)
{
    static const char *const dirs[] = {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                       "/tmp", "/var/tmp", "/var/lock/lockdev", "/run/lock"};
    std::vector<std::string> candidates(std::begin(dirs), std::end(dirs));
    candidates.push_back(tempDir());
    const std::string name = "/" + lockName(device);
    for (const std::string &dir : candidates) {
        const std::string path = dir + name;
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
    // Qt writes the PID on the first line; UUCP programs write it as ASCII
    // padded with spaces. Old binary PIDs are not read.
    const std::string line = firstLine(path);
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[i])))
        return {};
    const pid_t pid = pid_t(std::strtol(line.c_str() + i, nullptr, 10));
    if (!alive(pid))
        return {};
    return {THolder{pid, commandOf(pid)}};
}

std::vector<THolder> FromOpenFiles(const std::string &device)
{
    const std::string target = realPath(device);
    struct stat dev;
    const bool haveDev = ::stat(target.c_str(), &dev) == 0 && S_ISCHR(dev.st_mode);
    const pid_t self = ::getpid();
    std::vector<THolder> found;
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
    if (dir.rfind("/sys/", 0) != 0)
        return std::string();
    // The tty's interface sits below the USB device that carries the ids.
    while (dir.size() > 5) {
        const std::string vendor = firstLine(dir + "/idVendor");
        const std::string product = firstLine(dir + "/idProduct");
        if (!vendor.empty() && !product.empty())
            return vendor + ":" + product;
        dir.erase(dir.rfind('/'));
    }
    return std::string();
}

std::string BusyText(const std::string &device)
{
    std::vector<THolder> holders = FromLockFile(device);
    if (holders.empty())
        holders = FromOpenFiles(device);
    const auto isModemManager = [](const THolder &h) { return h.command == "ModemManager"; };
    if (!holders.empty()) {
        std::string text = ". It is held by " + describe(holders);
        if (std::any_of(holders.begin(), holders.end(), isModemManager))
            text += ". " + ruleFor(device);
        return text;
    }
    // ModemManager runs as root, so a user cannot see its open files, yet it
    // is the usual holder of a modem just plugged in.
    const std::vector<pid_t> mm = Running("ModemManager");
    if (mm.empty())
        return std::string();
    return ". The system does not show this user which process holds it, but ModemManager is running (process "
           + std::to_string(mm.front()) + "). " + ruleFor(device);
}

} // namespace PortHolders
