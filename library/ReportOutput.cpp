/*
 * Writes a report to stderr by length, needing no terminating zero.
 */
#include "ReportOutput.h"

#include <cstdio>

namespace valdrin {

void writeReport(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace valdrin
