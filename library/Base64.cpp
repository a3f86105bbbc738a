/*
 * Encodes bytes as Base64, three at a time, into a string sized beforehand.
 */
#include "Base64.h"

namespace valdrin {

void encodeBase64(std::string_view input, std::string& output) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    output.clear();
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    output.resize((input.size() + 2) / 3 * 4);
    char* out = output.data();

    // Zeros stand in past the end, completing a last group of one or two bytes.
    const auto byte = [&](std::size_t i) {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : 0u;
    };
    for (std::size_t i = 0; i < input.size(); i += 3, out += 4) {
        const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        const std::size_t left = input.size() - i;
        out[0] = alphabet[group >> 18 & 63];
        out[1] = alphabet[group >> 12 & 63];
        out[2] = left > 1 ? alphabet[group >> 6 & 63] : '=';
        out[3] = left > 2 ? alphabet[group & 63] : '=';
    }
}

}  // namespace valdrin
