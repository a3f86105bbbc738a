#include "../Platform.h"
#include "WideText.h"

#include <windows.h>

namespace valdrin::platform {
namespace {

// The profile functions take at most MAX_PATH characters, so a longer name
// is given in its short (8.3) form, where the volume keeps one.
std::wstring profilePath(const std::string& path) {
    std::wstring wide = toWide(path);
    if (wide.size() < MAX_PATH)
        return wide;
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0)
        return wide;
    std::wstring shorter(size, L'\0');
    const DWORD length = GetShortPathNameW(wide.c_str(), shorter.data(), size);
    if (length == 0 || length >= size)
        return wide;
    shorter.resize(length);
    return shorter;
}

}  // namespace

Profile::Profile(std::string path) : path_(profilePath(path)) {}

Profile::~Profile() = default;

int Profile::readInt(const char* section, const char* key, int fallback) const {
    return static_cast<int>(
        GetPrivateProfileIntW(toWide(section).c_str(), toWide(key).c_str(), fallback, path_.c_str()));
}

// Read in UTF-16, so that the file's name may hold any character, and handed
// on in the ANSI code page, as GetPrivateProfileStringA gives it: the same
// 256-character buffer offered as 255, the text up to its first NUL, cut to
// 254 bytes of whole characters. The buffer may hold a password: wiped.
std::string Profile::readString(const char* section, const char* key) const {
    wchar_t value[256] = {};
    GetPrivateProfileStringW(toWide(section).c_str(), toWide(key).c_str(), L"", value, 255, path_.c_str());
    std::string text = toAnsi(value, wcsnlen(value, 255), 254);
    wipeMemory(value, sizeof value);
    return text;
}

// Found when the section's list of key names holds it (names compare
// without regard to letter case, as the profile functions compare them).
std::optional<std::string> Profile::findString(const char* section, const char* key) const {
    std::wstring names(4096, L'\0');
    const DWORD length = GetPrivateProfileStringW(toWide(section).c_str(), nullptr, L"", names.data(),
                                                  static_cast<DWORD>(names.size()), path_.c_str());
    const std::wstring wanted = toWide(key);
    for (std::size_t at = 0; at < length && names[at];) {
        const std::size_t end = names.find(L'\0', at);
        if (CompareStringOrdinal(names.c_str() + at, static_cast<int>(end - at), wanted.c_str(),
                                 static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL)
            return readString(section, key);
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace valdrin::platform
