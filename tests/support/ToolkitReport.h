#pragma once

// The fault report the toolkit itself writes for an exchange, to hold the
// library's report against: the texts are the toolkit's, not ours.

#include <string>

namespace valdrin::test {

// A plain proxy sends one request to `endpoint` with `timeout` (seconds) as
// its wait and transfer limits and returns soap_sprint_fault's report ("" on
// success), with LF line ends as captured reports have them.
std::string toolkitReport(const std::string& endpoint, int timeout = 0);

}  // namespace valdrin::test
