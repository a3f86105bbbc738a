#include "../Wipe.h"
#include "../../Wipe.h"

#include <malloc.h>

#include <cstdlib>

namespace valdrin::platform {

void wipeAndFree(void* block) {
    if (!block)
        return;
    wipeMemory(block, _msize(block));
    std::free(block);
}

}  // namespace valdrin::platform
