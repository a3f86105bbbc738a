// How long a peer may make the host wait for one exchange: TIMEOUT as the
// toolkit's limits on each wait and on the transfer as a whole.

#include "ScriptedExchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

TEST(ExchangeTimeouts, TricklingPeerIsCutOffNearTheTimeout) {
    ScriptedExchange exchange(1);
    const auto start = std::chrono::steady_clock::now();
    // -1, or the status once the status line is in: the runtime's choice.
    EXPECT_NE(exchange.call(trickle(returnCodeAnswer(5), 100ms)), SOAP_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3500ms) << "each wait alone would allow ~40 s";
}

TEST(ExchangeTimeouts, TimeoutBoundsEveryWaitAndTheTransfer) {
    struct Case {
        int timeout;
        int waits;            // connect, receive and send
        int transferSeconds;  // the toolkit's limit on one whole transfer
    };
    const Case cases[] = {
        {2, 2, 2},
        {0, 0, 0},  // no limit
        {-1500000, -1500000, 2},  // microseconds, rounded up to whole seconds
        // The toolkit negates a microsecond limit: INT_MIN is kept out of it.
        {-2147483647 - 1, -2147483647, 2148},
        {2147483647, 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("TIMEOUT=" + std::to_string(c.timeout));
        ScriptedExchange exchange(c.timeout);
        EXPECT_EQ(exchange.call(answer(returnCodeAnswer(1))), SOAP_OK) << exchange.report();
        EXPECT_EQ(exchange.proxy().connect_timeout, c.waits);
        EXPECT_EQ(exchange.proxy().recv_timeout, c.waits);
        EXPECT_EQ(exchange.proxy().send_timeout, c.waits);
        EXPECT_EQ(exchange.proxy().transfer_timeout, c.transferSeconds);
    }
}

}  // namespace
}  // namespace valdrin::test
