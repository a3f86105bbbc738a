#include "../Platform.h"
#include "DrivePath.h"
#include "ProfileFormat.h"

#include <cstdio>

namespace valdrin::platform {
namespace {

constexpr const char utf8Mark[] = "\xEF\xBB\xBF";

// The file's bytes; empty when it cannot be read (a directory opens, then
// reads as nothing).
std::string readContents(const std::string& drivePath) {
    const std::string file = toPosixPath(drivePath);
    std::string contents;
    if (file.empty())
        return contents;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return contents;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        contents.append(chunk, n);
    std::fclose(in);
    if (contents.compare(0, 3, utf8Mark) == 0)
        contents.erase(0, 3);
    return contents;
}

}  // namespace

Profile::Profile(std::string path) : path_(std::move(path)), contents_(readContents(path_)) {}

int Profile::readInt(const char* section, const char* key, int fallback) const {
    const auto value = findProfileValue(contents_, section, key);
    if (!value)
        return fallback;
    const std::string text = profileText(*value, 30);  // the integer reader's buffer
    return text.empty() ? fallback : profileInteger(text);
}

std::string Profile::readString(const char* section, const char* key) const {
    const auto value = findProfileValue(contents_, section, key);
    return value ? profileText(*value, 255) : std::string();
}

}  // namespace valdrin::platform
