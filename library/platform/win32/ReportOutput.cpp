#include "../../ReportOutput.h"
#include "../../Utf8.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace valdrin {
namespace {

// The report's characters as its fields were read when they were made
// printable: a well-formed UTF-8 sequence as that character, any other byte
// as the Latin-1 character of its value.
std::wstring wideText(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Character character = firstCharacter(text.substr(at));
        if (character.code >= 0x10000) {
            wide += static_cast<wchar_t>(0xD800 + ((character.code - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((character.code - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(character.code);
        }
        at += character.size;
    }
    return wide;
}

}  // namespace

// Also to the debugger's output (a debugger, DebugView), so that a host
// without a console has the report too.
void writeReport(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    OutputDebugStringW(wideText(text).c_str());
}

}  // namespace valdrin
