#include "../CallingThread.h"
#include "ModuleAllocation.h"

#include <pthread.h>

#include <exception>

namespace valdrin::platform {

// The thread library's record of the thread (pthread_self, which tells
// whether it could be made), then the C++ runtime's record of exceptions in
// flight, which lies in the thread's emulated thread-local storage: both
// made on first use, the storage's allocations ending the process when they
// fail. Each thread is readied once; the loading thread was at load.
bool readyCallingThread() {
    if (threadIsMarked())
        return true;
    const ThreadReserve reserve;
    if (!reserve.made())
        return false;
    if (!pthread_self())
        return false;
    // Declared pure: only a result that is kept makes the call.
    volatile int inFlight = std::uncaught_exceptions();
    (void)inFlight;
    markThread();
    return true;
}

}  // namespace valdrin::platform
