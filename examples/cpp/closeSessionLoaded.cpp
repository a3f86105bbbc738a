// Closes the session, from C++: the library loaded at run time.
//
//   closeSessionLoaded [LIBRARY]
//
// LIBRARY defaults to Valdrin.dll (found beside the program first) on
// Windows and to libValdrin.so.1 (found as the dynamic loader finds it) on
// Linux. The export is cdecl: on 32-bit Windows the pointer's type must say
// so.
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>

#ifdef _WIN32
using CloseTramok = int(__cdecl *)(int *returnCode);
#else
using CloseTramok = int (*)(int *returnCode);
#endif

int main(int argc, char **argv)
{
#ifdef _WIN32
    const char *path = argc > 1 ? argv[1] : "Valdrin.dll";
    HMODULE library = LoadLibraryA(path);
    if (!library) {
        std::fprintf(stderr, "cannot load %s: error %lu\n", path, GetLastError());
        return 2;
    }
    auto closeTramok = reinterpret_cast<CloseTramok>(
        reinterpret_cast<void *>(GetProcAddress(library, "Valdrin_API_closeTramok")));
#else
    const char *path = argc > 1 ? argv[1] : "libValdrin.so.1";
    void *library = dlopen(path, RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 2;
    }
    auto closeTramok = reinterpret_cast<CloseTramok>(dlsym(library, "Valdrin_API_closeTramok"));
#endif
    if (!closeTramok) {
        std::fprintf(stderr, "%s has no Valdrin_API_closeTramok\n", path);
        return 2;
    }

    int returnCode = 0;
    if (closeTramok(&returnCode) != 0) {
        std::fprintf(stderr, "the call failed: the library has written its report to stderr\n");
        return 1;
    }
    std::printf("returnCode: %d\n", returnCode);
    return 0;
}
