#pragma once

// A reader of the Windows initialisation-file format that finds values as
// the Windows profile functions find them (as Wine implements them): names
// without regard to letter case, white space around names and values
// dropped, the first section and the first key of a name counting. What is
// made of a value once found is in ../ProfileRules.h.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valdrin::platform {

// One line of a section: its name and, when the line has "=", its raw
// value, both pointing into the file's contents.
struct ProfileEntry {
    std::string_view name;
    std::optional<std::string_view> value;
};

// The entries of the first `section` of `contents` (names compared without
// regard to letter case), in the order of their lines.
std::vector<ProfileEntry> profileEntries(std::string_view contents, std::string_view section);

// The raw value of the first of `entries` named `key`, or nothing when
// there is none or its line has no "=".
std::optional<std::string_view> findProfileValue(const std::vector<ProfileEntry>& entries, std::string_view key);

}  // namespace valdrin::platform
