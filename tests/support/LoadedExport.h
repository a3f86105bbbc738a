#pragma once

// How the suites' host programs load the library as a host does and find
// its export. Header-only, so that a host links nothing of the suites'.

#include "ExportType.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace valdrin::test {

// The export of the library file `library`, loaded for the rest of the
// process; null when it cannot be loaded or lacks the export.
inline CloseTramok loadExport(const char* library) {
#ifdef _WIN32
    HMODULE module = LoadLibraryA(library);
    // Through a plain function type, which any function pointer may become.
    return module ? reinterpret_cast<CloseTramok>(
                        reinterpret_cast<void (*)()>(GetProcAddress(module, "Valdrin_API_closeTramok")))
                  : nullptr;
#else
    void* module = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    return module ? reinterpret_cast<CloseTramok>(dlsym(module, "Valdrin_API_closeTramok")) : nullptr;
#endif
}

}  // namespace valdrin::test
