#pragma once

// A profile (initialisation) file's section, as the platform reads it.

#include "ProfileRules.h"
#include "ProfileSectionState.h"  // from the platform's folder

#include <cstddef>
#include <optional>
#include <string>

namespace valdrin::platform {

// The most bytes a profile file may hold: far more than any settings file
// needs, and few enough that reading it costs the host nothing.
inline constexpr std::size_t profileSizeLimit = 1024 * 1024;

// One section of a profile (initialisation) file, read in one go: on
// Windows with the system's profile functions (GetPrivateProfileSectionW),
// giving what their lookups of single keys give; on POSIX by the library's
// own reader of the same format. A missing file or section reads as an
// empty section. What was read is wiped when the object goes.
//
// Only a regular file (on POSIX also a FIFO, read as it comes) of at most
// profileSizeLimit bytes is read; any other file there, or one that cannot
// be read whole, reads as an empty section with a problem().
class ProfileSection {
  public:
    ProfileSection(const std::string& path, const char* section);
    ~ProfileSection();
    ProfileSection(const ProfileSection&) = delete;
    ProfileSection& operator=(const ProfileSection&) = delete;

    // Why the file there could not be read whole, worded to follow its name
    // ("cannot be read: <the system's reason>", "is a folder", "is not a
    // regular file", "is larger than N bytes"; on Windows also "begins with
    // a UTF-8 byte-order mark, which Windows does not read: save it as ...",
    // or a UTF-16 BE one); empty when it was read, or when there is no file.
    const std::string& problem() const { return problem_; }

    // Whether `key` is there with a value (a line of that name with "=").
    bool has(const char* key) const;

    // The integer value of `key` as the profile functions read one, or
    // `fallback` when it is missing or empty.
    int readInt(const char* key, int fallback) const {
        const std::optional<ProfileInteger> read = readInteger(key);
        return read && !read->empty ? read->value : fallback;
    }
    // How the profile functions read `key`'s value as an integer; nothing
    // when it is missing.
    std::optional<ProfileInteger> readInteger(const char* key) const;

    // The characters of `key`'s value, in UTF-8, cut to 254 characters
    // (Windows: UTF-16 units; POSIX: bytes) without splitting one; empty
    // when missing; `cut`, when given, tells whether the value was longer.
    // Windows takes them as the profile functions decode the
    // file, an unpaired surrogate in the three bytes UTF-8 would give its
    // code (which no UTF-8 decoder takes for a character); POSIX takes the
    // file's bytes as UTF-8 when they are valid UTF-8, and otherwise each
    // byte as the Latin-1 character of its value.
    std::string readCharacters(const char* key, bool* cut = nullptr) const;

    // The bytes of `key`'s value (Windows: in the ANSI code page, 254 bytes
    // of whole characters; POSIX: the file's first 254 bytes) into `bytes`;
    // empty when missing; `cut`, when given, tells whether the value held
    // more. Returns why the value cannot be given as bytes (characters the
    // code page cannot hold exactly), leaving `bytes` empty, or an empty
    // text when it can.
    std::string readBytes(const char* key, std::string& bytes, bool* cut = nullptr) const;

  private:
    std::string problem_;
    ProfileSectionState state_;  // what was read, in the platform's form (ProfileSectionState.h)
};

}  // namespace valdrin::platform
