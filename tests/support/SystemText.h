#pragma once

// Windows: the system's own text for an error, to hold the report's against.

#ifdef _WIN32

#include <string>

namespace valdrin::test {

// The text FormatMessageW gives for `error` in this process's language, in
// UTF-8 and without its line end.
std::string systemErrorText(int error);

// Whether `text` holds a character outside ASCII: under code pages 1251 and
// 932 the system's texts are Russian and Japanese, and a test of their
// characters must see that they are.
bool beyondAscii(const std::string& text);

}  // namespace valdrin::test

#endif
