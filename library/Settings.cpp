#include "Settings.h"

#include "platform/Platform.h"

namespace valdrin {

Settings readSettings(const std::string& path) {
    constexpr const char* section = "CFG";
    const platform::Profile profile(path);
    Settings settings;
    settings.timeout = profile.readInt(section, "TIMEOUT", 0);
    settings.user = profile.readString(section, "USER");
    settings.password = profile.readString(section, "PASSWORD");
    return settings;
}

}  // namespace valdrin
