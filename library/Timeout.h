#pragma once

// What a TIMEOUT value means: a limit in seconds when positive, in
// microseconds when negative, and none when 0. It bounds connecting, each
// wait, and the sending and the receiving as a whole.

#include <chrono>

namespace valdrin {

// The limit `timeout` as a duration; zero when there is none.
std::chrono::microseconds timeoutDuration(int timeout);

// The limit on one whole transfer in whole seconds, in which the toolkit
// takes it and its reports state it: a microsecond limit is rounded up.
int transferSeconds(int timeout);

// `timeout` as the toolkit can take it: it negates a negative limit, which
// INT_MIN does not survive; one microsecond less is the same limit for any
// purpose.
int representableTimeout(int timeout);

}  // namespace valdrin
