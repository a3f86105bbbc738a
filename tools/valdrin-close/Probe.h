#pragma once

#include "Library.h"

namespace tool {

// The exit statuses of --probe.
inline constexpr int probeAgrees = 0;
inline constexpr int probeDisagrees = 1;
inline constexpr int probeCannotTell = 3;

// Asks the service at the endpoint `library` carries for its description
// (an HTTP GET with "?wsdl": no sessionclose, no credentials) and tells
// whether its namespace and sessionclose action are those the library
// carries. Every wait is bounded by the library's TIMEOUT; where that sets
// no limit, or cannot be read, by probeFallbackTimeout. Returns the exit
// status.
inline constexpr int probeFallbackTimeout = 10;
int probeService(const Library& library);

}  // namespace tool
