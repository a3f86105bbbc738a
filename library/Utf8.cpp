/*
 * Decodes one UTF-8 sequence at a time and encodes single code points as UTF-8 or UTF-16. Decoding
 * checks strictly and signals failure by a size of 0; the encoders check nothing and rely on the
 * caller for a valid code and enough room.
 */
#include "Utf8.h"

namespace valdrin {

Character decodeUtf8(std::string_view text, Surrogates surrogates) {
    if (text.empty())
        return {};
    const auto byteAt = [text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t size = 0;
    std::uint32_t code = 0, least = 0;
    // Continuation bytes, 0xC0, 0xC1 and anything above 0xF4 match no branch, so size stays 0 and
    // they are refused.
    if (lead >= 0xC2 && lead <= 0xDF)
        size = 2, code = lead & 0x1Fu, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        size = 3, code = lead & 0x0Fu, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        size = 4, code = lead & 0x07u, least = 0x10000;
    if (size == 0 || size > text.size())
        return {};
    // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    for (std::size_t i = 1; i < size; ++i) {
        if ((byteAt(i) & 0xC0) != 0x80)
            return {};
        code = code << 6 | (byteAt(i) & 0x3Fu);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below its least of 0x800,
    // and F4 90 80 80 to 0x110000.
    if (code < least || code > 0x10FFFF || (surrogate && surrogates == Surrogates::refused))
        return {};
    return {code, size};
}

Character firstCharacter(std::string_view text) {
    const Character character = decodeUtf8(text);
    // The size is at least 1, so a loop that advances by it always moves on.
    return character.size ? character : Character{static_cast<unsigned char>(text[0]), 1};
}

char* encodeUtf8(std::uint32_t code, char* out) {
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

std::size_t encodeUtf16(std::uint32_t code, char16_t* out) {
    if (code < 0x10000) {
        out[0] = static_cast<char16_t>(code);
        return 1;
    }
    // For U+1F600 the offset is 0xF600, which splits into 0x3D and 0x200 and gives D83D DE00.
    out[0] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    return 2;
}

}  // namespace valdrin
