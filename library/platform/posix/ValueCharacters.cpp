/*
 * Tells UTF-8 from Latin-1 by decoding the value from its start, as far as the cut reaches; one
 * sequence that does not decode turns the whole cut to Latin-1.
 */
#include "ValueCharacters.h"
#include "../../Utf8.h"

namespace valdrin::platform {
namespace {

std::string asLatin1(std::string_view bytes) {
    std::string characters;
    characters.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        char encoded[maxUtf8Bytes];
        characters.append(encoded, encodeUtf8(static_cast<unsigned char>(c), encoded));
    }
    return characters;
}

}  // namespace

std::string valueCharacters(std::string_view cut, std::string_view whole) {
    std::size_t at = 0;
    while (at < cut.size()) {
        // Decoded from `whole`, not `cut`, so that a character the cut splits still counts as
        // valid.
        const std::size_t length = decodeUtf8(whole.substr(at)).size;
        if (length == 0)
            return asLatin1(cut);
        if (at + length > cut.size())
            break;  // a character the cut splits: left out
        at += length;
    }
    return std::string(cut.substr(0, at));
}

}  // namespace valdrin::platform
