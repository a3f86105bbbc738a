#pragma once

// A reader of the Windows initialisation-file format that finds values as
// the Windows profile functions find them (as Wine implements them): names
// without regard to letter case, white space around names and values
// dropped, the first section and the first key of a name counting. What is
// made of a value once found is in ../ProfileRules.h.

#include <optional>
#include <string>
#include <string_view>

namespace valdrin::platform {

// The raw value of the first `key` in the first `section` of `contents`
// (names compared without regard to letter case), or nothing when either
// is missing or the key line has no "=". It points into `contents`.
std::optional<std::string_view> findProfileValue(std::string_view contents, std::string_view section,
                                                 std::string_view key);

}  // namespace valdrin::platform
