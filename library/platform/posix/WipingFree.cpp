/*
 * Wipes a heap block over its whole usable size, then frees it; null is ignored.
 */
#include "../WipingFree.h"
#include "../Platform.h"

#include <malloc.h>

#include <cstdlib>

namespace valdrin::platform {

void wipeAndFree(void* block) {
    if (!block)
        return;
    wipeMemory(block, malloc_usable_size(block));
    std::free(block);
}

}  // namespace valdrin::platform
