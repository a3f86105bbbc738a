#pragma once

// UTF-8 text to and from the UTF-16 of the system's wide-character
// functions, as the library converts it, and the system's error texts.

#include "platform/win32/WideText.h"

#include <string>

namespace tool {

using valdrin::platform::toWide;
inline std::string toUtf8(const std::wstring& wide) { return valdrin::platform::toUtf8(wide.data(), wide.size()); }

// The system's text for error `code`, its inserts filled with `argument`.
std::string systemMessage(unsigned long code, const std::wstring& argument);

}  // namespace tool
