#pragma once

// The seam between the library and its platform. Paths crossing it are in
// the platform's own form: on Windows drive-letter ("C:\...") or share
// ("\\server\share\...") paths with backslashes, in UTF-8, converted at the
// system's wide-character functions, so that a folder of any name works; on
// POSIX the file system's own bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace valdrin::platform {

struct ProfileEntry;  // POSIX: one line of a section (posix/ProfileFormat.h)

#ifdef _WIN32
inline constexpr char pathSeparator = '\\';
#else
inline constexpr char pathSeparator = '/';
#endif

// The settings file's name, relative to the library's own folder.
#ifdef _WIN32
inline constexpr const char* settingsFileName = ".\\Valdrin.ini";
#else
inline constexpr const char* settingsFileName = "./Valdrin.ini";
#endif

// Full path of the file of `module` (an address inside a loaded module on
// POSIX, a module handle on Windows; null: the main executable), whole
// however long; on Windows without a "\\?\" prefix. Empty when the system
// cannot give it whole.
std::string moduleFileName(const void* module);

// The root that an absolute path starts with: on Windows its drive ("C:") or
// its share ("\\server\share"), on POSIX "" for a path starting "/".
// Nothing for a path that is not absolute.
std::optional<std::string> pathRoot(const std::string& path);

// Overwrites `size` bytes at `data` with zeros, in a way the compiler keeps.
void wipeMemory(void* data, std::size_t size);

// One section of a profile (initialisation) file, read in one go: on
// Windows with the system's profile functions (GetPrivateProfileSectionW),
// giving what their lookups of single keys give; on POSIX by the library's
// own reader of the same format. A missing file or section reads as an
// empty section. What was read is wiped when the object goes.
class ProfileSection {
  public:
    ProfileSection(const std::string& path, const char* section);
    ~ProfileSection();
    ProfileSection(const ProfileSection&) = delete;
    ProfileSection& operator=(const ProfileSection&) = delete;

    // Whether `key` is there with a value (a line of that name with "=").
    bool has(const char* key) const;

    // The integer value of `key` as the profile functions read one, or
    // `fallback` when it is missing or empty.
    int readInt(const char* key, int fallback) const;

    // The characters of `key`'s value, in UTF-8, cut to 254 characters
    // (Windows: UTF-16 units; POSIX: bytes) without splitting one; empty
    // when missing. Windows takes them as the profile functions decode the
    // file; POSIX takes the file's bytes as UTF-8 when they are valid UTF-8,
    // and otherwise each byte as the Latin-1 character of its value.
    std::string readCharacters(const char* key) const;

    // The bytes of `key`'s value (Windows: in the ANSI code page, 254 bytes
    // of whole characters; POSIX: the file's first 254 bytes) into `bytes`;
    // empty when missing. Returns why the value cannot be given as bytes
    // (characters the code page cannot hold exactly), leaving `bytes`
    // empty, or an empty text when it can.
    std::string readBytes(const char* key, std::string& bytes) const;

    // Why the file could not be read whole (POSIX: a read failed), so that
    // the section read is not the file's; empty when it could, or when the
    // file or the section is missing.
    const std::string& problem() const { return problem_; }

  private:
    std::string problem_;
#ifdef _WIN32
    std::wstring entries_;  // "name=value" texts, each ended by NUL
#else
    std::string contents_;                // the whole file
    std::vector<ProfileEntry> entries_;  // its section's lines, pointing into it
#endif
};

}  // namespace valdrin::platform
