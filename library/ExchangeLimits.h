#pragma once

struct soap;

namespace valdrin {

// Bounds what one exchange on `context` may make the host wait for:
// `timeout` (TIMEOUT's meaning) for connecting, for each wait and for sending
// the request and receiving the answer as a whole.
void limitExchange(soap& context, int timeout);

}  // namespace valdrin
