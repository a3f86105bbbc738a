// A host process for the hostile-peer suite, so that what it costs is
// measured apart from the peer: it loads the library, makes one ordinary
// call (which starts what a process starts once, such as the socket
// library), then the call under test, and writes one line of key=value
// pairs about that second call to <resultFile>.
//
// usage: hostileHost <library> <resultFile> <reportFile>
// The library's reports on stderr go to <reportFile>.

#include "Valdrin.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <dirent.h>
#include <dlfcn.h>
#endif

namespace {

using CloseTramok = int(VALDRIN_CALL*)(int*);

CloseTramok loadExport(const char* library) {
#ifdef _WIN32
    HMODULE module = LoadLibraryA(library);
    // Through a plain function type, which any function pointer may become.
    return module ? reinterpret_cast<CloseTramok>(
                        reinterpret_cast<void (*)()>(GetProcAddress(module, "Valdrin_API_closeTramok")))
                  : nullptr;
#else
    void* module = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    return module ? reinterpret_cast<CloseTramok>(dlsym(module, "Valdrin_API_closeTramok")) : nullptr;
#endif
}

// Open descriptors (POSIX) or handles (Windows) of this process.
long openDescriptors() {
#ifdef _WIN32
    // By probing each handle value: Wine's GetProcessHandleCount says 0.
    // Handles are multiples of 4 and reuse the lowest free value, so a
    // process of this size stays far below the end of the range.
    long count = 0;
    DWORD flags = 0;
    for (std::uintptr_t value = 4; value < 0x4000; value += 4)
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    return count;
#else
    DIR* fds = opendir("/proc/self/fd");
    if (!fds)
        return -1;
    long count = 0;
    while (const dirent* entry = readdir(fds))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(fds);
    return count - 1;  // the directory stream's own
#endif
}

// peakMemoryKib and residentKib: the process's peak and present resident set
// (Windows: working set), in KiB; resetPeak lowers the peak to the present
// where the system can.
#ifdef _WIN32

bool resetPeak() { return false; }

// Not PeakPagefileUsage: under Wine that is the present commit, no peak.
long peakMemoryKib() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

long residentKib() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<long>(counters.WorkingSetSize / 1024);
}

#else

bool resetPeak() {
    std::FILE* clearRefs = std::fopen("/proc/self/clear_refs", "w");
    if (!clearRefs)
        return false;
    const bool written = std::fputs("5", clearRefs) >= 0;
    return std::fclose(clearRefs) == 0 && written;
}

// A field of /proc/self/status in kB: -1 when there is none.
long statusKib(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    const std::size_t length = std::strlen(field);
    long value = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    std::fclose(status);
    return value;
}

// VmHWM, not getrusage's ru_maxrss: posix_spawn (vfork and exec) hands the
// child the peak of its parent's memory as its own.
long peakMemoryKib() { return statusKib("VmHWM"); }
long residentKib() { return statusKib("VmRSS"); }

#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <library> <resultFile> <reportFile>\n", argv[0]);
        return 2;
    }
    if (!std::freopen(argv[3], "w", stderr))
        return 2;
    const CloseTramok closeTramok = loadExport(argv[1]);
    if (!closeTramok) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }

    int warmCode = 4242;
    const int warmResult = closeTramok(&warmCode);
    std::fflush(stderr);

    // Descriptors are counted outside the span whose memory is measured.
    const long fdsBefore = openDescriptors();
    const bool peakReset = resetPeak();
    const long peakBefore = peakMemoryKib();
    const long residentBefore = residentKib();
    int returnCode = 4242;
    const auto start = std::chrono::steady_clock::now();
    const int result = closeTramok(&returnCode);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::fflush(stderr);
    const long peakAfter = peakMemoryKib();
    const long fdsAfter = openDescriptors();

    std::FILE* out = std::fopen(argv[2], "w");
    if (!out)
        return 2;
    std::fprintf(out,
                 "warm=%d peak_reset=%d result=%d returnCode=%d ms=%lld fds_before=%ld fds_after=%ld "
                 "resident_before_kib=%ld peak_before_kib=%ld peak_after_kib=%ld\n",
                 warmResult, peakReset ? 1 : 0, result, returnCode,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()),
                 fdsBefore, fdsAfter, residentBefore, peakBefore, peakAfter);
    return std::fclose(out) == 0 ? 0 : 2;
}
