// The limits the library puts on one exchange: how long, and how much of an
// answer a peer may make the host wait for and hold.

#include "ScriptedExchange.h"

#include "ExchangeLimits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

TEST(ExchangeLimits, AnswersWithinTheLimitAreReadAsUsual) {
    ScriptedExchange exchange(2);
    const std::string padding(valdrin::maxAnswerBytes / 2, ' ');
    EXPECT_EQ(exchange.call(answer(sessioncloseAnswer("<returnCode>5</returnCode>" + padding))), SOAP_OK);
    EXPECT_EQ(exchange.returnCode, 5);
}

TEST(ExchangeLimits, TooLongAnAnswerIsRefused) {
    const std::string huge = "Content-Length: 19000000000\r\n";
    struct Case {
        const char* name;
        std::string answer;
        std::optional<std::string> detail;
    };
    const Case cases[] = {
        // Announced: refused before the runtime sizes a buffer by it.
        {"error status announcing 19 GB", "HTTP/1.1 404 Not Found\r\n" + huge + "\r\nx", "19000000000"},
        {"success announcing 19 GB", "HTTP/1.1 200 OK\r\n" + huge + "\r\nx", "19000000000"},
        // Not announced: reading stops at the limit.
        {"body beyond the limit",
         "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" +
             envelope("<ns1:sessioncloseResponse>" + std::string(valdrin::maxAnswerBytes, ' ') +
                      "<returnCode>5</returnCode></ns1:sessioncloseResponse>"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedExchange exchange(2);
        EXPECT_EQ(exchange.call(answer(c.answer)), SOAP_LENGTH) << exchange.report();
        const FaultFields fault = exchange.fault();
        EXPECT_EQ(fault.string, "Answer too long");
        EXPECT_EQ(fault.detail, c.detail);
        EXPECT_TRUE(reportShows(exchange.report(), fault));
    }
}

TEST(ExchangeLimits, TricklingPeerIsCutOffNearTheTimeout) {
    ScriptedExchange exchange(1);
    const auto start = std::chrono::steady_clock::now();
    // -1, or the status once the status line is in: the runtime's choice.
    EXPECT_NE(exchange.call(trickle(returnCodeAnswer(5), 100ms)), SOAP_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3500ms) << "each wait alone would allow ~40 s";
}

TEST(ExchangeLimits, TimeoutBoundsEveryWaitAndTheTransfer) {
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
