// Where the watch of a port listens for the work of other vorsms commands,
// and who may talk to it: $XDG_RUNTIME_DIR/vorsend/<name>.sock, the folder
// 0700 and the socket 0600, and only peers of the same user or root (their
// credentials as the kernel gives them, SO_PEERCRED).
#pragma once

#include <string>
#include <sys/types.h>

// The socket of the watch of device: its real path (symlinks resolved, so
// /dev/serial/by-id/... and /dev/ttyUSB0 are one port) without "/dev/", each
// further '/' as '_': /dev/ttyUSB0 -> ttyUSB0.sock, /dev/pts/3 -> pts_3.sock.
// Empty, with why, when there is none to be had (XDG_RUNTIME_DIR not set or
// not absolute, a path too long for a Unix socket).
std::string WatchSocketPath(const std::string &device, std::string *why);

// The socket's folder, made 0700 when missing. False, with why, when it is
// not a folder of this user's (a symlink, another owner) or cannot be made.
bool MakeWatchFolder(const std::string &socketPath, std::string *why);

// What is at a socket path: nothing, a socket file no watch listens on any
// more (a killed one left it), a watch, or something else.
enum class TSocketState { None, Stale, Live, Other };
TSocketState ProbeSocket(const std::string &path);

// The user of the process at the far end of a connected Unix socket; false
// when the kernel does not say.
bool PeerUid(int fd, uid_t *uid);
// A watch serves, and a client talks to, only its own user and root.
bool SameUserOrRoot(uid_t peer);

// A connection to the watch listening at path, -1 when none answers there or
// it is another user's (why says which; empty when there is simply none).
int ConnectToWatch(const std::string &path, std::string *why);
