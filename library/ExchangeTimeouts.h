#pragma once

struct soap;

namespace valdrin {

// Bounds what one exchange on `context` may make the host wait for:
// `timeout` (a TIMEOUT value, see Timeout.h) for connecting, for each wait
// and for sending the request and receiving the answer as a whole.
void setExchangeTimeouts(soap& context, int timeout);

}  // namespace valdrin
