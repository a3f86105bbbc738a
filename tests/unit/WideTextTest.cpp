// Windows only: paths between the platform seam (UTF-8) and the system's
// wide-character functions (UTF-16), and texts handed on in the ANSI code
// page as the A functions give them.

#include "platform/win32/WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using valdrin::platform::toAnsi;
using valdrin::platform::toUtf8;
using valdrin::platform::toWide;

std::string utf8Of(const std::wstring& wide) { return toUtf8(wide.data(), wide.size()); }

// Each row is checked in both directions on its own, so an error that toUtf8 and toWide shared
// could not cancel itself out as it might in a mere round trip.
TEST(WideText, NamesOfEveryKindGoThereAndBackUnchanged) {
    struct Case {
        const char* name;
        std::wstring wide;
        std::string utf8;
    };
    // wchar_t has 16 bits on Windows, so U+1F600 is stored as the two units D83D DE00 and becomes
    // one four-byte character. Alone, D83D becomes ED A0 BD; in the wrong order the two halves
    // stay separate, three bytes each.
    const Case cases[] = {
        {"empty", L"", ""},
        {"ASCII path", L"C:\\Apps\\Tool\\.\\Valdrin.ini", "C:\\Apps\\Tool\\.\\Valdrin.ini"},
        {"Latin-1", L"Caf\u00e9", "Caf\xc3\xa9"},
        {"Cyrillic", L"\u0422\u0435\u0441\u0442", "\xd0\xa2\xd0\xb5\xd1\x81\xd1\x82"},
        {"Japanese", L"\u30c6\u30b9\u30c8", "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88"},
        {"last of the BMP", L"\uffff", "\xef\xbf\xbf"},
        {"beyond the BMP: a surrogate pair", L"\U0001F600", "\xf0\x9f\x98\x80"},
        {"last code point", L"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
        // Windows allows them in file names; they keep their own three bytes.
        {"unpaired high surrogate", std::wstring(1, wchar_t(0xD83D)) + L"x", "\xed\xa0\xbdx"},
        {"unpaired low surrogate", std::wstring(1, wchar_t(0xDE00)), "\xed\xb8\x80"},
        {"pair in the wrong order", std::wstring{wchar_t(0xDE00), wchar_t(0xD83D)}, "\xed\xb8\x80\xed\xa0\xbd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8Of(c.wide), c.utf8);
        EXPECT_EQ(toWide(c.utf8), c.wide);
    }
}

// Limited to well-formed text because the system's converter replaces unpaired surrogates with
// U+FFFD, while toUtf8 keeps them.
TEST(WideText, AgreesWithTheSystemOnWellFormedText) {
    const std::wstring text = L"C:\\\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b\\\u30c6\u30b9\u30c8 "
                              L"\u00e9\u00df \U0001F600\U0010FFFF\\Valdrin.dll";
    // With no output buffer the call only returns the number of bytes needed. As the length is
    // passed explicitly, no terminating zero is included, and the string below has exactly the
    // right size.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string system(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), system.data(), size, nullptr, nullptr);
    EXPECT_EQ(utf8Of(text), system);
}

// How many replacement characters a malformed sequence yields is left open: one is enough, and the
// valid a before it must survive.
TEST(WideText, MalformedUtf8BecomesReplacementCharacters) {
    const std::pair<const char*, std::string> cases[] = {
        {"lone continuation byte", "a\x80z"},
        {"cut sequence at the end", "a\xe3\x83"},
        {"overlong slash", "a\xc0\xafz"},
        {"overlong three bytes", "a\xe0\x80\xafz"},
        {"beyond U+10FFFF", "a\xf4\x90\x80\x80z"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::wstring wide = toWide(bytes);
        EXPECT_NE(wide.find(wchar_t(0xFFFD)), std::wstring::npos);
        EXPECT_EQ(wide.front(), L'a');
    }
}

// What GetPrivateProfileStringA makes of the same text: WideCharToMultiByte
// into 254 bytes with the rest of a zero-filled buffer.
std::string systemAnsi(const std::wstring& text) {
    // At most 254 of the 256 bytes are written, so a zero always follows the text and the array
    // can be returned as a C string.
    char buffer[256] = {};
    // When the text doesn't fit, the call returns 0 with ERROR_INSUFFICIENT_BUFFER but leaves what
    // did fit in the buffer; that is the cut text wanted here. Empty text skips the call, which
    // rejects a length of 0.
    if (!text.empty() && !WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), buffer, 254, nullptr, nullptr) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return "<conversion failed>";
    return buffer;
}

TEST(WideText, AnsiTextsAreCutTo254BytesOfWholeCharacters) {
    // In a two-byte code page, 200 katakana need 400 bytes and are cut to 127 characters, exactly
    // 254 bytes. With the a in front only 126 fit, 253 bytes in all, because the last byte would
    // hold half a character.
    const std::wstring cases[] = {
        L"",
        L"alice",
        std::wstring(254, L'x'),
        std::wstring(300, L'x'),
        L"caf\u00e9 \u00fc\u00df",
        L"\u0422\u0435\u0441\u0442 \u30c6\u30b9\u30c8 \U0001F600",  // partly outside most code pages
        std::wstring(200, L'\u30c6'),                            // two bytes each in a multi-byte code page
        L"a" + std::wstring(200, L'\u30c6'),
    };
    for (const std::wstring& text : cases) {
        // The length tells apart rows that begin alike, such as the 254 and the 300 x.
        SCOPED_TRACE(utf8Of(text.substr(0, 12)) + " (" + std::to_string(text.size()) + " units)");
        const std::string ansi = toAnsi(text.data(), text.size(), 254);
        EXPECT_LE(ansi.size(), 254u);
        // The expected bytes depend on the machine's ANSI code page, so a failure names it.
        EXPECT_EQ(ansi, systemAnsi(text)) << "code page " << GetACP();
    }
}

}  // namespace
