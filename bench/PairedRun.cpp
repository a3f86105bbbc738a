// valdrin-bench-paired: the library and the floor call by call in one
// process, so that whatever disturbs the machine at a moment falls on both
// halves of a pair. Each pair is one call of the export and one floor
// exchange of the captured request, their order alternating from pair to pair.
//
//   valdrin-bench-paired --request FILE [--expect TEXT] [--expect-code N]
//                        [--calls N] [--warmup N] [--label NAME] [LIBRARY]
//
// Prints "result label=NAME pairs=N library_median_us=... floor_median_us=...
// paired_median=..." where paired_median is the median over the pairs of the
// library's latency divided by the floor's. Every call must succeed.

#include "CapturedRequest.h"
#include "FloorExchange.h"
#include "LibraryExport.h"
#include "Measurement.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const program = "valdrin-bench-paired";
    bench::RunOptions options;
    std::vector<std::string> rest;
    if (!bench::parseRunOptions(program, argc, argv, options, rest))
        return 2;
    int expectedCode = 7;
    std::string label = "paired";
    std::string library = bench::defaultLibrary();
    std::vector<std::string> requestArguments;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--expect-code" && i + 1 < rest.size())
            expectedCode = std::atoi(rest[++i].c_str());
        else if (rest[i] == "--label" && i + 1 < rest.size())
            label = rest[++i];
        else if ((rest[i] == "--request" || rest[i] == "--expect") && i + 1 < rest.size()) {
            requestArguments.push_back(rest[i]);
            requestArguments.push_back(rest[++i]);
        } else if (rest[i][0] != '-')
            library = rest[i];
        else {
            std::fprintf(stderr, "%s: unknown option %s\n", program, rest[i].c_str());
            return 2;
        }
    }
    bench::CapturedRequest request;
    std::string expected;
    if (!bench::readRequestArguments(program, requestArguments, request, expected))
        return 2;
    std::string error;
    const bench::CloseTramok closeTramok = bench::loadExport(library, error);
    if (!closeTramok || !bench::startSockets(error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 2;
    }

    std::string answer;
    const auto callLibrary = [&]() { return bench::callExport(closeTramok, expectedCode, error); };
    const auto callFloor = [&]() { return bench::floorCall(request.bytes, expected, answer, error); };
    // Microseconds of one call, or a negative number when it failed.
    const auto timed = [](const auto& call) {
        const Clock::time_point begun = Clock::now();
        if (!call())
            return -1.0;
        return std::chrono::duration<double, std::micro>(Clock::now() - begun).count();
    };

    std::vector<double> libraryLatencies, floorLatencies, ratios;
    const long total = options.warmup + options.calls;
    for (long pair = 0; pair < total; ++pair) {
        double libraryMicroseconds, floorMicroseconds;
        if (pair % 2 == 0) {
            libraryMicroseconds = timed(callLibrary);
            floorMicroseconds = libraryMicroseconds < 0 ? -1 : timed(callFloor);
        } else {
            floorMicroseconds = timed(callFloor);
            libraryMicroseconds = floorMicroseconds < 0 ? -1 : timed(callLibrary);
        }
        if (libraryMicroseconds < 0 || floorMicroseconds < 0) {
            std::fprintf(stderr, "%s: pair %ld failed: %s\n", program, pair + 1, error.c_str());
            return 1;
        }
        if (pair < options.warmup)
            continue;
        libraryLatencies.push_back(libraryMicroseconds);
        floorLatencies.push_back(floorMicroseconds);
        ratios.push_back(floorMicroseconds > 0 ? libraryMicroseconds / floorMicroseconds : 1.0);
    }
    std::printf("result label=%s pairs=%ld library_median_us=%.1f floor_median_us=%.1f paired_median=%.3f\n",
                label.c_str(), options.calls, median(libraryLatencies), median(floorLatencies), median(ratios));
    std::fflush(stdout);
    return 0;
}
