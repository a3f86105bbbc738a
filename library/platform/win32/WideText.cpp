#include "WideText.h"

#include "../../Wipe.h"

#include <windows.h>

namespace valdrin::platform {
namespace {

bool isHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

char* appendUtf8(char* out, char32_t point) {
    if (point < 0x80) {
        *out++ = static_cast<char>(point);
    } else if (point < 0x800) {
        *out++ = static_cast<char>(0xC0 | (point >> 6));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (point >> 12));
        *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (point >> 18));
        *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

// The length of the sequence that `lead` starts, or 0 when it starts none.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

std::size_t utf8Of(const wchar_t* text, std::size_t length, bool keepUnpaired, char* out) {
    char* const start = out;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned unit = static_cast<unsigned>(text[i]) & 0xFFFF;
        if (isHighSurrogate(unit) && i + 1 < length && isLowSurrogate(text[i + 1] & 0xFFFF)) {
            const unsigned low = static_cast<unsigned>(text[++i]) & 0xFFFF;
            out = appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            out = appendUtf8(out, keepUnpaired ? unit : 0xFFFD);
        } else {
            out = appendUtf8(out, unit);
        }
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
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = sequenceLength(lead);
        char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool whole = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            whole = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        // Overlong forms and code points past U+10FFFF name nothing: U+FFFD.
        if (!whole || (length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF))) {
            out += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        if (point >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(point);
        }
        i += length;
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
