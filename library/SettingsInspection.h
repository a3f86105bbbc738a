#pragma once

// What a tool needs to show a user what the library reads: the same location
// and reading code as the library's own calls.

#include "Settings.h"
#include "platform/ProfileRules.h"

#include <optional>
#include <string>

namespace valdrin {

// The settings file that the library containing `module` reads (an address
// inside it on POSIX, its module handle on Windows), by the rules by which
// the library finds its own; UTF-8 on Windows. Empty when the library's
// location cannot be known, in which case its calls fail.
std::string settingsFileOf(const void* module);

// One key of section CFG as the file holds it.
struct SettingsKey {
    bool found = false;
    std::string text;  // the characters as written, UTF-8, cut as a call cuts them (a password is wiped with the object)
    bool cut = false;  // the value is longer than a call takes of it (for the password: of its bytes)
};

// The file at `path` read as a call reads it (one read of the section), and
// what it holds.
struct SettingsInspection {
    Settings values;  // what a call takes from it; values.problem says why a call would fail
    std::string fileProblem;  // why the file cannot be read whole, worded to follow its name; empty when it can
    SettingsKey timeout, user, password;
    std::optional<platform::ProfileInteger> timeoutReading;  // how a call reads TIMEOUT; nothing when it is missing

    ~SettingsInspection();
};

SettingsInspection inspectSettings(const std::string& path);

}  // namespace valdrin
