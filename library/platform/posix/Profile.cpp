#include "../Platform.h"
#include "DrivePath.h"
#include "ProfileFile.h"

#include <cstdio>

namespace valdrin::platform {
namespace {

constexpr const char utf8Mark[] = "\xEF\xBB\xBF";

std::optional<std::string> lookUp(const char* section, const char* key, const std::string& path) {
    const std::string file = toPosixPath(path);
    if (file.empty())
        return std::nullopt;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return std::nullopt;
    std::string contents;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        contents.append(chunk, n);
    std::fclose(in);  // a directory opens, then reads as nothing
    if (contents.compare(0, 3, utf8Mark) == 0)
        contents.erase(0, 3);
    return findProfileValue(contents, section, key);
}

}  // namespace

int readProfileInt(const char* section, const char* key, int fallback, const std::string& path) {
    const auto value = lookUp(section, key, path);
    if (!value)
        return fallback;
    const std::string text = profileText(*value, 30);  // the integer reader's buffer
    return text.empty() ? fallback : profileInteger(text);
}

std::string readProfileString(const char* section, const char* key, const std::string& path) {
    const auto value = lookUp(section, key, path);
    return value ? profileText(*value, 255) : std::string();
}

}  // namespace valdrin::platform
