#pragma once

// Unicode text in the two encodings the library meets: UTF-8, in which all
// text crosses it, and UTF-16, in which Windows names things.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace valdrin {

// One character of a text: its code and the number of bytes (or units) it
// takes.
struct Character {
    std::uint32_t code = 0;
    std::size_t size = 0;
};

// Whether a UTF-8 sequence may stand for a surrogate code point: in the
// generalised form ("WTF-8") in which a Windows name with unpaired
// surrogates travels, and nowhere else.
enum class Surrogates { refused, allowed };

// The UTF-8 sequence that `text` starts with, or a size of 0 when it starts
// with none (or is empty): overlong forms and code points past U+10FFFF are
// none, nor are surrogates unless `surrogates` allows them.
Character decodeUtf8(std::string_view text, Surrogates surrogates = Surrogates::refused);

// The well-formed UTF-8 sequence that the non-empty `text` starts with, or
// else its first byte alone, read as Latin-1.
Character firstCharacter(std::string_view text);

inline constexpr std::size_t maxUtf8Bytes = 4;

// `code` (at most U+10FFFF; a surrogate too) in UTF-8 at `out`, which has
// room for maxUtf8Bytes: returns the end of what was written.
char* encodeUtf8(std::uint32_t code, char* out);

constexpr bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point of the UTF-16 pair `high`, `low`.
constexpr std::uint32_t pairedCode(std::uint32_t high, std::uint32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// `code` (at most U+10FFFF) in UTF-16 at `out`, which has room for two
// units: returns the number of units written, 1 or 2.
std::size_t encodeUtf16(std::uint32_t code, char16_t* out);

}  // namespace valdrin
