#pragma once

// What the user of the settings file needs to know of its access: whether it
// is there, and whether others than its owner can read it. Whether this
// account can read it is the library's to say (SettingsInspection).

#include "SettingsInspection.h"

#include <cstddef>
#include <string>

namespace tool {

struct FileAccess {
    bool exists = false;     // something is there under the name (a file, a folder, ...)
    std::string otherReaders;  // who else than its owner may read it; empty: nobody
    std::string privateCommand;  // the command that keeps it to its owner
    // How its text is written, from its first bytes and any byte above 0x7F.
    bool utf16 = false;          // it starts with a UTF-16 byte-order mark (FF FE or FE FF)
    bool byteOrderMark = false;  // it starts with a UTF-8 or a UTF-16 byte-order mark
    bool nonAscii = false;       // it holds a byte above 0x7F
    bool utf16WithoutMark = false;  // no mark, but NUL bytes enough for UTF-16 (no text file holds them)
};

// Sets the encoding marks of `access` from the whole of a file's bytes (or
// as many as were read).
void markEncoding(FileAccess& access, const unsigned char* bytes, std::size_t size);

// What the encoding of the file of `access`, holding `settings`, makes of
// its text that is probably not what its writer meant, as this system reads
// it; empty when nothing. Its advice keeps what a call sends right now where
// that is right (a password's bytes).
std::string encodingWarning(const FileAccess& access, const valdrin::SettingsInspection& settings);

// Why a password whose bytes are not UTF-8 goes out so, as this system reads
// the file of `access`, and what to do if the service wants UTF-8.
std::string passwordBytesWarning(const FileAccess& access);

// How much of USER's and of PASSWORD's value a call takes, as this system
// counts it ("254 bytes").
extern const char* const userLimit;
extern const char* const passwordLimit;

// `path` as settingsFileOf gives it.
FileAccess checkFileAccess(const std::string& path);

// `path` as settingsFileOf gives it, as this system names the file.
std::string systemPath(const std::string& path);

}  // namespace tool
