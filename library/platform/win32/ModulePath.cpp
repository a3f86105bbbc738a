/*
 * Turns a prefixed module path into its plain drive or share form by cutting the prefix, and
 * leaves other paths as they are.
 */
#include "ModulePath.h"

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
        if (isDrivePath(path, 4))
            return path.substr(4);
        // "\\?\UNC\server\share" loses its first eight units and gains two backslashes:
        // "\\server\share". After "\\.\", UNC is not taken for a share.
        if (prefix[2] != L'.' && path.compare(4, 4, L"UNC\\") == 0)
            return L"\\\\" + path.substr(8);
        return path;
    }
    if (startsWith(path, L"UNC\\"))
        return L"\\\\" + path.substr(4);
    return path;
}

}  // namespace valdrin::platform
