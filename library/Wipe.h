#pragma once

// How the library and the toolkit's runtime overwrite memory that held
// secrets.

#include <cstddef>
#include <string>

namespace valdrin {

// Overwrites `size` bytes at `data` with zeros, in a way the compiler keeps.
void wipeMemory(void* data, std::size_t size);

// The toolkit's way of freeing memory (SOAP_FREE, WipingObjects.h): the
// blocks it frees held what it sent and read, which may include a secret
// the peer repeated, so each is wiped whole before it is freed. Null is
// ignored.
void wipeAndFree(void* block);

// Overwrites every byte that `text` holds, its spare capacity included, in a
// way the compiler keeps, and leaves it empty.
void wipe(std::string& text);
void wipe(std::wstring& text);

// A text that is wiped when it goes, whichever way its scope is left.
struct WipedText {
    std::string text;
    WipedText() = default;
    WipedText(std::string value) : text(std::move(value)) {}
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;
    ~WipedText() { wipe(text); }
};

}  // namespace valdrin
