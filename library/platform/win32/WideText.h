#pragma once

// Text between the platform seam and the system's wide-character functions.
//
// Paths cross the seam as UTF-8 and Windows names them in UTF-16. A Windows
// file name may hold any 16-bit units, unpaired surrogates included; those
// travel in the three-byte form UTF-8 would give their code points
// (generalised UTF-8, "WTF-8"), so that every name comes back unchanged.

#include <cstddef>
#include <string>

namespace valdrin::platform {

std::string toUtf8(const wchar_t* text, std::size_t length);
std::wstring toWide(const std::string& utf8);

// Text as characters, in well-formed UTF-8: an unpaired surrogate, which
// names no character, becomes U+FFFD.
std::string charactersToUtf8(const wchar_t* text, std::size_t length);
// The same into `out`, which holds three bytes for each unit of `text`,
// without allocating: the number of bytes written.
std::size_t charactersToUtf8(const wchar_t* text, std::size_t length, char* out);

// The first `maxBytes` bytes' worth of whole characters of `text` in the ANSI
// code page, as the system's A functions would give them; unmappable
// characters become the code page's default character. `exact`, when
// given, tells whether the bytes hold exactly those characters.
std::string toAnsi(const wchar_t* text, std::size_t length, std::size_t maxBytes, bool* exact = nullptr);

}  // namespace valdrin::platform
