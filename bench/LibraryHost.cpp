// valdrin-bench-host: the library as a host uses it. Loads the library at
// run time, looks up the export and calls it again and again.
//
//   valdrin-bench-host [--calls N] [--warmup N] [--untimed] [--latencies FILE]
//                      [--expect-code N] [LIBRARY]
//
// LIBRARY defaults to the library in this program's directory, which reads
// Valdrin.ini beside itself. Every call must succeed with the expected
// returnCode (default 7).

#include "Measurement.h"

#include "Valdrin.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <limits.h>
#  include <unistd.h>
#endif

namespace {

using CloseTramok = decltype(&Valdrin_API_closeTramok);

#if defined(_WIN32)

std::string defaultLibrary() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string directory = length > 0 && length < sizeof path ? std::string(path, length) : ".\\x";
    return directory.substr(0, directory.find_last_of("\\/")) + "\\Valdrin.dll";
}

CloseTramok loadExport(const std::string& path, std::string& error) {
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library) {
        error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    auto function = reinterpret_cast<CloseTramok>(
        reinterpret_cast<void*>(GetProcAddress(library, "Valdrin_API_closeTramok")));
    if (!function)
        error = path + " has no Valdrin_API_closeTramok";
    return function;
}

#else

std::string defaultLibrary() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    std::string directory = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "./x";
    return directory.substr(0, directory.find_last_of('/')) + "/libValdrin.so";
}

CloseTramok loadExport(const std::string& path, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        error = dlerror();
        return nullptr;
    }
    auto function = reinterpret_cast<CloseTramok>(dlsym(library, "Valdrin_API_closeTramok"));
    if (!function)
        error = path + " has no Valdrin_API_closeTramok";
    return function;
}

#endif

}  // namespace

// The library stays loaded until the process ends, as in a host.
int main(int argc, char** argv) {
    bench::RunOptions options;
    std::vector<std::string> rest;
    if (!bench::parseRunOptions("valdrin-bench-host", argc, argv, options, rest))
        return 2;
    int expectedCode = 7;
    std::string library = defaultLibrary();
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--expect-code" && i + 1 < rest.size())
            expectedCode = std::atoi(rest[++i].c_str());
        else if (rest[i][0] != '-')
            library = rest[i];
        else {
            std::fprintf(stderr, "valdrin-bench-host: unknown option %s\n", rest[i].c_str());
            return 2;
        }
    }

    std::string error;
    const CloseTramok closeTramok = loadExport(library, error);
    if (!closeTramok) {
        std::fprintf(stderr, "valdrin-bench-host: %s\n", error.c_str());
        return 2;
    }
    return bench::runAndReport("library", options, [&](std::string& callError) {
        int returnCode = -424242;
        const int result = closeTramok(&returnCode);
        if (result == 0 && returnCode == expectedCode)
            return true;
        callError = "result " + std::to_string(result) + ", returnCode " + std::to_string(returnCode);
        return false;
    });
}
