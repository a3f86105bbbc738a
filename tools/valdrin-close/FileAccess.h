#pragma once

// What the user of the settings file needs to know of its access: whether it
// is there, and whether others than its owner can read it. Whether this
// account can read it is the library's to say (SettingsInspection).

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
};

// Sets the encoding marks of `access` from the whole of a file's bytes (or
// as many as were read).
void markEncoding(FileAccess& access, const unsigned char* bytes, std::size_t size);

// What the encoding marks of `access` say is probably not what its writer
// meant, as this system reads the file; empty when nothing.
std::string encodingWarning(const FileAccess& access);

// `path` as settingsFileOf gives it.
FileAccess checkFileAccess(const std::string& path);

// `path` as settingsFileOf gives it, as this system names the file.
std::string systemPath(const std::string& path);

}  // namespace tool
