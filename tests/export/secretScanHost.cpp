// A host process that makes one call of the export and then searches all of
// its own readable memory for secrets: whatever the library or the toolkit
// left behind is found there, and nothing of the test's own is.
//
// usage: secretScanHost <library> <resultFile> <maskedSecret>...
// Each secret comes as hexadecimal digits of its bytes XOR 0x5A, so that the
// process never holds it in the clear itself: the search unmasks byte by
// byte as it compares. <resultFile> gets one line:
//   result=R returnCode=N found=F1,F2,...   (copies of each secret found)

#include "Valdrin.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr unsigned char maskByte = 0x5A;
using Masked = std::vector<unsigned char>;

Masked fromHex(const char* hex) {
    Masked bytes;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        bytes.push_back(static_cast<unsigned char>(std::strtoul(std::string(p, 2).c_str(), nullptr, 16)));
    return bytes;
}

// Copies of the secret `masked` stands for in `size` bytes at `data`.
std::size_t countIn(const unsigned char* data, std::size_t size, const Masked& masked) {
    std::size_t found = 0;
    for (std::size_t i = 0; masked.size() <= size && i <= size - masked.size(); ++i) {
        std::size_t j = 0;
        while (j < masked.size() && (data[i + j] ^ maskByte) == masked[j])
            ++j;
        found += j == masked.size();
    }
    return found;
}

// Calls `visit(address, size)` for every readable region of the process.
// What it reads the list into is made beforehand (`maps`, with room for the
// whole list), so that it allocates nothing.
template <class Visit>
void forEachReadableRegion(std::vector<char>& maps, Visit visit) {
#ifdef _WIN32
    (void)maps;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    auto* address = static_cast<unsigned char*>(system.lpMinimumApplicationAddress);
    MEMORY_BASIC_INFORMATION region;
    while (address < system.lpMaximumApplicationAddress && VirtualQuery(address, &region, sizeof region)) {
        const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        if (region.State == MEM_COMMIT && (region.Protect & readable) && !(region.Protect & PAGE_GUARD))
            visit(static_cast<std::uintptr_t>(reinterpret_cast<std::uintptr_t>(region.BaseAddress)), region.RegionSize);
        address = static_cast<unsigned char*>(region.BaseAddress) + region.RegionSize;
    }
#else
    const int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file == -1)
        std::exit(2);
    std::size_t filled = 0;
    for (ssize_t got; filled + 1 < maps.size() && (got = read(file, maps.data() + filled, maps.size() - 1 - filled)) > 0;)
        filled += static_cast<std::size_t>(got);
    close(file);
    if (filled + 1 >= maps.size())
        std::exit(2);  // the list did not fit
    maps[filled] = '\0';
    // Read whole before visiting: the visits change the list.
    for (const char* line = maps.data(); *line;) {
        unsigned long start = 0, end = 0;
        char permissions[5] = "";
        if (std::sscanf(line, "%lx-%lx %4s", &start, &end, permissions) == 3 && permissions[0] == 'r')
            visit(start, end - start);
        const char* next = std::strchr(line, '\n');
        line = next ? next + 1 : line + std::strlen(line);
    }
#endif
}

// Reads memory through the system, so that a region that turns out not to
// be readable fails the read instead of the process.
class MemoryReader {
  public:
#ifdef _WIN32
    std::size_t read(std::uintptr_t address, unsigned char* into, std::size_t size) const {
        SIZE_T got = 0;
        return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(address), into, size, &got) ? got
                                                                                                            : 0;
    }
#else
    MemoryReader() : memory_(open("/proc/self/mem", O_RDONLY | O_CLOEXEC)) {}
    ~MemoryReader() { close(memory_); }
    std::size_t read(std::uintptr_t address, unsigned char* into, std::size_t size) const {
        const ssize_t got = pread(memory_, into, size, static_cast<off_t>(address));
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

  private:
    int memory_;
#endif
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <library> <resultFile> <maskedSecret>...\n", argv[0]);
        return 2;
    }
#ifdef _WIN32
    const char* const nowhere = "NUL";
#else
    const char* const nowhere = "/dev/null";
#endif
    if (!std::freopen(nowhere, "w", stderr))  // the library's report: the suite checks it elsewhere
        return 2;
    std::vector<Masked> secrets;
    for (int i = 3; i < argc; ++i)
        secrets.push_back(fromHex(argv[i]));

    using CloseTramok = int(VALDRIN_CALL*)(int*);
#ifdef _WIN32
    HMODULE module = LoadLibraryA(argv[1]);
    const auto closeTramok = module ? reinterpret_cast<CloseTramok>(reinterpret_cast<void (*)()>(
                                          GetProcAddress(module, "Valdrin_API_closeTramok")))
                                    : nullptr;
#else
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    const auto closeTramok =
        module ? reinterpret_cast<CloseTramok>(dlsym(module, "Valdrin_API_closeTramok")) : nullptr;
#endif
    if (!closeTramok)
        return 2;
    // Everything the search needs is made before the call: memory allocated
    // after it could land on what the call freed and hide it.
    std::vector<std::size_t> found(secrets.size(), 0);
    constexpr std::size_t chunkSize = 1 << 16;
    std::vector<unsigned char> chunk(chunkSize + 1024);
    const MemoryReader memory;
    std::vector<char> maps(1 << 20);

    int returnCode = 4242;
    const int result = closeTramok(&returnCode);

    {
        forEachReadableRegion(maps, [&](std::uintptr_t start, std::size_t size) {
            // Chunks overlap by the longest secret, so none is missed at a seam.
            constexpr std::size_t overlap = 1024;
            for (std::size_t offset = 0; offset < size; offset += chunkSize) {
                const std::size_t want = std::min(size - offset, chunkSize + overlap);
                const std::size_t got = memory.read(start + offset, chunk.data(), want);
                for (std::size_t s = 0; s < secrets.size(); ++s)
                    found[s] += countIn(chunk.data(), std::min(got, chunkSize + secrets[s].size() - 1), secrets[s]);
            }
        });
    }

    std::FILE* out = std::fopen(argv[2], "w");
    if (!out)
        return 2;
    std::fprintf(out, "result=%d returnCode=%d found=", result, returnCode);
    for (std::size_t s = 0; s < found.size(); ++s)
        std::fprintf(out, "%s%zu", s ? "," : "", found[s]);
    std::fputc('\n', out);
    return std::fclose(out) == 0 ? 0 : 2;
}
