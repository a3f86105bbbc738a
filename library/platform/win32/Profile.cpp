#include "../Platform.h"

#include <windows.h>

namespace valdrin::platform {

int readProfileInt(const char* section, const char* key, int fallback, const std::string& path) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, path.c_str()));
}

std::string readProfileString(const char* section, const char* key, const std::string& path) {
    char value[256] = {};
    GetPrivateProfileStringA(section, key, "", value, sizeof value - 1, path.c_str());
    return value;
}

}  // namespace valdrin::platform
