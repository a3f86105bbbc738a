// The library's entry point: attach records where the DLL lies, detach
// forgets it. Loading never fails on our account.

#include "../../ModuleLocation.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    try {
        if (reason == DLL_PROCESS_ATTACH)
            valdrin::getModuleLocation(module);
        else if (reason == DLL_PROCESS_DETACH)
            valdrin::releaseModuleLocation();
    } catch (...) {
        // Out of memory at load: the record stays absent.
    }
    return TRUE;
}
