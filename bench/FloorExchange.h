#pragma once

// The floor's one exchange: the least a client can do. A fresh TCP
// connection to 127.0.0.1:3738, the request's bytes sent, the answer read
// until the service closes, the connection closed.

#include <string>

namespace bench {

// Starts the system's sockets where they need it; false with `error` set.
bool startSockets(std::string& error);

// One exchange of `request`; false with `error` set when a step fails.
bool floorExchange(const std::string& request, std::string& answer, std::string& error);

// One exchange whose answer must be HTTP 200 carrying `expected`; false with
// `error` set when it fails or the answer is another.
bool floorCall(const std::string& request, const std::string& expected, std::string& answer, std::string& error);

}  // namespace bench
