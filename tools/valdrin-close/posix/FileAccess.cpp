#include "../FileAccess.h"

#include <cstdio>
#include <string.h>
#include <sys/stat.h>

namespace tool {

// The library's settings path is in drive form ("Z:\srv\app\.\Valdrin.ini")
// or already a POSIX path; a "." step is left out.
std::string systemPath(const std::string& path) {
    std::string posix = path;
    if (path.size() >= 3 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':' && path[2] == '\\') {
        posix.erase(0, 2);
        for (char& c : posix)
            if (c == '\\')
                c = '/';
    }
    for (std::size_t dot; (dot = posix.find("/./")) != std::string::npos;)
        posix.erase(dot, 2);
    return posix;
}

FileAccess checkFileAccess(const std::string& settingsPath) {
    const std::string path = systemPath(settingsPath);
    FileAccess access;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return access;
    access.exists = true;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return access;

    const mode_t readers = status.st_mode & (S_IRGRP | S_IROTH);
    if (readers) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        access.otherReaders = std::string(readers == S_IRGRP ? "its group" : readers == S_IROTH ? "everyone" : "its group and everyone") +
                              ", mode " + mode;
        access.privateCommand = "chmod 600 '" + path + "'";
    }
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        unsigned char bytes[4096];  // the settings file is a few lines: its first bytes tell
        const std::size_t size = std::fread(bytes, 1, sizeof bytes, file);
        std::fclose(file);
        markEncoding(access, bytes, size);
        explicit_bzero(bytes, sizeof bytes);  // it holds the password
    }
    return access;
}

const char* const userLimit = "254 bytes";
const char* const passwordLimit = "254 bytes";

// The library reads the file's bytes as UTF-8 (or Latin-1): UTF-16 puts a
// NUL between the letters of every key, so it finds none of them.
std::string encodingWarning(const FileAccess& access, const valdrin::SettingsInspection&) {
    if (access.utf16)
        return "it is written in UTF-16, which is read here as bytes: a call finds no USER, PASSWORD or "
               "TIMEOUT in it; save it as UTF-8";
    if (access.utf16WithoutMark)
        return "it looks like UTF-16 without a byte-order mark (a NUL byte beside every letter), which is read "
               "here as bytes: a call finds no USER, PASSWORD or TIMEOUT in it; save it as UTF-8 "
               "(iconv -f UTF-16LE -t UTF-8)";
    return {};
}

std::string passwordBytesWarning(const FileAccess&) {
    return "PASSWORD is not UTF-8: a call sends its bytes as the file holds them (Latin-1, or another code "
           "page), and a service that compares the password in UTF-8 denies it; if the service wants UTF-8, "
           "save the file as UTF-8 (iconv -f LATIN1 -t UTF-8)";
}

}  // namespace tool
