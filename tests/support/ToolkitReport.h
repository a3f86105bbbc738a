#pragma once

// The fault report the toolkit itself writes for an exchange, to hold the
// library's report against: the texts are the toolkit's, not ours.

#include <string>

namespace valdrin::test {

// A plain proxy sends one request to `endpoint` with `timeout` (seconds) as
// its wait and transfer limits and returns soap_sprint_fault's report ("" on
// success), LF-terminated lines. The one change the library makes to the
// toolkit's own texts is made here too: a message the toolkit composed
// itself (the system's error text, which on Windows ends in CR LF) loses its
// trailing line end. (On Windows the library also gives the system's texts
// in UTF-8 where the toolkit has them in the ANSI code page: the same bytes
// for the English texts the suites using this run under.)
std::string toolkitReport(const std::string& endpoint, int timeout = 0);

}  // namespace valdrin::test
