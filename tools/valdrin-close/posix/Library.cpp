/*
 * Loads the library with dlopen and reads the texts it carries from its ELF notes in memory,
 * without calling into it. The address of the resolved function serves as the landmark: the walk
 * over the loaded objects stops at the one whose segments contain it, and that object's notes are
 * searched. The handle is held until destruction, which keeps the function and the notes mapped.
 */
#include "../Library.h"

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace tool {
namespace {

// The notes the library carries its texts in: owner "Valdrin", type 1 the
// version, 2 the endpoint, 3 the service namespace.
constexpr char noteOwner[] = "Valdrin";

struct NoteSearch {
    const void* address;  // inside the library
    ElfW(Word) type;
    std::string text;
};

bool holds(const dl_phdr_info& object, const void* address) {
    const auto at = reinterpret_cast<ElfW(Addr)>(address);
    for (ElfW(Half) i = 0; i < object.dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = object.dlpi_phdr[i];
        const ElfW(Addr) start = object.dlpi_addr + segment.p_vaddr;
        // The addresses are unsigned, so the order of the tests matters: at - start would wrap
        // round if at lay below start.
        if (segment.p_type == PT_LOAD && at >= start && at - start < segment.p_memsz)
            return true;
    }
    return false;
}

// Walks the notes one after another: header, name, description, the last two each padded to the
// alignment. Gives an empty string if none matches.
std::string noteIn(const char* notes, std::size_t size, std::size_t alignment, ElfW(Word) type) {
    // Rounds up to a multiple of the alignment: with 4, 5 becomes 8 and 8 stays 8.
    const auto padded = [alignment](std::size_t n) { return (n + alignment - 1) / alignment * alignment; };
    for (std::size_t at = 0; at + sizeof(ElfW(Nhdr)) <= size;) {
        ElfW(Nhdr) header;
        std::memcpy(&header, notes + at, sizeof header);
        const std::size_t name = at + sizeof header;
        const std::size_t description = name + padded(header.n_namesz);
        const std::size_t next = description + padded(header.n_descsz);
        // A note that claims to run past the segment ends the search before its name or
        // description is read.
        if (next > size)
            break;
        // The owner's size counts its closing NUL, on both sides of the comparison.
        if (header.n_type == type && header.n_namesz == sizeof noteOwner &&
            std::memcmp(notes + name, noteOwner, sizeof noteOwner) == 0)
            return std::string(notes + description, strnlen(notes + description, header.n_descsz));
        at = next;
    }
    return {};
}

// Called by dl_iterate_phdr for each loaded object: 0 goes on to the next, 1 ends the walk, even
// when the right object has no such note.
int findNote(dl_phdr_info* object, std::size_t, void* data) {
    auto& search = *static_cast<NoteSearch*>(data);
    if (!holds(*object, search.address))
        return 0;
    for (ElfW(Half) i = 0; i < object->dlpi_phnum && search.text.empty(); ++i) {
        const ElfW(Phdr)& segment = object->dlpi_phdr[i];
        if (segment.p_type == PT_NOTE)
            search.text = noteIn(reinterpret_cast<const char*>(object->dlpi_addr + segment.p_vaddr),
                                 segment.p_memsz, segment.p_align >= 8 ? 8 : 4, search.type);
    }
    return 1;
}

}  // namespace

Library::Library(const std::string& path) {
    // RTLD_NOW makes a library with unresolved functions fail here, with a message, and not in the
    // middle of a call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* text = dlerror();
        error_ = "cannot load " + path + ": " + (text ? text : "unknown error");
        return;
    }
    closeTramok_ = reinterpret_cast<CloseTramok>(dlsym(handle_, "Valdrin_API_closeTramok"));
    if (!closeTramok_) {
        const char* text = dlerror();
        error_ = path + " has no Valdrin_API_closeTramok: " + (text ? text : "unknown error");
    }
}

Library::~Library() {
    if (handle_)
        dlclose(handle_);
}

std::string Library::carried(int which) const {
    NoteSearch search{reinterpret_cast<const void*>(closeTramok_), static_cast<ElfW(Word)>(which), {}};
    dl_iterate_phdr(findNote, &search);
    return search.text;
}

const void* Library::module() const { return reinterpret_cast<const void*>(closeTramok_); }

}  // namespace tool
