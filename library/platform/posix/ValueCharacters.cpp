#include "ValueCharacters.h"
#include "../../Utf8.h"

namespace valdrin::platform {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or
// 0 when none starts there.
std::size_t sequenceAt(std::string_view text) {
    const Character character = firstCharacter(text);
    return character.size > 1 || character.code < 0x80 ? character.size : 0;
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
