#pragma once

// What this process holds of the system: open descriptors (Windows: handles)
// and memory (Windows: the working set). -1 where the system does not say.

namespace valdrin::test {

long openDescriptors();

long residentKib();
long peakMemoryKib();
// Lowers the peak to the present resident set, where the system can.
bool resetPeak();

}  // namespace valdrin::test
