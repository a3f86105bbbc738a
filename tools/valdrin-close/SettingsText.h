#pragma once

// How the values of the settings file are shown: what TIMEOUT means, and
// texts made safe to print.

#include <string>

namespace tool {

struct TimeoutMeaning {
    std::string text;     // what the value means for a call
    std::string warning;  // empty unless the value asks for attention
};

// `found` and `written`: the TIMEOUT key as the file holds it; `value`: what a
// call takes from it.
TimeoutMeaning timeoutMeaning(bool found, const std::string& written, int value);

// `text` with control characters and backslashes escaped C-style, so that it
// stays on its line and cannot drive a terminal.
std::string printable(const std::string& text);

// The number of characters of `text`: of UTF-8 characters when it is UTF-8,
// else of bytes (the file's own single-byte characters).
std::size_t characterCount(const std::string& text);

}  // namespace tool
