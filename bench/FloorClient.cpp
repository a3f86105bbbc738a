// valdrin-bench-floor: the least a client can do for one exchange. Opens a
// fresh TCP connection to 127.0.0.1:3738, sends the captured request bytes,
// reads the answer until the service closes, and closes.
//
//   valdrin-bench-floor --request FILE [--expect TEXT]
//                       [--calls N] [--warmup N] [--untimed] [--latencies FILE]
//
// Every answer must be HTTP 200 and carry TEXT (default <returnCode>7</returnCode>).

#include "CapturedRequest.h"
#include "FloorExchange.h"
#include "Measurement.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    bench::RunOptions options;
    std::vector<std::string> rest;
    if (!bench::parseRunOptions("valdrin-bench-floor", argc, argv, options, rest))
        return 2;
    bench::CapturedRequest request;
    std::string expected;
    if (!bench::readRequestArguments("valdrin-bench-floor", rest, request, expected))
        return 2;

    std::string error;
    if (!bench::startSockets(error)) {
        std::fprintf(stderr, "valdrin-bench-floor: %s\n", error.c_str());
        return 2;
    }
    std::string answer;
    return bench::runAndReport("floor", options, [&](std::string& callError) {
        return bench::floorCall(request.bytes, expected, answer, callError);
    });
}
