#pragma once

// The seam between the library and its platform. Paths crossing it are in
// drive-letter and backslash form on both platforms: the POSIX side maps its
// own paths to and from that form (the root "/" is drive "Z:"). On Windows
// they are UTF-8, converted at the system's wide-character functions, so a
// folder of any name works; on POSIX they are the system's own bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace valdrin::platform {

// Full path of the file of `module` (an address inside a loaded module on
// POSIX, a module handle on Windows; null: the main executable), cut to 1023
// characters (Windows: UTF-16 units, before the conversion; POSIX: bytes);
// empty on failure.
std::string moduleFileName(const void* module);

// Overwrites `size` bytes at `data` with zeros, in a way the compiler keeps.
void wipeMemory(void* data, std::size_t size);

// A profile (initialisation) file, for a few lookups in a row. On Windows
// each lookup asks the system's profile functions; on POSIX the file is read
// once, when the object is made. A missing file, section or key gives the
// fallback.
class Profile {
  public:
    explicit Profile(std::string path);
    ~Profile();  // wipes what it read
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // The integer value of `key` in `section`, or `fallback`.
    int readInt(const char* section, const char* key, int fallback) const;

    // The text value of `key` in `section`, cut to 254 characters (Windows:
    // in the ANSI code page, 254 bytes of whole characters); empty when
    // missing.
    std::string readString(const char* section, const char* key) const;

    // readString's text, or nothing when the key is missing.
    std::optional<std::string> findString(const char* section, const char* key) const;

  private:
#ifdef _WIN32
    std::wstring path_;  // as the profile functions take it
#else
    std::string path_;
    std::string contents_;
#endif
};

}  // namespace valdrin::platform
