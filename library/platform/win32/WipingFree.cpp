/*
 * Zeroes a heap block over its whole size, then frees it.
 */
#include "../WipingFree.h"

#include <malloc.h>
#include <windows.h>

#include <cstdlib>

namespace valdrin::platform {

void wipeAndFree(void* block) {
    if (!block)
        return;
    // A plain memset just before free could be optimised away.
    SecureZeroMemory(block, _msize(block));
    std::free(block);
}

}  // namespace valdrin::platform
