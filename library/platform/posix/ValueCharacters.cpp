#include "ValueCharacters.h"

namespace valdrin::platform {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// when none starts there (a stray byte, an overlong form, a surrogate, a
// code point past U+10FFFF, or a sequence cut short).
std::size_t sequenceAt(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // what the second byte may be
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(byte(i)))
            return 0;
    return length;
}

std::string asLatin1(std::string_view bytes) {
    std::string characters;
    characters.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            characters += c;
        } else {
            characters += static_cast<char>(0xC0 | (byte >> 6));
            characters += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return characters;
}

}  // namespace

std::string valueCharacters(std::string_view cut, std::string_view whole) {
    std::size_t at = 0;
    while (at < cut.size()) {
        const std::size_t length = sequenceAt(whole.substr(at));
        if (length == 0)
            return asLatin1(cut);
        if (at + length > cut.size())
            break;  // a character the cut splits: left out
        at += length;
    }
    return std::string(cut.substr(0, at));
}

}  // namespace valdrin::platform
