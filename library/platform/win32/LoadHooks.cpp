// DllMain, by the contract of ../LoadHooks.h. Pinned, the DLL's static
// runtime is set up once per process: it cannot be unloaded cleanly.

#include "../LoadHooks.h"
#include "ExceptionSupport.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    try {
        if (reason == DLL_PROCESS_ATTACH) {
            HMODULE pinned = nullptr;
            GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                               reinterpret_cast<LPCWSTR>(module), &pinned);
            valdrin::platform::prepareExceptions(module);
            valdrin::libraryLoaded(module);
        } else if (reason == DLL_PROCESS_DETACH && !reserved) {
            valdrin::libraryUnloaded();
        }
    } catch (...) {
        // Out of memory at load: no record, and every call fails.
    }
    return TRUE;
}
