#include "Wipe.h"

#include "platform/Wipe.h"

#include <cstdlib>
#include <cstring>

namespace valdrin {
namespace {

// Tells the compiler that the memory at `data` may be read after all, so
// that stores to it are kept, in order, and not merged into a call.
inline void keep(void* data) { __asm__ __volatile__("" : : "r"(data) : "memory"); }

template <class Text>
void wipeText(Text& text) {
    text.resize(text.capacity());  // no reallocation: the characters stay where they are
    wipeMemory(text.data(), text.size() * sizeof(typename Text::value_type));
    text.clear();
}

}  // namespace

// In blocks of 256 bytes, each copied from zeros as a few wide stores,
// without the byte-wide string instructions a memset may pick for large
// sizes (docs/performance.md).
void wipeMemory(void* data, std::size_t size) {
    static constexpr unsigned char zeros[256] = {};
    auto* at = static_cast<unsigned char*>(data);
    for (; size >= sizeof zeros; at += sizeof zeros, size -= sizeof zeros) {
        std::memcpy(at, zeros, sizeof zeros);
        keep(at);
    }
    std::memcpy(at, zeros, size);
    keep(data);
}

void wipeAndFree(void* block) {
    if (!block)
        return;
    wipeMemory(block, platform::allocatedSize(block));
    std::free(block);
}

void wipe(std::string& text) { wipeText(text); }
void wipe(std::wstring& text) { wipeText(text); }

}  // namespace valdrin
