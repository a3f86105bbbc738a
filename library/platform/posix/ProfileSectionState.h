#pragma once

// What a ProfileSection holds on POSIX: the whole file and its section's
// lines, read by the library's own reader.

#include "ProfileFormat.h"

#include <string>
#include <vector>

namespace valdrin::platform {

struct ProfileSectionState {
    std::string contents;                // the whole file
    std::vector<ProfileEntry> entries;  // its section's lines, pointing into it
};

}  // namespace valdrin::platform
