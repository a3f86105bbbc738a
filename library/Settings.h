#pragma once

#include <string>

namespace valdrin {

// Section CFG of the configuration file. Anything missing takes its default.
// The password is wiped when the object goes.
struct Settings {
    int timeout = 0;       // TIMEOUT: seconds if > 0, microseconds if < 0, 0 no limit
    std::string user;      // USER, at most 254 characters
    std::string password;  // PASSWORD, at most 254 characters

    ~Settings();
};

// Reads TIMEOUT, USER and PASSWORD, in that order, from the file at `path`.
Settings readSettings(const std::string& path);

}  // namespace valdrin
