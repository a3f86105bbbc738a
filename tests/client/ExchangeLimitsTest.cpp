// The limits the library puts on one exchange: how long, and how much of an
// answer a peer may make the host wait for and hold.

#include "Exchange.h"

#include "ExchangeLimits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

TEST(ExchangeLimits, AnswersWithinTheLimitAreReadAsUsual) {
    Exchange exchange;
    valdrin::limitExchange(exchange.proxy, 2);
    const std::string padding(valdrin::maxAnswerBytes / 2, ' ');
    EXPECT_EQ(exchange.call(answer(sessioncloseAnswer("<returnCode>5</returnCode>" + padding))), SOAP_OK);
    EXPECT_EQ(exchange.response.returnCode, 5);
}

TEST(ExchangeLimits, TooLongAnAnswerIsRefused) {
    const std::string huge = "Content-Length: 19000000000\r\n";
    struct Case {
        const char* name;
        std::string answer;
        int error;
    };
    const Case cases[] = {
        // Announced: refused before the runtime sizes a buffer by it.
        {"error status announcing 19 GB", "HTTP/1.1 404 Not Found\r\n" + huge + "\r\nx", SOAP_LENGTH},
        {"success announcing 19 GB", "HTTP/1.1 200 OK\r\n" + huge + "\r\nx", SOAP_LENGTH},
        // Not announced: reading stops at the limit.
        {"body beyond the limit",
         "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" +
             envelope("<ns1:sessioncloseResponse>" + std::string(valdrin::maxAnswerBytes, ' ') +
                      "<returnCode>5</returnCode></ns1:sessioncloseResponse>"),
         SOAP_LENGTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exchange exchange;
        valdrin::limitExchange(exchange.proxy, 2);
        EXPECT_EQ(exchange.call(answer(c.answer)), c.error) << exchange.report();
    }
}

TEST(ExchangeLimits, TricklingPeerIsCutOffNearTheTimeout) {
    Exchange exchange;
    valdrin::limitExchange(exchange.proxy, 1);
    const auto start = std::chrono::steady_clock::now();
    // -1, or the status once the status line is in: the runtime's choice.
    EXPECT_NE(exchange.call(trickle(returnCodeAnswer(5), 100ms)), SOAP_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3500ms) << "each wait alone would allow ~40 s";
}

TEST(ExchangeLimits, MicrosecondTimeoutsLimitTheTransferInWholeSeconds) {
    Exchange exchange;
    valdrin::limitExchange(exchange.proxy, -1500000);
    EXPECT_EQ(exchange.proxy.recv_timeout, -1500000);
    EXPECT_EQ(exchange.proxy.send_timeout, -1500000);
    EXPECT_EQ(exchange.proxy.transfer_timeout, 2);
    valdrin::limitExchange(exchange.proxy, 0);
    EXPECT_EQ(exchange.proxy.transfer_timeout, 0) << "no limit";
}

}  // namespace
}  // namespace valdrin::test
