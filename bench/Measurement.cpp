/*
 * Parses the options the benchmark programs share and runs the measuring loop around a call
 * supplied by the program. Control goes from the warm-up to a usage snapshot, the measured calls,
 * a second snapshot and the printed result. Latencies are gathered in call order, optionally
 * appended to a file, and only then sorted for the statistics. The statistics divide by the number
 * of calls and index into the latencies, so at least one measured call is required, which the
 * option parser enforces.
 */
#include "Measurement.h"

#include "ProcessUsage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// The whole text must be a number: "12x" stops at the x and an empty text converts nothing, so
// both are refused. On refusal value keeps its default.
bool parseCount(const char* text, long low, long& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < low)
        return false;
    value = parsed;
    return true;
}

// The value at quantile q of sorted `values`: the smallest one with at least
// q of all values at or below it.
double quantile(const std::vector<double>& values, double q) {
    // Adding just under 1 rounds a fraction up yet leaves a whole product alone. With q 0.99, 150
    // values give 148.5 and so rank 149, while 200 values give rank 198.
    std::size_t rank = static_cast<std::size_t>(q * static_cast<double>(values.size()) + 0.999999);
    // Keeps the rank between 1 and the size, which the index below relies on. The list must not be
    // empty.
    rank = std::min(std::max<std::size_t>(rank, 1), values.size());
    return values[rank - 1];
}

// Expects sorted, non-empty values; an even count takes the mean of the middle two.
double median(const std::vector<double>& values) {
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Append mode keeps the latencies of earlier runs in the same file. Output is buffered, so a full
// disk may only show up when fclose flushes, hence the check of its result.
bool appendLatencies(const std::string& path, const std::vector<double>& latencies) {
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file)
        return false;
    for (double latency : latencies)
        std::fprintf(file, "%.1f\n", latency);
    return std::fclose(file) == 0;
}

}  // namespace

namespace {

bool readRunOptions(int argc, char** argv, RunOptions& options, std::vector<std::string>& rest,
                    std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        if (std::strcmp(option, "--untimed") == 0) {
            options.timed = false;
        } else if (std::strcmp(option, "--latencies") == 0) {
            if (i + 1 >= argc) {
                error = "--latencies needs a file";
                return false;
            }
            options.latencyFile = argv[++i];
        } else if (std::strcmp(option, "--calls") == 0 || std::strcmp(option, "--warmup") == 0) {
            // The third character tells "--calls" from "--warmup". It selects both the lower
            // limit, 1 or 0, and the field that is written.
            const bool calls = option[2] == 'c';
            if (i + 1 >= argc || !parseCount(argv[i + 1], calls ? 1 : 0, calls ? options.calls : options.warmup)) {
                error = std::string(option) + (calls ? " needs a number of at least 1" : " needs a number");
                return false;
            }
            ++i;
        } else {
            // Not an error here: the calling program decides what to do with words this parser
            // does not know.
            rest.emplace_back(option);
        }
    }
    return true;
}

}  // namespace

bool parseRunOptions(const char* program, int argc, char** argv, RunOptions& options,
                     std::vector<std::string>& rest) {
    std::string error;
    if (readRunOptions(argc, argv, options, rest, error))
        return true;
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return false;
}

int runAndReport(const char* label, const RunOptions& options, const Call& call) {
    std::string error;
    // Runs before the first usage snapshot and the clock, so warm-up calls count in neither the
    // times nor the CPU figures.
    for (long i = 0; i < options.warmup; ++i) {
        if (!call(error)) {
            std::fprintf(stderr, "%s: warm-up call %ld failed: %s\n", label, i + 1, error.c_str());
            return 1;
        }
    }

    std::vector<double> latencies;  // microseconds
    // Reserving up front keeps the vector from reallocating between measured calls.
    if (options.timed)
        latencies.reserve(static_cast<std::size_t>(options.calls));
    // The snapshots enclose the clock readings, so the cost of taking them stays out of the
    // elapsed time.
    const ProcessUsage before = currentUsage();
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < options.calls; ++i) {
        const Clock::time_point begun = options.timed ? Clock::now() : Clock::time_point();
        if (!call(error)) {
            std::fprintf(stderr, "%s: call %ld failed: %s\n", label, i + 1, error.c_str());
            return 1;
        }
        if (options.timed)
            latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begun).count());
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const ProcessUsage after = currentUsage();
    const double calls = static_cast<double>(options.calls);

    std::printf("result label=%s calls=%ld warmup=%ld seconds=%.3f per_second=%.0f", label, options.calls,
                options.warmup, elapsed, calls / elapsed);
    // Has to come before the sort below, or the file would lose the order of the calls.
    if (options.timed && !options.latencyFile.empty() && !appendLatencies(options.latencyFile, latencies)) {
        std::fprintf(stderr, "%s: cannot write %s\n", label, options.latencyFile.c_str());
        return 1;
    }
    if (options.timed) {
        // The median, the quantile and the front and back values used as minimum and maximum all
        // rely on this order.
        std::sort(latencies.begin(), latencies.end());
        double sum = 0;
        for (double latency : latencies)
            sum += latency;
        std::printf(" median_us=%.1f p99_us=%.1f mean_us=%.1f min_us=%.1f max_us=%.1f", median(latencies),
                    quantile(latencies, 0.99), sum / calls, latencies.front(), latencies.back());
    }
    // CPU time is the difference of the snapshots per call: 1.5 s over 5000 calls prints as 300.0.
    // The peak is not a difference, so it includes start-up and warm-up.
    std::printf(" user_us=%.1f sys_us=%.1f peak_rss_kib=%ld\n",
                (after.userSeconds - before.userSeconds) * 1e6 / calls,
                (after.systemSeconds - before.systemSeconds) * 1e6 / calls, after.peakResidentKiB);
    std::fflush(stdout);
    return 0;
}

}  // namespace bench
