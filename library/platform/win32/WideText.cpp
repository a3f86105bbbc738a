#include "WideText.h"

#include "../../Utf8.h"
#include "../../Wipe.h"

#include <windows.h>

namespace valdrin::platform {
namespace {

std::size_t utf8Of(const wchar_t* text, std::size_t length, bool keepUnpaired, char* out) {
    char* const start = out;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned unit = static_cast<unsigned>(text[i]) & 0xFFFF;
        std::uint32_t code = unit;
        if (isHighSurrogate(unit) && i + 1 < length && isLowSurrogate(text[i + 1] & 0xFFFF))
            code = pairedCode(unit, static_cast<unsigned>(text[++i]) & 0xFFFF);
        else if ((isHighSurrogate(unit) || isLowSurrogate(unit)) && !keepUnpaired)
            code = 0xFFFD;
        out = encodeUtf8(code, out);
    }
    return static_cast<std::size_t>(out - start);
}

// Made at its largest size and then shortened, so that the text is never
// moved to a larger block, which would leave a copy behind.
std::string utf8Of(const wchar_t* text, std::size_t length, bool keepUnpaired) {
    std::string out(length * 3, '\0');  // at most three bytes a unit
    out.resize(utf8Of(text, length, keepUnpaired, out.data()));
    return out;
}

}  // namespace

std::string toUtf8(const wchar_t* text, std::size_t length) { return utf8Of(text, length, true); }

std::string charactersToUtf8(const wchar_t* text, std::size_t length) { return utf8Of(text, length, false); }

std::size_t charactersToUtf8(const wchar_t* text, std::size_t length, char* out) {
    return utf8Of(text, length, false, out);
}

std::wstring toWide(const std::string& utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Character character = decodeUtf8(std::string_view(utf8).substr(i), Surrogates::allowed);
        if (character.size == 0) {  // names nothing: U+FFFD
            out += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        char16_t units[2];
        const std::size_t count = encodeUtf16(character.code, units);
        out.append(units, units + count);
        i += character.size;
    }
    return out;
}

std::string toAnsi(const wchar_t* text, std::size_t length, std::size_t maxBytes, bool* exact) {
    const auto bytesFor = [text](std::size_t units) {
        return units == 0 ? 0
                          : WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
    };
    // A text of more bytes than units only comes with a multi-byte code
    // page: shorten it by whole characters until it fits.
    std::size_t units = length;
    int bytes = bytesFor(units);
    while (units > 0 && (bytes <= 0 || static_cast<std::size_t>(bytes) > maxBytes)) {
        --units;
        if (units > 0 && isHighSurrogate(static_cast<unsigned>(text[units - 1]) & 0xFFFF))
            --units;
        bytes = bytesFor(units);
    }
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (!out.empty())
        WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(units), out.data(), bytes, nullptr, nullptr);
    if (exact) {
        // Exact when the bytes convert back to the very units they came
        // from: a character the code page lacks became its default
        // character, or a similar one (best fit), and does not.
        std::wstring back(units, L'\0');
        const int backUnits = out.empty() ? 0
                                          : MultiByteToWideChar(CP_ACP, 0, out.data(), static_cast<int>(out.size()),
                                                                back.data(), static_cast<int>(back.size()));
        *exact = static_cast<std::size_t>(backUnits) == units && back.compare(0, units, text, units) == 0;
        wipeMemory(back.data(), back.size() * sizeof(wchar_t));
    }
    return out;
}

}  // namespace valdrin::platform
