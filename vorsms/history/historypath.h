// Where the history lives and how its file comes into being: private, as
// the texts in it are (folder 0700, file 0600, whatever the umask).
#pragma once

#include <string>

// $XDG_DATA_HOME/vorsend/history.sqlite; ~/.local/share/vorsend/... when the
// variable is unset or not an absolute path.
std::string DefaultHistoryPath();

// Creates the missing folders of path (0700) and the file (0600) when it is
// missing; an existing file is left as it is. Throws EHistory naming path.
void CreatePrivateFile(const std::string &path);
