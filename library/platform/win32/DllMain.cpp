// The library's entry point: attach records where the DLL lies, detach
// forgets it. Loading never fails on our account.
//
// At the end of the process (a detach with `reserved` set) the record stays:
// DLLs loaded before this one are told of the end after it, and a call from
// one of them then still finds this DLL's own settings file. Its memory
// goes with the process.
//
// Attach also pins the DLL: FreeLibrary then leaves it loaded until the
// process ends, and loading the same file again gives the same module. Its
// static C++ runtime cannot be unloaded cleanly: at load (the standard
// streams' locale; on 32-bit also the unwinder's frame registration) and at
// unload (the key of the exception globals) winpthreads takes a TLS index, a
// record of the loading thread with a thread handle and an event, and a lock
// with two semaphores, and gives none of them back when the DLL goes.
// Unloaded each time, a host would lose them on every cycle and abort after
// about 1,080 cycles, when TlsAlloc fails. Pinned, they are taken once. The
// pin also keeps WS2_32 loaded, which the toolkit starts once and never
// cleans up.

#include "../../ModuleLocation.h"
#include "ExceptionSupport.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    try {
        if (reason == DLL_PROCESS_ATTACH) {
            HMODULE pinned = nullptr;
            GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                               reinterpret_cast<LPCWSTR>(module), &pinned);
            valdrin::platform::prepareExceptions(module);
            valdrin::recordModuleLocation(module);
        } else if (reason == DLL_PROCESS_DETACH && !reserved) {
            valdrin::releaseModuleLocation();
        }
    } catch (...) {
        // Out of memory at load: no record, and every call fails.
    }
    return TRUE;
}
