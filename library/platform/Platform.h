#pragma once

// The seam between the library and its platform. Paths crossing it are in
// drive-letter and backslash form on both platforms: the POSIX side maps its
// own paths to and from that form (the root "/" is drive "Z:").

#include <string>

namespace valdrin::platform {

// Full path of the file of `module` (an address inside a loaded module on
// POSIX, a module handle on Windows; null: the main executable), cut to 1023
// characters; empty on failure.
std::string moduleFileName(const void* module);

// The integer value of `key` in `section` of the profile file `path`, or
// `fallback` when the file, the section or the key is missing.
int readProfileInt(const char* section, const char* key, int fallback, const std::string& path);

// The text value of `key` in `section` of the profile file `path`, cut to
// 254 characters; empty when the file, the section or the key is missing.
std::string readProfileString(const char* section, const char* key, const std::string& path);

}  // namespace valdrin::platform
