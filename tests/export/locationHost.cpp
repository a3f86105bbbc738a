// A host process for the settings file's location: it runs from its own
// folder (with a Valdrin.ini of its own beside it) in a current directory
// of the test's choosing (with another), so that a library that took the
// wrong folder's file is seen doing so.
//
// usage: locationHost <resultFile> <currentDirectory> call <library>
//          loads the library, calls it once and writes
//          "result=R returnCode=N" to <resultFile>;
//        locationHost <resultFile> <currentDirectory> teardown <plugin> <library>
//          loads the plug-in, which loads the library itself, and ends: the
//          plug-in calls the library at its own teardown, at the end of the
//          process, and writes the line;
//        locationHost <resultFile> <currentDirectory> handed <plugin> <library>
//          the same, but the host loads the library and hands the plug-in
//          the function.

#include "ExportType.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {

using valdrin::test::CloseTramok;
using StartPlugin = int (*)(const char* library, CloseTramok function, const char* resultFile);

void* load(const char* file) {
#ifdef _WIN32
    return LoadLibraryA(file);
#else
    return dlopen(file, RTLD_NOW | RTLD_LOCAL);
#endif
}

void* symbol(void* module, const char* name) {
    if (!module)
        return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
    return dlsym(module, name);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <resultFile> <currentDirectory> call|teardown|handed [<plugin>] <library>\n",
                     argv[0]);
        return 2;
    }
    const char* resultFile = argv[1];
#ifdef _WIN32
    if (!SetCurrentDirectoryA(argv[2]))
        return 2;
#else
    if (chdir(argv[2]) != 0)
        return 2;
#endif
    if (std::strcmp(argv[3], "call") == 0) {
        const auto closeTramok = reinterpret_cast<CloseTramok>(symbol(load(argv[4]), "Valdrin_API_closeTramok"));
        if (!closeTramok)
            return 2;
        int returnCode = 4242;
        const int result = closeTramok(&returnCode);
        std::FILE* out = std::fopen(resultFile, "w");
        if (!out)
            return 2;
        std::fprintf(out, "result=%d returnCode=%d\n", result, returnCode);
        return std::fclose(out) == 0 ? 0 : 2;
    }
    if (argc < 6)
        return 2;
    const auto start = reinterpret_cast<StartPlugin>(symbol(load(argv[4]), "startPlugin"));
    if (!start)
        return 2;
    CloseTramok handed = nullptr;
    if (std::strcmp(argv[3], "handed") == 0) {
        handed = reinterpret_cast<CloseTramok>(symbol(load(argv[5]), "Valdrin_API_closeTramok"));
        if (!handed)
            return 2;
    }
    return start(argv[5], handed, resultFile) ? 0 : 2;
}
