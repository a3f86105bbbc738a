// The library's version, carried in an ELF note of its own (owner "Valdrin",
// type 1) so that a tool can read it from the loaded image or the file
// (`readelf -n`) without a second export.

#include "Valdrin.h"

#include <cstdint>

namespace {

struct VersionNote {
    std::uint32_t nameSize;
    std::uint32_t descriptionSize;
    std::uint32_t type;
    char name[8];                                           // "Valdrin" and its NUL: 4-byte aligned
    char description[(sizeof VALDRIN_VERSION + 3) / 4 * 4];  // the version string, NUL-padded
};

// The assembler makes a section named .note.* a note section, and the linker
// puts it in the image's note segment.
__attribute__((section(".note.valdrin.version"), used, aligned(4)))
const VersionNote versionNote = {sizeof versionNote.name, sizeof VALDRIN_VERSION, 1, "Valdrin", VALDRIN_VERSION};

}  // namespace
