#pragma once

// What this process holds of the system: open descriptors (Windows: handles)
// and memory (Windows: the working set). -1 where the system does not say.

namespace valdrin::test {

long openDescriptors();

long residentKib();
long peakMemoryKib();
// Memory of this process alone, heap and the like: committed private pages
// on Windows (Wine's PrivateUsage says 0), anonymous resident pages on POSIX.
long privateKib();
// Lowers the peak to the present resident set, where the system can.
bool resetPeak();

// The processor time this process has used, user and system, in milliseconds.
long long processorMilliseconds();

}  // namespace valdrin::test
