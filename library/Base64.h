#pragma once

#include <string>
#include <string_view>

namespace valdrin {

// Replaces `output` with the Base64 form of `input` (RFC 4648 section 4:
// standard alphabet, "=" padding, no line breaks).
void encodeBase64(std::string_view input, std::string& output);

}  // namespace valdrin
