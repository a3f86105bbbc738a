/*
 * Encodes three bytes at a time into four characters, padding the last group with "=" when the
 * input runs out.
 */
#include "Base64.h"

namespace valdrin {

void encodeBase64(std::string_view input, std::string& output) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    output.clear();
    output.reserve((input.size() + 2) / 3 * 4);

    // Bytes past the end read as zero: "M" alone gives the group 0x4D0000, hence "TQ" and, with
    // one byte left, "==".
    const auto byte = [&](std::size_t i) {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : 0u;
    };
    for (std::size_t i = 0; i < input.size(); i += 3) {
        const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        const std::size_t left = input.size() - i;
        output += alphabet[group >> 18 & 63];
        output += alphabet[group >> 12 & 63];
        output += left > 1 ? alphabet[group >> 6 & 63] : '=';
        output += left > 2 ? alphabet[group & 63] : '=';
    }
}

}  // namespace valdrin
