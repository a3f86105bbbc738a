/*
 * Fetches the Windows text for an error code as UTF-8 and tells whether a text goes beyond ASCII.
 */
#ifdef _WIN32

#include "SystemText.h"

#include <windows.h>

#include <algorithm>

namespace valdrin::test {

std::string systemErrorText(int error) {
    wchar_t text[512];
    DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                                 sizeof text / sizeof *text, nullptr);
    while (units > 0 && (text[units - 1] == L'\r' || text[units - 1] == L'\n'))
        --units;
    // A UTF-16 unit needs at most 3 bytes in UTF-8 (a surrogate pair takes 4 for its two), so the
    // conversion always fits.
    std::string bytes(units * 3, '\0');
    const int size = units == 0 ? 0
                                : WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), bytes.data(),
                                                      static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(size > 0 ? size : 0));
    return bytes;
}

bool beyondAscii(const std::string& text) {
    // In UTF-8 every byte of a character outside ASCII has its high bit set.
    return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

}  // namespace valdrin::test

#endif
