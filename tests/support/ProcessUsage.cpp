#include "ProcessUsage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <dirent.h>
#include <sys/resource.h>
#endif

namespace valdrin::test {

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

#ifdef _WIN32

long long processorMilliseconds() {
    FILETIME created, ended, system, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &system, &user))
        return -1;
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return (ticks(system) + ticks(user)) / 10'000;  // 100 ns ticks
}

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

long privateKib() {
    std::uintptr_t total = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at)
            break;  // the end of the address space
        at = next;
    }
    return static_cast<long>(total / 1024);
}

#else

long long processorMilliseconds() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    const auto milliseconds = [](const timeval& time) {
        return static_cast<long long>(time.tv_sec) * 1000 + time.tv_usec / 1000;
    };
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

bool resetPeak() {
    std::FILE* clearRefs = std::fopen("/proc/self/clear_refs", "w");
    if (!clearRefs)
        return false;
    const bool written = std::fputs("5", clearRefs) >= 0;
    return std::fclose(clearRefs) == 0 && written;
}

namespace {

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

}  // namespace

// VmHWM, not getrusage's ru_maxrss: posix_spawn (vfork and exec) hands the
// child the peak of its parent's memory as its own.
long peakMemoryKib() { return statusKib("VmHWM"); }
long residentKib() { return statusKib("VmRSS"); }
long privateKib() { return statusKib("RssAnon"); }

#endif

}  // namespace valdrin::test
