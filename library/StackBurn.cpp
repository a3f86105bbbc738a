#include "StackBurn.h"

#include "Wipe.h"

namespace valdrin {

// Not inlined: its frame must lie below the caller's, where the call's
// frames were.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void burnStack() {
    unsigned char area[callStackBytes];
    wipeMemory(area, sizeof area);
}

}  // namespace valdrin
