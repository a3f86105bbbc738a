/*
 * Gives a heap block's usable size, which can exceed the size requested.
 */
#include "../Wipe.h"

#include <malloc.h>

namespace valdrin::platform {

std::size_t allocatedSize(void* block) { return malloc_usable_size(block); }

}  // namespace valdrin::platform
