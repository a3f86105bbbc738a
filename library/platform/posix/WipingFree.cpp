#include "../WipingFree.h"

#include <malloc.h>
#include <string.h>

#include <cstdlib>

namespace valdrin::platform {

void wipeAndFree(void* block) {
    if (!block)
        return;
    explicit_bzero(block, malloc_usable_size(block));
    std::free(block);
}

}  // namespace valdrin::platform
