#pragma once

// The export's own one-line messages, each under its name. Whole constants,
// so that those written when memory is out need none.

#define VALDRIN_EXPORT_PREFIX "Valdrin_API_closeTramok: "

namespace valdrin {

inline constexpr char exportPrefix[] = VALDRIN_EXPORT_PREFIX;
inline constexpr char outOfMemoryMessage[] = VALDRIN_EXPORT_PREFIX "out of memory\n";
inline constexpr char internalErrorMessage[] = VALDRIN_EXPORT_PREFIX "internal error\n";
inline constexpr char nullReturnCodeMessage[] = VALDRIN_EXPORT_PREFIX "returnCode is a null pointer; nothing was sent\n";

}  // namespace valdrin

#undef VALDRIN_EXPORT_PREFIX
