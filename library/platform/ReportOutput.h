#pragma once

#include <string_view>

namespace valdrin {

// Writes `text`, whole lines, to the process's standard error stream: the
// library's only output, for the fault report and its one-line messages.
void writeReport(std::string_view text);

}  // namespace valdrin
