/*
 * Converts signed timeouts, widening to long long before negating, as INT_MIN has no positive int.
 */
#include "Timeout.h"

#include <climits>

namespace valdrin {

std::chrono::microseconds timeoutDuration(int timeout) {
    if (timeout >= 0)
        return std::chrono::seconds(timeout);
    return std::chrono::microseconds(-static_cast<long long>(timeout));
}

int transferSeconds(int timeout) {
    if (timeout >= 0)
        return timeout;
    // For -1500000 this is 2499999 / 1000000 = 2; -1 gives 1, not 0, which would mean no limit.
    return static_cast<int>((-static_cast<long long>(timeout) + 999999) / 1000000);
}

int representableTimeout(int timeout) { return timeout == INT_MIN ? INT_MIN + 1 : timeout; }

}  // namespace valdrin
