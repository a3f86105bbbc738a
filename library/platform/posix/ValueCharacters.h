#pragma once

// The characters a value of the settings file spells, for a file whose
// encoding nothing declares: UTF-8 when its bytes are valid UTF-8, else
// Latin-1, one character a byte.

#include <string>
#include <string_view>

namespace valdrin::platform {

// The characters of `cut`, the first bytes of the value `whole`, in UTF-8.
// When `whole` is valid UTF-8 as far as `cut` reaches, they are `cut`'s own
// bytes, less a character that the cut splits; otherwise each byte of `cut`
// is the Latin-1 character of its value.
std::string valueCharacters(std::string_view cut, std::string_view whole);

}  // namespace valdrin::platform
