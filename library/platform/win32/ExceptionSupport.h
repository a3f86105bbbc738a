#pragma once

#include <windows.h>

namespace valdrin::platform {

// Readies the DLL's own C++ runtime at load, while memory is there, so that
// an exception of the DLL is always caught by the DLL, also when memory has
// run out for good:
// - 32-bit: where the host has MinGW's shared libgcc loaded, the start-up
//   code hands the DLL's unwind tables to that one, and the unwinder linked
//   into the DLL, which does the throwing, would find no handler and end
//   the process: the tables are registered with it too. The DLL is pinned,
//   so they stay valid for the rest of the process.
// - The lock of the runtime's reserve for exceptions made without memory,
//   and the loading thread's record of exceptions in flight, are made: both
//   need memory when first used, and an exception thrown for the want of it
//   would then recurse until the stack ran out. Other threads are readied
//   at their first call (../CallingThread.h).
void prepareExceptions(HMODULE module);

}  // namespace valdrin::platform
