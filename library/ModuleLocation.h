#pragma once

#include <string>

namespace valdrin {

// Where the library's own file lies, in the platform's path form (see
// platform/Platform.h). The fields are empty unless the module path is
// absolute: "X:\..." or "\\server\share\..." on Windows, "/..." on POSIX.
struct ModuleLocation {
    std::string fileName;   // after the last separator
    std::string directory;  // up to and including the last separator
    std::string drive;      // the drive letter and its colon, or the share ("\\server\share"); POSIX: empty
};

// The record built from a module path by the rules above.
ModuleLocation makeModuleLocation(const std::string& modulePath);

// Attach: builds the process-wide record from `module` (see
// platform::moduleFileName), unless there is one. When the module's path
// cannot be known, or is not absolute, there is no record.
void recordModuleLocation(const void* module);

// The process-wide record, or null when there is none: before attach,
// after detach, or when attach could not make one. Calls never make one,
// so that a call without a record can only fail, never find another
// folder's file.
const ModuleLocation* getModuleLocation();

// Detach: frees the record.
void releaseModuleLocation();

// `path` resolved against `location` by plain concatenation, unnormalised:
// "." first: directory + path; a separator first: drive + path; "X:\..."
// as is; anything else: directory + path.
std::string resolvePath(const std::string& path, const ModuleLocation& location);

// The settings file of the library at `location`.
std::string settingsPath(const ModuleLocation& location);

}  // namespace valdrin
