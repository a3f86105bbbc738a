#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace valdrin {

// One character of a text: its code and the number of bytes it takes.
struct Character {
    std::uint32_t code = 0;
    std::size_t size = 0;
};

// The well-formed UTF-8 sequence that the non-empty `text` starts with, or
// else its first byte alone, read as Latin-1.
Character firstCharacter(std::string_view text);

}  // namespace valdrin
