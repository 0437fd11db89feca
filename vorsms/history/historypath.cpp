/*
 * Finds the default place of the history file and creates that file privately. CreatePrivateFile
 * makes each missing folder with mode 0700, then the file with mode 0600 under O_EXCL, so a file
 * that already exists is left untouched.
 */
#include "historypath.h"

#include "history.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string homeFolder()
{
    const char *home = std::getenv("HOME");
    // An empty HOME counts as unset; the passwd entry comes next, then "/".
    if (home && *home)
        return home;
    if (const passwd *user = getpwuid(getuid()))
        return user->pw_dir;
    return "/";
}

std::string systemError(int error)
{
    return std::strerror(error);
}

}  // namespace

std::string DefaultHistoryPath()
{
    const char *data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, in favour of ~/.local/share.
    const std::string base = data && data[0] == '/' ? std::string(data) : homeFolder() + "/.local/share";
    return base + "/vorsend/history.sqlite";
}

void CreatePrivateFile(const std::string &path)
{
    // Each missing folder on the way, as mkdir -p with mode 0700.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) == 0) {
            chmod(folder.c_str(), 0700);  // the umask may have taken bits off
            continue;
        }
        // A folder that already exists keeps its own mode.
        if (errno == EEXIST)
            continue;
        throw EHistory(path + ": cannot create the folder " + folder + ": " + systemError(errno));
    }
    // With O_EXCL, an existing file gives EEXIST, which counts as success below.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        fchmod(fd, 0600);
        close(fd);
        return;
    }
    if (errno != EEXIST)
        throw EHistory(path + ": cannot create the file: " + systemError(errno));
}
