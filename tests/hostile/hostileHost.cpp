// A host process for the hostile-peer suite, so that what it costs is
// measured apart from the peer: it loads the library, makes one ordinary
// call (which starts what a process starts once, such as the socket
// library), then the call under test, and writes one line of key=value
// pairs about that second call to <resultFile>.
//
// usage: hostileHost <library> <resultFile> <reportFile>
// The library's reports on stderr go to <reportFile>.

#include "LoadedExport.h"
#include "ProcessUsage.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif


int main(int argc, char** argv) {
    using namespace valdrin::test;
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
#ifdef _WIN32
    // A failed call's report also goes to the debug output, whose first use
    // in a process opens the system's handles for it, kept from then on.
    OutputDebugStringW(L"hostileHost: the call under test follows\n");
#endif

    // Descriptors are counted outside the span whose memory is measured.
    const long fdsBefore = openDescriptors();
    const bool peakReset = resetPeak();
    const long peakBefore = peakMemoryKib();
    const long residentBefore = residentKib();
    int returnCode = 4242;
    const long long processorBefore = processorMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    const int result = closeTramok(&returnCode);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const long long processorAfter = processorMilliseconds();
    std::fflush(stderr);
    const long peakAfter = peakMemoryKib();
    const long fdsAfter = openDescriptors();

    std::FILE* out = std::fopen(argv[2], "w");
    if (!out)
        return 2;
    std::fprintf(out,
                 "warm=%d peak_reset=%d result=%d returnCode=%d ms=%lld processor_ms=%lld fds_before=%ld "
                 "fds_after=%ld resident_before_kib=%ld peak_before_kib=%ld peak_after_kib=%ld\n",
                 warmResult, peakReset ? 1 : 0, result, returnCode,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()),
                 processorBefore < 0 || processorAfter < 0 ? -1 : processorAfter - processorBefore, fdsBefore,
                 fdsAfter, residentBefore, peakBefore, peakAfter);
    return std::fclose(out) == 0 ? 0 : 2;
}
