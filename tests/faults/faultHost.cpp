// A host process for the fault table: it loads the library, makes one
// ordinary call (which starts what a process starts once), then the call
// under test with one of its allocations or system calls failing, or none,
// and writes one line of key=value pairs about that call to <resultFile>:
// its result and returnCode, its time, the descriptors open before and
// after it, the blocks it allocated and left, whether the chosen call came,
// and how often each counted function was called (calls_<name>).
//
// usage: faultHost <library> <resultFile> <reportFile> [<function> <nth> <errno>]
// What the call under test writes to stderr goes to <reportFile>.

#include "FaultInjection.h"
#include "LoadedExport.h"
#include "ProcessUsage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

// The C++ allocations go through this process's malloc and free, also where
// a sanitizer would take them itself.
void* operator new(std::size_t size) {
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

// stderr into `file`, anew, unbuffered as stderr is by default: its first
// report allocates nothing.
bool reportTo(const char* file) {
    return std::freopen(file, "w", stderr) && std::setvbuf(stderr, nullptr, _IONBF, 0) == 0;
}

int main(int argc, char** argv) {
    using namespace valdrin::test;
    if (argc != 4 && argc != 7) {
        std::fprintf(stderr, "usage: %s <library> <resultFile> <reportFile> [<function> <nth> <errno>]\n", argv[0]);
        return 2;
    }
    if (!reportTo(argv[3]))
        return 2;
    const CloseTramok closeTramok = loadExport(argv[1]);
    if (!closeTramok) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }
    int warmCode = 4242;
    const int warmResult = closeTramok(&warmCode);
    if (!reportTo(argv[3]))  // what the call under test writes, alone
        return 2;

    const char* function = argc == 7 ? argv[4] : nullptr;
    const long nth = argc == 7 ? std::strtol(argv[5], nullptr, 10) : 0;
    const int error = argc == 7 ? static_cast<int>(std::strtol(argv[6], nullptr, 10)) : 0;
    const long fdsBefore = openDescriptors();
    int returnCode = 4242;
    const auto start = std::chrono::steady_clock::now();
    valdrinFaultsArm(function, nth, error);
    const int result = closeTramok(&returnCode);
    long calls[VALDRIN_FAULTS_KINDS];
    int injected = 0;
    const long live = valdrinFaultsDisarm(calls, &injected);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::fflush(stderr);
    const long fdsAfter = openDescriptors();

    std::FILE* out = std::fopen(argv[2], "w");
    if (!out)
        return 2;
    std::fprintf(out, "warm=%d result=%d returnCode=%d ms=%lld fds_before=%ld fds_after=%ld live=%ld injected=%d",
                 warmResult, result, returnCode,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()),
                 fdsBefore, fdsAfter, live, injected);
    for (int kind = 0; kind < VALDRIN_FAULTS_KINDS; ++kind)
        std::fprintf(out, " calls_%s=%ld", valdrinFaultsCounted[kind], calls[kind]);
    std::fprintf(out, "\n");
    return std::fclose(out) == 0 ? 0 : 2;
}
