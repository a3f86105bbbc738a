#pragma once

#include <string>

namespace valdrin {

// Where the library's own file lies, in the platform's path form (see
// platform/Paths.h). The fields are empty unless the module path is
// absolute (platform::pathRoot) and names a file below its root.
struct ModuleLocation {
    std::string fileName;   // after the last separator
    std::string directory;  // up to and including the last separator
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

// The settings file of the library at `location`: its directory and
// platform::settingsFileName, unnormalised ("./Valdrin.ini" alone when
// there is no directory).
std::string settingsPath(const ModuleLocation& location);

}  // namespace valdrin
