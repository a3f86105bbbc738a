#include "../Platform.h"
#include "DrivePath.h"
#include "ProfileFile.h"

#include <fstream>
#include <iterator>

namespace valdrin::platform {
namespace {

constexpr const char utf8Mark[] = "\xEF\xBB\xBF";

std::optional<std::string> lookUp(const char* section, const char* key, const std::string& path) {
    const std::string file = toPosixPath(path);
    if (file.empty())
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
