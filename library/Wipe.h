#pragma once

// How the library overwrites memory that held secrets; what the toolkit
// frees is wiped by its free hook (platform/Wipe.h).

#include <cstddef>
#include <string>

namespace valdrin {

// Overwrites `size` bytes at `data` with zeros, in a way the compiler keeps.
void wipeMemory(void* data, std::size_t size);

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
