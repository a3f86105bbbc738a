#pragma once

#include <string>

namespace valdrin {

// Where the library's own file lies, in drive-letter and backslash form.
// All three fields stay empty unless the module path starts "X:\".
struct ModuleLocation {
    std::string fileName;   // after the last backslash
    std::string directory;  // up to and including the last backslash
    std::string drive;      // the drive letter and its colon
};

// The record built from a module path by the rules above.
ModuleLocation makeModuleLocation(const std::string& modulePath);

// The process-wide record. The first call builds it from `module` (null: the
// main executable) and every later call returns it unchanged. Attach makes
// that first call, so callers after it see a read-only record.
const ModuleLocation& getModuleLocation(const void* module);

// Detach: frees the record; the next getModuleLocation builds a new one.
void releaseModuleLocation();

// True between the record's creation and its release.
bool hasModuleLocation();

// `path` resolved against `location` by plain concatenation, unnormalised:
// "." first: directory + path; "\" first: drive + path; "X:\..." as is;
// anything else: directory + path.
std::string resolvePath(const std::string& path, const ModuleLocation& location);

}  // namespace valdrin
