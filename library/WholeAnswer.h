#pragma once

struct soap;

namespace valdrin {

// The toolkit ends a call with success when the answer's Body holds neither
// the response nor a fault, without reading on to the end of the envelope,
// so that the response object keeps its defaults. This tells such a call
// from one that read an answer whole.

// Starts watching `context` for an answer read to its end. Returns the
// toolkit's error code: non-zero only when out of memory.
int watchForWholeAnswer(soap& context);

// True when the last answer on `context` was read to the end of its envelope.
bool gotWholeAnswer(soap& context);

}  // namespace valdrin
