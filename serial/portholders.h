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

// Processes other than this one with device open, seen through
// /proc/*/fd. Processes of other users are invisible unless we are root.
std::vector<THolder> FromOpenFiles(const std::string &device);

// Running processes whose command name is command.
std::vector<pid_t> Running(const std::string &command);

// "idVendor:idProduct" of the USB device behind device, from sysfs;
// empty for devices that are not on USB.
std::string UsbIds(const std::string &device);

// Appended to an open failure that says the device is busy: who holds it
// and, when ModemManager does or may, how to keep ModemManager off it.
std::string BusyText(const std::string &device);

} // namespace PortHolders
