#pragma once

#include <string>

namespace valdrin {

// Overwrites every byte that `text` holds, its spare capacity included, in a
// way the compiler keeps, and leaves it empty.
void wipe(std::string& text);

}  // namespace valdrin
