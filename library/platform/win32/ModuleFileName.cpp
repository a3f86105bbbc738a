#include "../Platform.h"

#include <windows.h>

namespace valdrin::platform {

std::string moduleFileName(const void* module) {
    char path[1024] = {};
    const DWORD length = GetModuleFileNameA(
        static_cast<HMODULE>(const_cast<void*>(module)), path, sizeof path);
    if (length == 0)
        return {};
    path[sizeof path - 1] = '\0';  // older systems leave a cut path unterminated
    return path;
}

}  // namespace valdrin::platform
