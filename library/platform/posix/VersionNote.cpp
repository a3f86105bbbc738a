// The library's version, the endpoint it calls and the service namespace it
// speaks, carried in ELF notes of its own (owner "Valdrin"; types 1, 2 and 3)
// so that a tool can read them from the loaded image or the file
// (`readelf -n`) without a second export or a call.

#include "Valdrin.h"

#include <cstddef>
#include <cstdint>

namespace {

template <std::size_t TextSize>
struct Note {
    std::uint32_t nameSize;
    std::uint32_t descriptionSize;
    std::uint32_t type;
    char name[8];                              // "Valdrin" and its NUL: 4-byte aligned
    char description[(TextSize + 3) / 4 * 4];  // the text and its NUL, NUL-padded
};

// One object, so that the notes lie back to back, each a multiple of 4 bytes.
struct Notes {
    Note<sizeof VALDRIN_VERSION> version;
    Note<sizeof VALDRIN_SERVICE_ENDPOINT> endpoint;
    Note<sizeof VALDRIN_SERVICE_NAMESPACE> serviceNamespace;
};

// The assembler makes a section named .note.* a note section, and the linker
// puts it in the image's note segment.
__attribute__((section(".note.valdrin.version"), used, aligned(4))) const Notes notes = {
    {8, sizeof VALDRIN_VERSION, 1, "Valdrin", VALDRIN_VERSION},
    {8, sizeof VALDRIN_SERVICE_ENDPOINT, 2, "Valdrin", VALDRIN_SERVICE_ENDPOINT},
    {8, sizeof VALDRIN_SERVICE_NAMESPACE, 3, "Valdrin", VALDRIN_SERVICE_NAMESPACE},
};

}  // namespace
