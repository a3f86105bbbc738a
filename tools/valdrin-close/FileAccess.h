#pragma once

// What the user of the settings file needs to know of its access: whether it
// is there, and whether others than its owner can read it. Whether this
// account can read it is the library's to say (SettingsInspection).

#include <string>

namespace tool {

struct FileAccess {
    bool exists = false;     // something is there under the name (a file, a folder, ...)
    std::string otherReaders;  // who else than its owner may read it; empty: nobody
    std::string privateCommand;  // the command that keeps it to its owner
};

// `path` as settingsFileOf gives it.
FileAccess checkFileAccess(const std::string& path);

// `path` as settingsFileOf gives it, as this system names the file.
std::string systemPath(const std::string& path);

}  // namespace tool
