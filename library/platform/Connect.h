#pragma once

// Where the platform makes the library's connection itself, in place of the
// toolkit's own connect.

#include "stdsoap2.h"

#include <optional>

namespace valdrin::platform {

// On Windows, with a connect time-out, the toolkit waits for a connection
// begun without blocking in select's write set only, while Windows reports a
// failed one in the exception set: a refused connection would wait out the
// whole time-out and be reported as "Timeout". So there the connection to a
// numeric IPv4 `host` is made here, as the toolkit's tcp_connect makes it
// otherwise: the same waits, reports, socket options and mode, the socket
// never inheritable by child processes and set in `context.socket`. Returns
// that socket, or SOAP_INVALID_SOCKET with the context's error set as the
// toolkit sets it; nullopt where the toolkit's own connect is to be used (on
// POSIX always; on Windows without a connect time-out, for a host name, and
// for settings the library never uses: proxies, UDP, TLS, socket options,
// binding).
std::optional<SOAP_SOCKET> connectWithinTimeout(soap& context, const char* endpoint, const char* host, int port);

}  // namespace valdrin::platform
