/*
 * Finds where a module lies and what the root of a path is. The system's wide path is read whole,
 * brought to its plain form and only then made UTF-8. The root is found in that plain form alone:
 * a path that still has a "\\?\" or "\\.\" prefix has none.
 */
#include "Paths.h"
#include "../Paths.h"
#include "WideText.h"

#include <windows.h>

namespace valdrin::platform {
namespace {

bool startsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

bool isDrivePath(const std::wstring& path, std::size_t at) {
    return path.size() >= at + 3 && path[at + 1] == L':' && path[at + 2] == L'\\';
}

}  // namespace

std::wstring plainModulePath(const std::wstring& path) {
    for (const wchar_t* prefix : {L"\\\\?\\", L"\\??\\", L"\\\\.\\"}) {
        if (!startsWith(path, prefix))
            continue;
        // Each of the three prefixes is four units long, so the drive letter would stand at index
        // 4.
        if (isDrivePath(path, 4))
            return path.substr(4);
        if (prefix[2] != L'.' && path.compare(4, 4, L"UNC\\") == 0)
            return L"\\\\" + path.substr(8);
        return path;
    }
    if (startsWith(path, L"UNC\\"))
        return L"\\\\" + path.substr(4);
    return path;
}

const char pathSeparator = '\\';
const char* const settingsFileName = ".\\Valdrin.ini";

// The buffer grows until the path fits: a path longer than any the system
// names (32,767 units) is never taken cut.
std::string moduleFileName(const void* module) {
    const auto handle = static_cast<HMODULE>(const_cast<void*>(module));
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameW(handle, path.data(), size);
        if (length == 0)
            return {};
        // A cut path gives a length equal to the size offered, so only a smaller one shows that it
        // fitted.
        if (length < size) {
            path.resize(length);
            break;
        }
        // Doubling from 260 passes this limit at 33,280 units, which is still tried before giving
        // up.
        if (size > 32768)
            return {};
        path.resize(size * 2);
    }
    const std::wstring plain = plainModulePath(path);
    return toUtf8(plain.data(), plain.size());
}

// "C:\dir\file" gives "C:" and "\\server\share\dir" gives "\\server\share", both without a closing
// backslash; a relative path or "C:file" gives nothing.
std::optional<std::string> pathRoot(const std::string& path) {
    const auto isSeparator = [](char c) { return c == '\\'; };
    if (path.size() >= 3 && path[1] == ':' && isSeparator(path[2]) &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return path.substr(0, 2);
    // "\\server\share", both parts named
    if (path.size() < 5 || !isSeparator(path[0]) || !isSeparator(path[1]) || isSeparator(path[2]) ||
        ((path[2] == '?' || path[2] == '.') && isSeparator(path[3])))
        return std::nullopt;
    const auto serverEnd = path.find('\\', 2);
    // Turns away "\\server", "\\server\" and "\\server\\share", which name no share.
    if (serverEnd == std::string::npos || serverEnd + 1 >= path.size() || isSeparator(path[serverEnd + 1]))
        return std::nullopt;
    // Without a backslash after the share, find gives npos and the whole path is the root.
    return path.substr(0, path.find('\\', serverEnd + 1));
}

}  // namespace valdrin::platform
