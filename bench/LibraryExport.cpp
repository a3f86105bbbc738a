/*
 * Finds the shared library next to the running program, loads it and calls its one export, with
 * one variant for Windows and one for systems with dlopen. The path from defaultLibrary or from
 * the caller goes to loadExport, and the pointer that returns goes to callExport, which must not
 * be given null.
 */
#include "LibraryExport.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <limits.h>
#  include <unistd.h>
#endif

namespace bench {

#if defined(_WIN32)

std::string defaultLibrary() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length equal to the buffer size means the path was cut off. Then, as on failure, ".\\x"
    // stands in, and cutting it at the backslash yields ".\\Valdrin.dll".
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
    // readlink writes no terminating NUL, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    std::string directory = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "./x";
    return directory.substr(0, directory.find_last_of('/')) + "/libValdrin.so";
}

CloseTramok loadExport(const std::string& path, std::string& error) {
    // RTLD_NOW resolves the library's function references here, so a missing one fails the load
    // and not a later, measured call.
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

bool callExport(CloseTramok closeTramok, int expectedCode, std::string& error) {
    // Starts from an unlikely value, so that an export which reports success without writing a
    // code does not pass as the expected one.
    int returnCode = -424242;
    const int result = closeTramok(&returnCode);
    if (result == 0 && returnCode == expectedCode)
        return true;
    error = "result " + std::to_string(result) + ", returnCode " + std::to_string(returnCode);
    return false;
}

}  // namespace bench
