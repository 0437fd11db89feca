/*
 * Derives the socket path for a port's watch under XDG_RUNTIME_DIR, prepares the socket's private
 * folder, and probes or connects to a watch listening there. WatchSocketPath and MakeWatchFolder
 * run before a watch listens. ProbeSocket tells apart an empty path, a leftover socket file, a
 * live watch and anything else. ConnectToWatch is the client side and accepts only a peer whose
 * SO_PEERCRED uid is this process's effective user or root. Every path goes through one address
 * builder, so the length limit is judged the same way when a path is made and when it is connected
 * to.
 */
#include "watchsocket.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string realPath(const std::string &device)
{
    char resolved[PATH_MAX];
    // realpath resolves symlinks, so two names for one device give one socket. When it fails (no
    // such device), an absolute name is kept as given and a relative one gets the working
    // directory in front, or stays as it is if that cannot be read.
    if (::realpath(device.c_str(), resolved))
        return resolved;
    if (!device.empty() && device[0] == '/')
        return device;
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + device : device;
}

std::string folderOf(const std::string &socketPath)
{
    // With no '/', rfind gives npos and substr keeps the whole string; paths from WatchSocketPath
    // always hold one.
    return socketPath.substr(0, socketPath.rfind('/'));
}

bool fillAddress(const std::string &path, sockaddr_un *address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // The terminating NUL needs a byte too: with a 108-byte sun_path, as on Linux, a 107-byte path
    // is the longest accepted.
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A connected stream socket to path; -1 with errno when none answers there.
int connectTo(const std::string &path)
{
    sockaddr_un address;
    if (!fillAddress(path, &address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        // close may change errno, so connect's error is saved and restored for callers such as
        // ProbeSocket, which read it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

std::string WatchSocketPath(const std::string &device, std::string *why)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset or relative value is refused rather than building a socket path relative to the
    // working directory.
    if (!runtime || runtime[0] != '/') {
        *why = "XDG_RUNTIME_DIR is not set to a folder";
        return std::string();
    }
    std::string name = realPath(device);
    // /dev/serial/by-id/usb-x resolves to /dev/ttyUSB0 and becomes ttyUSB0. A name outside /dev,
    // such as /tmp/pty, keeps its path and loses only the leading slashes, giving tmp_pty.
    if (name.rfind("/dev/", 0) == 0)
        name.erase(0, 5);
    while (!name.empty() && name[0] == '/')
        name.erase(0, 1);
    for (char &c : name)
        if (c == '/')
            c = '_';
    const std::string path = std::string(runtime) + "/vorsend/" + name + ".sock";
    sockaddr_un address;
    if (!fillAddress(path, &address)) {
        *why = "the socket path " + path + " is too long for a Unix socket (" +
               std::to_string(sizeof address.sun_path - 1) + " bytes at most)";
        return std::string();
    }
    return path;
}

bool MakeWatchFolder(const std::string &socketPath, std::string *why)
{
    const std::string folder = folderOf(socketPath);
    // EEXIST is accepted so that an existing folder is checked below instead; the mode given to
    // mkdir is still narrowed by the umask.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // lstat, not stat: a symlink in the folder's place is not a directory here, so it is refused.
    if (::lstat(folder.c_str(), &st) != 0) {
        *why = "cannot read " + folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        *why = folder + " is not a folder of this user's";
        return false;
    }
    // Ours, but left open by someone: nobody else is to reach the socket.
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        *why = "cannot make " + folder + " private: " + std::strerror(errno);
        return false;
    }
    return true;
}

TSocketState ProbeSocket(const std::string &path)
{
    struct stat st {};
    // Only ENOENT means nothing is there; any other error, such as EACCES, gives Other.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? TSocketState::None : TSocketState::Other;
    if (!S_ISSOCK(st.st_mode))
        return TSocketState::Other;
    const int fd = connectTo(path);
    if (fd >= 0) {
        ::close(fd);
        return TSocketState::Live;
    }
    // A socket file that refuses connections has no listener left, so it counts as Stale; any
    // other connect error gives Other.
    return errno == ECONNREFUSED ? TSocketState::Stale : TSocketState::Other;
}

bool PeerUid(int fd, uid_t *uid)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    // A size other than the full structure means the kernel did not fill it, and the uid is not
    // read.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return false;
    *uid = credentials.uid;
    return true;
}

bool SameUserOrRoot(uid_t peer)
{
    return peer == ::geteuid() || peer == 0;
}

int ConnectToWatch(const std::string &path, std::string *why)
{
    // Cleared first, so an empty why after -1 means nobody answered, while a refused peer fills
    // it.
    why->clear();
    const int fd = connectTo(path);
    if (fd < 0)
        return -1;
    uid_t peer = 0;
    if (!PeerUid(fd, &peer) || !SameUserOrRoot(peer)) {
        *why = "the socket " + path + " belongs to another user's process";
        ::close(fd);
        return -1;
    }
    return fd;
}
