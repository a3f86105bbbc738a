#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

struct soap;

namespace valdrin {

// `text` with every occurrence of each non-empty secret replaced by "***".
std::string maskSecrets(std::string text, std::initializer_list<std::string_view> secrets);

// Writes the toolkit's three-line fault report of `context` to `out`, with
// the secrets masked wherever the peer's fault code, subcode, string or
// detail repeat them. Nothing is written when the context holds no error.
void printFaultReport(soap& context, std::initializer_list<std::string_view> secrets, std::FILE* out);

}  // namespace valdrin
