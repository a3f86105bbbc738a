// A host's plug-in that calls the library from its own teardown at the end
// of the process: on Windows from its DLL_PROCESS_DETACH, which comes after
// the library's own when the library was loaded after the plug-in; on Linux
// from its destructor. It writes "result=R returnCode=N" to the file it was
// given.

#include "ExportType.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#define PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#include <dlfcn.h>
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using valdrin::test::CloseTramok;

// Plain data: nothing of it is torn down before the teardown's call.
CloseTramok closeTramok = nullptr;
char resultFile[4096] = "";

void callAtTeardown() {
    if (!closeTramok)
        return;
    int returnCode = 4242;
    const int result = closeTramok(&returnCode);
    if (std::FILE* out = std::fopen(resultFile, "w")) {
        std::fprintf(out, "result=%d returnCode=%d\n", result, returnCode);
        std::fclose(out);
    }
}

}  // namespace

// Loads `library` itself, unless the host hands over its function.
PLUGIN_EXPORT int startPlugin(const char* library, CloseTramok function, const char* file) {
    if (!function) {
#ifdef _WIN32
        const HMODULE module = LoadLibraryA(library);
        function = module ? reinterpret_cast<CloseTramok>(
                                reinterpret_cast<void (*)()>(GetProcAddress(module, "Valdrin_API_closeTramok")))
                          : nullptr;
#else
        void* module = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        function = module ? reinterpret_cast<CloseTramok>(dlsym(module, "Valdrin_API_closeTramok")) : nullptr;
#endif
    }
    if (!function || std::strlen(file) >= sizeof resultFile)
        return 0;
    std::strcpy(resultFile, file);
    closeTramok = function;
    return 1;
}

#ifdef _WIN32
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH)
        callAtTeardown();
    return TRUE;
}
#else
__attribute__((destructor)) void teardown() { callAtTeardown(); }
#endif
