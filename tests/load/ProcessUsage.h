#pragma once

// What the process holds of the system at one moment: open descriptors
// (Windows: handles) and resident memory (Windows: the working set).

#include <cstdint>

namespace valdrin::test {

struct ProcessUsage {
    long descriptors;
    std::int64_t residentBytes;
};

ProcessUsage currentProcessUsage();

}  // namespace valdrin::test
