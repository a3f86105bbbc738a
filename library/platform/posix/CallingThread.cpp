#include "../CallingThread.h"

namespace valdrin::platform {

// The shared C++ runtime keeps its per-thread records in thread-local
// storage the C library makes with each thread.
bool readyCallingThread() { return true; }

}  // namespace valdrin::platform
