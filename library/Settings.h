#pragma once

#include <string>

namespace valdrin {

// Section CFG of the configuration file. Anything missing takes its default;
// so does everything when there is no file. A file that cannot be read
// whole, or values that cannot be sent as they are, leave a problem.
// The password is wiped when the object goes.
struct Settings {
    int timeout = 0;       // TIMEOUT: seconds if > 0, microseconds if < 0, 0 no limit
    std::string user;      // USER as characters, UTF-8, at most 254 characters
    std::string password;  // PASSWORD as the bytes to encode, at most 254
    // Why no request may be sent with these settings (one line, without
    // its end: the file and why it cannot be read, a USER that XML 1.0
    // cannot carry, a PASSWORD that cannot be given as bytes); empty when
    // one may. With a problem the other fields may hold anything.
    std::string problem = {};

    ~Settings();
};

// Reads TIMEOUT, USER and PASSWORD from the file at `path`, in one read of
// the section.
Settings readSettings(const std::string& path);

namespace platform {
class ProfileSection;
}

// The settings in a section already read from the file at `path`.
Settings settingsOf(const platform::ProfileSection& section, const std::string& path);

// The section the settings are in.
inline constexpr const char* settingsSection = "CFG";

}  // namespace valdrin
