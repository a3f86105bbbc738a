/*
 * Asks the system for a module's path and gives it in UTF-8, empty on failure; a null `module`
 * means the process's executable.
 */
#include "../Platform.h"
#include "WideText.h"

#include <windows.h>

namespace valdrin::platform {

std::string moduleFileName(const void* module) {
    wchar_t path[1024] = {};
    const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(const_cast<void*>(module)), path,
                                            sizeof path / sizeof path[0]);
    if (length == 0)
        return {};
    path[1023] = L'\0';  // older systems leave a cut path unterminated
    return toUtf8(path, wcslen(path));
}

}  // namespace valdrin::platform
