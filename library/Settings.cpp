#include "Settings.h"

#include "platform/Platform.h"

namespace valdrin {

Settings readSettings(const std::string& path) {
    constexpr const char* section = "CFG";
    Settings settings;
    settings.timeout = platform::readProfileInt(section, "TIMEOUT", 0, path);
    settings.user = platform::readProfileString(section, "USER", path);
    settings.password = platform::readProfileString(section, "PASSWORD", path);
    return settings;
}

}  // namespace valdrin
