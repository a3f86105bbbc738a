// valdrin-close: loads the Valdrin library the way a host does, calls
// Valdrin_API_closeTramok once and shows its outcome.
//
// Exit status: 0 the service answered (its returnCode is printed), 1 the
// exchange failed (the library has reported why on stderr), 2 the library
// could not be used or the command line was wrong.

#include "Valdrin.h"

#include <cstdio>
#include <cstring>
#include <string>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <limits.h>
#  include <unistd.h>
#endif

namespace {

using CloseTramok = decltype(&Valdrin_API_closeTramok);

// Left in place by a library that keeps its promise not to write on failure.
constexpr int untouchedReturnCode = -424242;

#if defined(_WIN32)

using Library = HMODULE;
const char* const libraryFileName = "Valdrin.dll";

std::string lastError() {
    const DWORD code = GetLastError();
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                   sizeof text, nullptr);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

std::string ownDirectory() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return ".";
    std::string directory(path, length);
    return directory.substr(0, directory.find_last_of("\\/"));
}

Library openLibrary(const std::string& path) { return LoadLibraryA(path.c_str()); }
void* findSymbol(Library library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(library, name));
}
void closeLibrary(Library library) { FreeLibrary(library); }
const char pathSeparator = '\\';

#else

using Library = void*;
const char* const libraryFileName = "libValdrin.so";

std::string lastError() {
    const char* text = dlerror();
    return text ? text : "unknown error";
}

std::string ownDirectory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0)
        return ".";
    std::string directory(path, static_cast<std::size_t>(length));
    return directory.substr(0, directory.find_last_of('/'));
}

Library openLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* findSymbol(Library library, const char* name) { return dlsym(library, name); }
void closeLibrary(Library library) { dlclose(library); }
const char pathSeparator = '/';

#endif

#if defined(VALDRIN_INSTALLED_LIBRARY_DIR)
bool fileExists(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}
#endif

// Beside the program, as in the build tree; else where `cmake --install`
// puts the library relative to the program (lib/ for bin/ on Linux).
std::string defaultLibraryPath() {
    const std::string beside = ownDirectory() + pathSeparator + libraryFileName;
#if defined(VALDRIN_INSTALLED_LIBRARY_DIR)
    if (!fileExists(beside))
        return ownDirectory() + pathSeparator + VALDRIN_INSTALLED_LIBRARY_DIR + pathSeparator + libraryFileName;
#endif
    return beside;
}

void printUsage(FILE* out) {
    std::fprintf(out,
                 "usage: valdrin-close [LIBRARY]\n"
                 "\n"
                 "Loads LIBRARY (default: %s in this program's directory, else as\n"
                 "installed), calls Valdrin_API_closeTramok once and prints \"returnCode: N\"\n"
                 "when the service answered. The library reads Valdrin.ini beside itself.\n"
                 "\n"
                 "exit status: 0 answered, 1 the exchange failed (reported on stderr by the\n"
                 "library), 2 the library could not be loaded or lacks the export\n",
                 libraryFileName);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        printUsage(stdout);
        return 0;
    }
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        printUsage(stderr);
        return 2;
    }
    const std::string path = argc == 2 ? argv[1] : defaultLibraryPath();

    Library library = openLibrary(path);
    if (!library) {
        std::fprintf(stderr, "valdrin-close: cannot load %s: %s\n", path.c_str(), lastError().c_str());
        return 2;
    }
    auto closeTramok = reinterpret_cast<CloseTramok>(findSymbol(library, "Valdrin_API_closeTramok"));
    if (!closeTramok) {
        std::fprintf(stderr, "valdrin-close: %s has no Valdrin_API_closeTramok: %s\n", path.c_str(),
                     lastError().c_str());
        closeLibrary(library);
        return 2;
    }

    int returnCode = untouchedReturnCode;
    const int result = closeTramok(&returnCode);
    closeLibrary(library);

    if (result == 0) {
        std::printf("returnCode: %d\n", returnCode);
        return 0;
    }
    if (result != 1)
        std::fprintf(stderr, "valdrin-close: unexpected result %d from Valdrin_API_closeTramok\n", result);
    return 1;
}
