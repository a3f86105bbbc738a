// valdrin-bench-host: the library as a host uses it. Loads the library at
// run time, looks up the export and calls it again and again.
//
//   valdrin-bench-host [--calls N] [--warmup N] [--untimed] [--latencies FILE]
//                      [--expect-code N] [LIBRARY]
//
// LIBRARY defaults to the library in this program's directory, which reads
// Valdrin.ini beside itself. Every call must succeed with the expected
// returnCode (default 7).

#include "LibraryExport.h"
#include "Measurement.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The library stays loaded until the process ends, as in a host.
int main(int argc, char** argv) {
    bench::RunOptions options;
    std::vector<std::string> rest;
    if (!bench::parseRunOptions("valdrin-bench-host", argc, argv, options, rest))
        return 2;
    int expectedCode = 7;
    std::string library = bench::defaultLibrary();
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--expect-code" && i + 1 < rest.size())
            expectedCode = std::atoi(rest[++i].c_str());
        else if (rest[i][0] != '-')
            library = rest[i];
        else {
            std::fprintf(stderr, "valdrin-bench-host: unknown option %s\n", rest[i].c_str());
            return 2;
        }
    }

    std::string error;
    const bench::CloseTramok closeTramok = bench::loadExport(library, error);
    if (!closeTramok) {
        std::fprintf(stderr, "valdrin-bench-host: %s\n", error.c_str());
        return 2;
    }
    return bench::runAndReport("library", options, [&](std::string& callError) {
        return bench::callExport(closeTramok, expectedCode, callError);
    });
}
