#pragma once

// Paths and the module's own file. Paths crossing this seam are in the
// platform's own form: on Windows drive-letter ("C:\...") or share
// ("\\server\share\...") paths with backslashes, in UTF-8, converted at the
// system's wide-character functions, so that a folder of any name works; on
// POSIX the file system's own bytes.

#include <optional>
#include <string>

namespace valdrin::platform {

// '\\' on Windows, '/' on POSIX.
extern const char pathSeparator;

// The settings file's name, relative to the library's own folder.
extern const char* const settingsFileName;

// Full path of the file of `module` (an address inside a loaded module on
// POSIX, a module handle on Windows; null: the main executable), whole
// however long; on Windows without a "\\?\" prefix. Empty when the system
// cannot give it whole.
std::string moduleFileName(const void* module);

// The root that an absolute path starts with: on Windows its drive ("C:") or
// its share ("\\server\share"), on POSIX "" for a path starting "/".
// Nothing for a path that is not absolute.
std::optional<std::string> pathRoot(const std::string& path);

}  // namespace valdrin::platform
