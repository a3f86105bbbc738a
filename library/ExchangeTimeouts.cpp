/*
 * Adjusts the timeout with representableTimeout first, so the per-wait limits and the
 * whole-transfer limit derive from the same value.
 */
#include "ExchangeTimeouts.h"

#include "Timeout.h"

#include "stdsoap2.h"

namespace valdrin {

void setExchangeTimeouts(soap& context, int timeout) {
    timeout = representableTimeout(timeout);
    context.connect_timeout = timeout;
    context.recv_timeout = timeout;
    context.send_timeout = timeout;
    context.transfer_timeout = transferSeconds(timeout);
}

}  // namespace valdrin
