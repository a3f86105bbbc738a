#include "../Platform.h"

#include <windows.h>

namespace valdrin::platform {

Profile::Profile(std::string path) : path_(std::move(path)) {}

Profile::~Profile() = default;

int Profile::readInt(const char* section, const char* key, int fallback) const {
    return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, path_.c_str()));
}

std::string Profile::readString(const char* section, const char* key) const {
    char value[256] = {};
    GetPrivateProfileStringA(section, key, "", value, sizeof value - 1, path_.c_str());
    std::string text(value);
    wipeMemory(value, sizeof value);
    return text;
}

}  // namespace valdrin::platform
