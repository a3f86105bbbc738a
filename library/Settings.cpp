#include "Settings.h"

#include "Secret.h"
#include "platform/Platform.h"

namespace valdrin {

Settings readSettings(const std::string& path) {
    constexpr const char* section = "CFG";
    const platform::Profile profile(path);
    // Each value is made where it stays, in this order: no copy of the
    // password is left behind.
    return Settings{profile.readInt(section, "TIMEOUT", 0), profile.readString(section, "USER"),
                    profile.readString(section, "PASSWORD")};
}

Settings::~Settings() { wipe(password); }

}  // namespace valdrin
