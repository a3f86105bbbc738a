#pragma once

#include "SecretMatcher.h"

#include <cstddef>
#include <string>
#include <string_view>

struct soap;

namespace valdrin {

// A field of the report is printed with at most this many bytes; a longer
// one is cut at a whole character, escape or mask and ends in the marker.
inline constexpr std::size_t printedFieldLimit = 1024;
inline constexpr std::string_view fieldCutMarker = "... [cut]";
inline constexpr std::size_t printedFieldCapacity = printedFieldLimit + fieldCutMarker.size() + 1;  // and its NUL

// Writes `text` as the report prints a field into `out`, which holds
// printedFieldCapacity bytes, zero-terminated, and returns its length:
// - every occurrence of a non-empty secret becomes "***", also where the
//   text writes its characters as XML does: as character references (the
//   five named ones, decimal or hexadecimal), in UTF-8 or in one byte, with
//   CDATA sections opening or closing between them (a Base64 secret also
//   in the other ways its kind allows);
// - control characters (C0, DEL and C1, as one byte or in UTF-8), the
//   characters that move or hide text without showing (Unicode's format
//   characters: the bidirectional ones, zero-width ones and the like; the
//   line and paragraph separators) and the backslash are escaped as in C:
//   \n \r \t \\, the others \xhh by byte;
// - it is cut after printedFieldLimit bytes, the marker added;
// - what it prints is judged again: a secret it would show, spelt by an
//   escape or completed by a mask, is masked with the pieces it spans.
std::size_t printableField(std::string_view text, Secrets secrets, char* out,
                           FieldReading reading = FieldReading::text) noexcept;

// soap_set_receiver_error, which writes through the context's fault record:
// where that record cannot be made for want of memory, only the error is
// set, and the report then says that memory ran out. Returns `error`.
int setReceiverError(soap& context, const char* string, const char* detail, int error);

// The toolkit's three-line fault report of `context`, as soap_print_fault
// writes it, with every field (fault code, SOAP 1.2 subcode, string,
// detail) made printable as above; a field that cannot be made so for want
// of memory is printed as "***". Its memory for the fields is wiped before
// it is freed; the report itself is the caller's to wipe. A message the toolkit composed itself (on
// Windows the system's error texts end in CR LF) is printed without its
// trailing line end, and where it holds no text of the system for the
// socket error it stands for, the error's number is named. Empty when the
// context holds no error; the context's fault is left as it was, apart from
// the toolkit's default code and string.
std::string faultReport(soap& context, Secrets secrets);

}  // namespace valdrin
