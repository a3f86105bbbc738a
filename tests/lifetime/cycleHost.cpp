// A host that loads the library for each use and frees it again, as some
// hosts do: <cycles> times in a row it loads the library, calls the export
// (when <calls> is 1) and frees it. It writes one line of key=value pairs to
// <resultFile>: what the process held after the first cycle and after the
// last, how many calls failed, and how often the library was still loaded
// after being freed. The library's reports on stderr go to <reportFile>.
//
// usage: cycleHost <library> <cycles> <calls> <resultFile> <reportFile>

#include "DynamicLibrary.h"
#include "ExportType.h"
#include "ProcessUsage.h"
#include "Valdrin.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr int serviceCode = 7;  // what the test's peer answers

// How many TLS indexes are still free, found by taking them all and giving
// them back (the lowest free index would not do: an index that a DLL gives
// back at unload leaves a gap below those that are lost). -1 where there
// are none to count.
long freeTlsIndexes() {
#ifdef _WIN32
    std::vector<DWORD> taken;
    for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        taken.push_back(index);
    for (const DWORD index : taken)
        TlsFree(index);
    return static_cast<long>(taken.size());
#else
    return -1;
#endif
}

struct Usage {
    long tlsIndexes;  // first: taking them all may allocate the thread's room for them
    long handles;
    long privateKib;
};

Usage usage() {
    const long tlsIndexes = freeTlsIndexes();
    return {tlsIndexes, valdrin::test::openDescriptors(), valdrin::test::privateKib()};
}

}  // namespace

int main(int argc, char** argv) {
    using valdrin::test::DynamicLibrary;
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <library> <cycles> <calls> <resultFile> <reportFile>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path library = std::filesystem::u8path(argv[1]);
    const int cycles = std::atoi(argv[2]);
    const bool calls = std::atoi(argv[3]) != 0;
    if (cycles < 2 || !std::freopen(argv[5], "w", stderr))
        return 2;

    int failedCalls = 0;
    int stillLoaded = 0;
    int sameModule = 0;
    const void* firstModule = nullptr;
    Usage first{};
    try {
        for (int cycle = 0; cycle < cycles; ++cycle) {
            DynamicLibrary loaded(library);
            const auto closeTramok = loaded.function<valdrin::test::CloseTramokFunction>("Valdrin_API_closeTramok");
            if (!closeTramok)
                return 2;
            if (cycle == 0)
                firstModule = loaded.handle();
            sameModule += loaded.handle() == firstModule;
            if (calls) {
                int returnCode = 4242;
                failedCalls += closeTramok(&returnCode) != 0 || returnCode != serviceCode;
            }
            loaded.unload();
            stillLoaded += valdrin::test::isLoaded(library);
            if (cycle == 0)
                first = usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    const Usage last = usage();

    std::FILE* out = std::fopen(argv[4], "w");
    if (!out)
        return 2;
    std::fprintf(out,
                 "cycles=%d failed_calls=%d still_loaded=%d same_module=%d handles_first=%ld handles_last=%ld "
                 "private_first_kib=%ld private_last_kib=%ld free_tls_first=%ld free_tls_last=%ld\n",
                 cycles, failedCalls, stillLoaded, sameModule, first.handles, last.handles, first.privateKib,
                 last.privateKib, first.tlsIndexes, last.tlsIndexes);
    return std::fclose(out) == 0 ? 0 : 2;
}
