// Who holds a serial device another program has open or locked, as far as the
// system lets this user see, and the text that tells the user. Linux only:
// reads the UUCP-style lock files Qt SerialPort takes, /proc and sysfs.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace PortHolders {

struct THolder {
    pid_t pid = 0;
    std::string command;  // /proc/PID/comm; empty when unreadable
};

// The lock file Qt SerialPort takes before opening device, found the way Qt
// picks it: "LCK.." and the name below /dev/, '/' as '_', in the first lock
// directory that is readable and either holds the file or is writable.
std::string LockFilePath(const std::string &device);

// Why Qt's lock for device failed, as an errno: EBUSY when the lock file is
// there (another program holds the port), ENOLCK when there is none and no
// lock folder can take one.
int LockRefusal(const std::string &device);

// The live process named in device's lock file; none when there is no lock
// file, it names no PID or that process is gone.
std::vector<THolder> FromLockFile(const std::string &device);

// Every lock file that may stand for device: "LCK.." and each of its names
// (as given, and the device node a symbolic link leads to) in every lock
// folder there is, Qt's own (LockFilePath) among them.
std::vector<std::string> LockFilePaths(const std::string &device);

// The live processes other than this one that a lock file of device names,
// each once, leaving out the lock file skip ("" for none).
std::vector<THolder> FromLockFiles(const std::string &device, const std::string &skip = std::string());

// Processes other than this one with device open, seen through
// /proc/*/fd. Processes of other users are invisible unless we are root.
std::vector<THolder> FromOpenFiles(const std::string &device);

// The processes other than this one that hold device open in exclusive mode
// (TIOCEXCL, as ModemManager and Qt SerialPort open a port): the kernel
// refuses anyone else's open but root's. To see the mode the device is
// opened here for a moment, and only when another process has it open
// already (so this close is never the last, and drops no modem line).
// *kernelRefuses: this process could not open it at all (EBUSY).
std::vector<THolder> ExclusiveHolders(const std::string &device, bool *kernelRefuses = nullptr);

// Who holds device where the system would let this process open it all the
// same: an exclusive open past which root is let through, a lock file under
// another name of the device or in another lock folder than Qt's (which Qt
// SerialPort does not read). Empty when nobody does, and when the system or
// Qt refuses the open anyway (Qt's own lock names a live process, or the
// kernel refuses an exclusive open): that refusal says who holds it.
std::vector<THolder> HeldPastTheSystem(const std::string &device);

// ". It is held by process 123 (minicom)", and the udev rule when one of them
// is ModemManager; empty for no holders.
std::string HeldText(const std::string &device, const std::vector<THolder> &holders);

// "process 123 (minicom)", "processes 123 (minicom) and 456 (ModemManager)".
std::string HoldersText(const std::vector<THolder> &holders);

// Running processes whose command name is command.
std::vector<pid_t> Running(const std::string &command);

// "idVendor:idProduct" of the USB device behind device, from sysfs;
// empty for devices that are not on USB.
std::string UsbIds(const std::string &device);

// Appended to an open failure that says the device is busy: who holds it
// and, when ModemManager does or may, how to keep ModemManager off it.
std::string BusyText(const std::string &device);

} // namespace PortHolders
