#pragma once

// What a ProfileSection holds on Windows: its entries as the system's
// profile functions give them.

#include <string>

namespace valdrin::platform {

struct ProfileSectionState {
    std::wstring entries;  // "name=value" texts, each ended by NUL
};

}  // namespace valdrin::platform
