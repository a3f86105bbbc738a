// A host that loads the library, calls the export once and exits with the
// call's result: 0 answered, 1 failed; 2 when the library cannot be used.
//
// usage: callHost <library>

#include "Valdrin.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <library>\n", argv[0]);
        return 2;
    }
    using CloseTramok = int(VALDRIN_CALL*)(int*);
#ifdef _WIN32
    HMODULE module = LoadLibraryA(argv[1]);
    const auto closeTramok = module ? reinterpret_cast<CloseTramok>(reinterpret_cast<void (*)()>(
                                          GetProcAddress(module, "Valdrin_API_closeTramok")))
                                    : nullptr;
#else
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    const auto closeTramok =
        module ? reinterpret_cast<CloseTramok>(dlsym(module, "Valdrin_API_closeTramok")) : nullptr;
#endif
    if (!closeTramok)
        return 2;
    int returnCode = 4242;
    return closeTramok(&returnCode);
}
