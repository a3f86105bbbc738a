#pragma once

// A reader of the Windows initialisation-file format, giving the results the
// Windows profile functions give (as Wine implements them) for lookup,
// defaults, white space, quotes, the 254-character cut and integers.

#include <optional>
#include <string>
#include <string_view>

namespace valdrin::platform {

// The raw value of the first `key` in the first `section` of `contents`
// (names compared without regard to letter case), or nothing when either
// is missing or the key line has no "=". It points into `contents`.
std::optional<std::string_view> findProfileValue(std::string_view contents, std::string_view section,
                                                 std::string_view key);

// A value as the profile functions hand it out: one pair of matching outer
// quotes removed, then cut to `capacity` - 1 characters.
std::string profileText(std::string_view value, std::size_t capacity);

// A value read as an integer the way the profile functions read one: white
// space, an optional sign, a "0x", "0o" or "0b" prefix, digits up to the
// first other character, wrapping modulo 2^32.
int profileInteger(const std::string& text);

}  // namespace valdrin::platform
