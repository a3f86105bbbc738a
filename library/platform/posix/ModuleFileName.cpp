#include "../Platform.h"
#include "DrivePath.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace valdrin::platform {
namespace {

constexpr std::size_t maxPathLength = 1023;  // the Windows side's buffer, less its NUL

std::string mainExecutablePath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::string loadedModulePath(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    if (path[0] != '/') {  // as the host named it to dlopen: relative to its directory now
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return {};
        path = std::string(cwd) + "/" + path;
    }
    return path;
}

}  // namespace

std::string moduleFileName(const void* module) {
    std::string path = toDrivePath(module ? loadedModulePath(module) : mainExecutablePath());
    if (path.size() > maxPathLength)
        path.resize(maxPathLength);
    return path;
}

}  // namespace valdrin::platform
