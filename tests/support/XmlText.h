#pragma once

// Reading a message as an XML parser of the platform reads it (expat on
// Linux, the system's XmlLite on Windows): what a service on another stack
// would take from the bytes the library sent.

#include <optional>
#include <string>

namespace valdrin::test {

// The text of the first element whose local name is `localName`, in UTF-8
// as the parser decoded it; nothing when the document is not well-formed
// or has no such element. "<name/>" has the empty text.
std::optional<std::string> xmlElementText(const std::string& document, const std::string& localName);

}  // namespace valdrin::test
