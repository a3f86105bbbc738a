#pragma once

#include <cstddef>

namespace valdrin::platform {

// The bytes the allocator holds for `block`, a live block from malloc (at
// least as many as were asked for): what wiping it before its free covers.
std::size_t allocatedSize(void* block);

}  // namespace valdrin::platform
