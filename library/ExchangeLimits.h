#pragma once

struct soap;

namespace valdrin {

// A real answer is well under a kilobyte, a fault a few; more than this a
// peer may not make the host read and hold.
inline constexpr unsigned long maxAnswerBytes = 64 * 1024;

// Bounds what one exchange on `context` may make the host wait for and hold:
// `timeout` (TIMEOUT's meaning) for connecting, for each wait and for sending
// the request and receiving the answer as a whole, and at most
// maxAnswerBytes of answer, a longer announced body being refused before
// anything is allocated for it. Returns the toolkit's error code: non-zero
// only when out of memory.
int limitExchange(soap& context, int timeout);

}  // namespace valdrin
