// A Windows host that loads the library and prints the stack protector's
// guard it was given at load, as hexadecimal digits: found through the
// symbol table that the unstripped DLL of the build carries.
//
// usage: stackGuardHost <library>     exit status 0, or 2 when it cannot tell

#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The guard's name in the symbol table: C names carry a leading underscore
// on 32-bit Windows.
constexpr const char* guardName = sizeof(void*) == 8 ? "__stack_chk_guard" : "___stack_chk_guard";

template <typename T>
bool readAt(const std::string& file, std::size_t at, T& value) {
    if (at + sizeof(T) > file.size())
        return false;
    std::memcpy(&value, file.data() + at, sizeof(T));
    return true;
}

// The guard's place in the loaded image (its RVA), from the file's COFF
// symbol table; 0 when it is not there.
DWORD guardRva(const std::string& file) {
    IMAGE_DOS_HEADER dos;
    IMAGE_FILE_HEADER header;
    if (!readAt(file, 0, dos) || !readAt(file, static_cast<std::size_t>(dos.e_lfanew) + 4, header))
        return 0;
    const std::size_t sections = static_cast<std::size_t>(dos.e_lfanew) + 4 + sizeof header + header.SizeOfOptionalHeader;
    const std::size_t strings = header.PointerToSymbolTable + header.NumberOfSymbols * std::size_t{IMAGE_SIZEOF_SYMBOL};
    for (DWORD i = 0; i < header.NumberOfSymbols; ++i) {
        IMAGE_SYMBOL symbol;
        if (!readAt(file, header.PointerToSymbolTable + i * std::size_t{IMAGE_SIZEOF_SYMBOL}, symbol))
            return 0;
        const std::string name =
            symbol.N.Name.Short ? std::string(reinterpret_cast<const char*>(symbol.N.ShortName),
                                              strnlen(reinterpret_cast<const char*>(symbol.N.ShortName), 8))
                                : std::string(file.c_str() + std::min<std::size_t>(file.size(), strings + symbol.N.Name.Long));
        IMAGE_SECTION_HEADER section;
        if (name == guardName && symbol.SectionNumber > 0 &&
            readAt(file, sections + (symbol.SectionNumber - 1) * sizeof section, section))
            return section.VirtualAddress + symbol.Value;
        i += symbol.NumberOfAuxSymbols;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const DWORD rva = guardRva(file);
    const HMODULE library = LoadLibraryA(argv[1]);
    if (!rva || !library)
        return 2;
    std::uintptr_t guard = 0;
    std::memcpy(&guard, reinterpret_cast<const char*>(library) + rva, sizeof guard);
    std::printf("%" PRIxPTR "\n", guard);
    return 0;
}
