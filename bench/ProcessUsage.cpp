/*
 * Asks the operating system for this process's CPU times and peak memory and converts them to
 * seconds and KiB. Both variants return running totals since the process started, so a caller
 * measures a stretch of work by subtracting two snapshots.
 */
#include "ProcessUsage.h"

#if defined(_WIN32)
#  include <windows.h>
#  include <psapi.h>
#else
#  include <sys/resource.h>
#endif

namespace bench {

#if defined(_WIN32)

namespace {

// Joins the two 32-bit halves before dividing; 15,000,000 ticks become 1.5 seconds.
double seconds(const FILETIME& time) {
    ULARGE_INTEGER ticks;  // 100 ns each
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    return static_cast<double>(ticks.QuadPart) / 1e7;
}

}  // namespace

ProcessUsage currentUsage() {
    // A query that fails leaves its fields at their zero defaults, and no error is reported.
    ProcessUsage usage;
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        usage.userSeconds = seconds(user);
        usage.systemSeconds = seconds(kernel);
    }
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        usage.peakResidentKiB = static_cast<long>(counters.PeakWorkingSetSize / 1024);
    return usage;
}

#else

ProcessUsage currentUsage() {
    ProcessUsage usage;
    rusage own{};
    if (getrusage(RUSAGE_SELF, &own) == 0) {
        // Whole seconds and microseconds come separately: 2 and 500000 give 2.5.
        usage.userSeconds = static_cast<double>(own.ru_utime.tv_sec) + own.ru_utime.tv_usec / 1e6;
        usage.systemSeconds = static_cast<double>(own.ru_stime.tv_sec) + own.ru_stime.tv_usec / 1e6;
        usage.peakResidentKiB = own.ru_maxrss;  // KiB on Linux
    }
    return usage;
}

#endif

}  // namespace bench
