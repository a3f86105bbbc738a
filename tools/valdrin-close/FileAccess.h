#pragma once

// What the user of the settings file needs to know of its access: whether it
// is there, whether this account can read it, and whether others can.

#include <string>

namespace tool {

struct FileAccess {
    bool exists = false;     // a file (not a folder) is there
    bool readable = false;   // this account can open it for reading
    std::string readError;   // why not, when it exists
    std::string otherReaders;  // who else than its owner may read it; empty: nobody
    std::string privateCommand;  // the command that keeps it to its owner
};

// `path` as settingsFileOf gives it.
FileAccess checkFileAccess(const std::string& path);

// `path` as settingsFileOf gives it, as this system names the file.
std::string systemPath(const std::string& path);

}  // namespace tool
