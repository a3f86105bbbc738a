/*
 * Asks the C runtime's heap for the size of a block.
 */
#include "../Wipe.h"

#include <malloc.h>

namespace valdrin::platform {

std::size_t allocatedSize(void* block) { return _msize(block); }

}  // namespace valdrin::platform
