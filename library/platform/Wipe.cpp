#include "Platform.h"

#include <cstring>

namespace valdrin::platform {
namespace {

// Tells the compiler that the memory at `data` may be read after all, so
// that stores to it are kept, in order, and not merged into a call.
inline void keep(void* data) { __asm__ __volatile__("" : : "r"(data) : "memory"); }

}  // namespace

// In blocks of 128 bytes, each copied from zeros as a few wide stores: as
// fast as a fill and without the byte-wide string instructions that a
// library's memset picks for large sizes, which cost one instruction a byte
// on simpler processors and under instrumentation.
void wipeMemory(void* data, std::size_t size) {
    static constexpr unsigned char zeros[128] = {};
    auto* at = static_cast<unsigned char*>(data);
    for (; size >= sizeof zeros; at += sizeof zeros, size -= sizeof zeros) {
        std::memcpy(at, zeros, sizeof zeros);
        keep(at);
    }
    std::memcpy(at, zeros, size);
    keep(data);
}

}  // namespace valdrin::platform
