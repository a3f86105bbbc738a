#pragma once

// What the process has used so far, as the operating system counts it.

namespace bench {

struct ProcessUsage {
    double userSeconds = 0;
    double systemSeconds = 0;
    long peakResidentKiB = 0;  // the largest resident set since the start
};

ProcessUsage currentUsage();

}  // namespace bench
