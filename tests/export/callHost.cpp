// A host that loads the library, calls the export once and exits with the
// call's result: 0 answered, 1 failed; 2 when the library cannot be used.
// On Windows, --cleanup-too-often makes it a host that starts the socket
// library for itself, calls once, ends the socket library once more than it
// started it, and calls again: the exit status is then the second call's
// result, or 3 when the first failed.
//
// usage: callHost <library> [--cleanup-too-often]

#include "Valdrin.h"

#include <cstdio>

#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

int main(int argc, char** argv) {
    const bool cleanupTooOften = argc == 3 && std::strcmp(argv[2], "--cleanup-too-often") == 0;
    if (argc != 2 && !cleanupTooOften) {
        std::fprintf(stderr, "usage: %s <library> [--cleanup-too-often]\n", argv[0]);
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
#ifdef _WIN32
    if (cleanupTooOften) {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0 || closeTramok(&returnCode) != 0)
            return 3;
        WSACleanup();
        WSACleanup();
    }
#endif
    return closeTramok(&returnCode);
}
