#pragma once

#include <cstddef>

namespace valdrin {

// How deep below the export's own frame one call of the library may use the
// calling thread's stack, with room to spare. It must cover the toolkit's
// HTTP head parser, which reads each line into a buffer of 8 KiB there.
inline constexpr std::size_t callStackBytes = 16 * 1024;

// Overwrites the callStackBytes of stack below the caller's frame, which a
// call of the library used and left its data in.
void burnStack();

}  // namespace valdrin
