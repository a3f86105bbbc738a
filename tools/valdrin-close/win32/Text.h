#pragma once

// UTF-8 text to and from the UTF-16 of the system's wide-character functions.

#include <string>

namespace tool {

std::wstring toWide(const std::string& utf8);
std::string toUtf8(const std::wstring& wide);

// The system's text for error `code`, its inserts filled with `argument`.
std::string systemMessage(unsigned long code, const std::wstring& argument);

}  // namespace tool
