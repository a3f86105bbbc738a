#pragma once

// What the calling thread needs before a call may run out of memory on it
// (win32/CallingThread.cpp, posix/CallingThread.cpp).

namespace valdrin::platform {

// Readies the calling thread for a call, before the call's first
// allocation. On Windows the thread library and the C++ runtime linked into
// the DLL keep records of each thread, made with memory the first time the
// thread throws: were that memory missing, the throw of an out-of-memory
// exception itself would end the process. They are made here, on a
// thread's first call, with a reserve of memory made first to fall back on.
// False when even the reserve cannot be had: the call must then fail
// without throwing. On Linux the C++ runtime's records are made with the
// thread: always true.
bool readyCallingThread();

}  // namespace valdrin::platform
