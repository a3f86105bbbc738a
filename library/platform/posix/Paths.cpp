/*
 * Finds the path of the running program or of a loaded module, and tells absolute paths from
 * relative ones. Failed lookups give an empty string, not an exception.
 */
#include "../Paths.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace valdrin::platform {
namespace {

std::string currentDirectory() {
    // Given null and 0, getcwd allocates the buffer with malloc, hence the release through free.
    const std::unique_ptr<char, decltype(&std::free)> directory(getcwd(nullptr, 0), &std::free);
    return directory ? std::string(directory.get()) : std::string();
}

std::string mainExecutablePath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length <= 0)
            return {};
        // readlink cuts a long target silently and adds no NUL, so a completely filled buffer may
        // be cut: 256 bytes returned into 256 means another try with 512.
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string loadedModulePath(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    if (path[0] != '/') {  // as the host named it to dlopen: relative to its directory now
        const std::string directory = currentDirectory();
        if (directory.empty())
            return {};
        path = directory + "/" + path;
    }
    return path;
}

}  // namespace

const char pathSeparator = '/';
const char* const settingsFileName = "./Valdrin.ini";

std::string moduleFileName(const void* module) {
    return module ? loadedModulePath(module) : mainExecutablePath();
}

std::optional<std::string> pathRoot(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return std::nullopt;
    // An absolute path has an empty root, distinct from nullopt for a relative one.
    return std::string();
}

}  // namespace valdrin::platform
