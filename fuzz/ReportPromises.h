#pragma once

// What a failed call's report promises whatever the answer was: three lines
// (the code, the quoted reason, the detail), no control character in them
// but their line ends, and none of the secrets in any form the masking
// covers.

#include <string>
#include <string_view>
#include <vector>

namespace valdrin::fuzz {

// The forms of `secret` a field could carry it in once the toolkit has read
// the peer's text: its bytes, its bytes read as Latin-1 in UTF-8, what the
// toolkit keeps of its UTF-8 characters in one byte, and its Base64 form,
// with and without its padding, in either alphabet.
std::vector<std::string> formsOf(std::string_view secret);

// Of `forms`, those no text of the toolkit's own could hold, whatever the
// input: those with a byte beyond ASCII or a backslash (the toolkit's texts
// are ASCII, without one; the report's escapes write one).
std::vector<std::string> formsNoToolkitTextHolds(std::vector<std::string> forms);

// Empty when `report` keeps its promises, else what it breaks; each of
// `forms` is looked for in each field.
std::string brokenPromise(std::string_view report, const std::vector<std::string>& forms);

}  // namespace valdrin::fuzz
