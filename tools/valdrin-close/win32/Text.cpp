#include "Text.h"

#include <windows.h>

namespace tool {

// Messages such as 193's ("%1 is not a valid Win32 application.") name the
// file they concern as an insert: every insert gets `argument`, so that no
// "%1" is shown and no insert reads past the arguments given.
std::string systemMessage(unsigned long code, const std::wstring& argument) {
    DWORD_PTR inserts[99];
    for (DWORD_PTR& insert : inserts)
        insert = reinterpret_cast<DWORD_PTR>(argument.c_str());
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, reinterpret_cast<va_list*>(inserts));
    std::wstring message = length && text ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return "error " + std::to_string(code) + (message.empty() ? "" : ": " + toUtf8(message));
}

}  // namespace tool
