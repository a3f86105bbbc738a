#include "../Platform.h"
#include "../../Secret.h"
#include "DrivePath.h"
#include "ProfileFormat.h"

#include <fcntl.h>
#include <unistd.h>

namespace valdrin::platform {
namespace {

constexpr const char utf8Mark[] = "\xEF\xBB\xBF";

// The file's bytes; empty when it cannot be read (a directory opens, then
// reads as nothing). The file holds the password: it is read straight into
// the result, without stdio's buffer, and a buffer outgrown is wiped.
std::string readContents(const std::string& drivePath) {
    std::string contents;
    const std::string file = toPosixPath(drivePath);
    if (file.empty())
        return contents;
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor == -1)
        return contents;
    std::size_t filled = 0;
    contents.resize(512);  // a settings file fits; a larger one grows the buffer
    for (;;) {
        if (filled == contents.size()) {
            std::string larger(contents.size() * 2, '\0');
            larger.replace(0, filled, contents, 0, filled);
            wipe(contents);
            contents.swap(larger);
        }
        const ssize_t n = read(descriptor, contents.data() + filled, contents.size() - filled);
        if (n <= 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    close(descriptor);
    contents.resize(filled);
    if (contents.compare(0, 3, utf8Mark) == 0)
        contents.erase(0, 3);
    return contents;
}

}  // namespace

Profile::Profile(std::string path) : path_(std::move(path)), contents_(readContents(path_)) {}

Profile::~Profile() { wipe(contents_); }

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

std::optional<std::string> Profile::findString(const char* section, const char* key) const {
    const auto value = findProfileValue(contents_, section, key);
    if (!value)
        return std::nullopt;
    return profileText(*value, 255);
}

}  // namespace valdrin::platform
