#pragma once

// The measuring loop shared by the benchmark programs: a warm-up, then the
// measured calls, each timed on its own, and one result line on stdout.

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct RunOptions {
    long calls = 5000;
    long warmup = 200;
    bool timed = true;  // false: no per-call clock and no stored latencies (memory runs)
    std::string latencyFile;  // when set, each measured latency (us) is appended to it, one a line
};

// Reads --calls N, --warmup N, --untimed and --latencies FILE; everything
// else goes to `rest` in order. On a malformed option prints why, as
// `program`, and returns false.
bool parseRunOptions(const char* program, int argc, char** argv, RunOptions& options,
                     std::vector<std::string>& rest);

// One call of the thing measured: true on success, else false with `error`.
using Call = std::function<bool(std::string& error)>;

// Runs the warm-up and the measured calls, stopping at the first failure,
// and prints "result label=... calls=... per_second=... median_us=..." with
// the process's CPU time per measured call and its peak resident set.
// Returns the program's exit status.
int runAndReport(const char* label, const RunOptions& options, const Call& call);

}  // namespace bench
