#pragma once

// How the values of the settings file are shown: what TIMEOUT means, and
// texts made safe to print.

#include "platform/ProfileRules.h"

#include <optional>
#include <string>
#include <vector>

namespace tool {

struct TimeoutMeaning {
    std::string text;                   // what the value means for a call
    std::vector<std::string> warnings;  // what in it asks for attention
};

// `written`: the TIMEOUT key's text as the file holds it; `reading`: how a
// call reads it (nothing: the key is missing); `value`: what a call takes.
TimeoutMeaning timeoutMeaning(const std::string& written, const std::optional<valdrin::platform::ProfileInteger>& reading,
                              int value);

// `text` with control characters and backslashes escaped C-style, so that it
// stays on its line and cannot drive a terminal.
std::string printable(const std::string& text);

// The number of characters of `text`: of UTF-8 characters when it is UTF-8,
// else of bytes (the file's own single-byte characters).
std::size_t characterCount(const std::string& text);

// Whether `bytes` are UTF-8, as a service that reads the password's bytes
// as UTF-8 needs them.
bool isUtf8(const std::string& bytes);
// Whether `text` holds a byte above 0x7F.
bool hasNonAscii(const std::string& text);

}  // namespace tool
