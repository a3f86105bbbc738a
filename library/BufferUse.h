#pragma once

#include <cstddef>

struct soap;

namespace valdrin {

// Watches how far the exchanges on `context` fill the context's own buffer,
// through which the request goes out and the answer comes in, so that
// wiping it takes only that much. Returns the toolkit's error code: non-zero
// only when out of memory.
int watchBufferUse(soap& context);

// How many bytes from the start of the context's buffer hold what was sent
// or received since watching began.
std::size_t usedBufferBytes(soap& context);

}  // namespace valdrin
