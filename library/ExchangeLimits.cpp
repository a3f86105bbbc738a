#include "ExchangeLimits.h"

#include "stdsoap2.h"

#include <climits>

namespace valdrin {
namespace {

// The runtime negates a negative (microsecond) limit, which INT_MIN does not
// survive; one microsecond less is the same limit for any purpose.
int representable(int timeout) { return timeout == INT_MIN ? INT_MIN + 1 : timeout; }

// TIMEOUT as a limit on one whole transfer, which the runtime's reports
// state in whole seconds: a microsecond value is rounded up to the next
// second.
int transferSeconds(int timeout) {
    if (timeout >= 0)
        return timeout;
    return static_cast<int>((-static_cast<long long>(timeout) + 999999) / 1000000);
}

}  // namespace

void limitExchange(soap& context, int timeout) {
    timeout = representable(timeout);
    context.connect_timeout = timeout;
    context.recv_timeout = timeout;
    context.send_timeout = timeout;
    context.transfer_timeout = transferSeconds(timeout);
}

}  // namespace valdrin
