// The generated call on roads the library never takes: null request or
// response, closing through the proxy afterwards, and the empty Body that the
// toolkit ends without closing the connection.

#include "BareProxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

TEST(Call, NullRequestSendsAnEmptyBody) {
    BareProxy exchange;
    ASSERT_EQ(exchange.call(answer(returnCodeAnswer(4)), nullptr, &exchange.response), SOAP_OK);
    EXPECT_EQ(exchange.response.returnCode, 4);
    const HttpRequest sent = exchange.sent();
    EXPECT_EQ(sent.body, requestBody(""));
    ASSERT_GE(sent.headLines.size(), 5u);
    EXPECT_EQ(sent.headLines[4], "Content-Length: " + std::to_string(sent.body.size()));
}

TEST(Call, NullResponseSendsWithoutReading) {
    BareProxy exchange;
    exchange.response.returnCode = 99;
    // The answer would fail if it were read.
    ASSERT_EQ(exchange.call(answer(httpResponse("404 Not Found", "")), &exchange.request, nullptr), SOAP_OK);
    EXPECT_FALSE(soap_valid_socket(exchange.proxy.socket));
    ASSERT_TRUE(exchange.peer.waitForRequests(1, 5s));
    EXPECT_NE(exchange.sent().body.find("<userName>alice</userName>"), std::string::npos);
    EXPECT_EQ(exchange.response.returnCode, 99);
    EXPECT_EQ(exchange.proxy.soap_close_socket(), SOAP_OK);
}

TEST(Call, CloseSocketReturnsTheCallsResult) {
    struct Case {
        const char* name;
        Reply reply;
        int error;
    };
    const Case cases[] = {
        {"success", answer(returnCodeAnswer(1)), SOAP_OK},
        {"fault", answer(httpResponse("500 Internal Server Error", envelope(soap11Fault("SOAP-ENV:Server", "x")))),
         SOAP_SVR_FAULT},
        {"HTTP error", answer(httpResponse("404 Not Found", "")), 404},
        {"hang-up", hangUp(), SOAP_EOF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareProxy exchange;
        EXPECT_EQ(exchange.call(c.reply), c.error);
        EXPECT_FALSE(soap_valid_socket(exchange.proxy.socket));
        EXPECT_EQ(exchange.proxy.soap_close_socket(), c.error);
        EXPECT_EQ(exchange.proxy.error, c.error);
    }
}

TEST(Call, EmptyBodyLeavesTheConnectionToTheTeardown) {
    // 2.8 returns success for an empty Body before closing the connection.
    BareProxy exchange;
    ASSERT_EQ(exchange.call(answer(httpResponse("200 OK", envelope("")))), SOAP_OK);
    EXPECT_TRUE(soap_valid_socket(exchange.proxy.socket));
    EXPECT_EQ(exchange.proxy.soap_close_socket(), SOAP_OK);
    EXPECT_FALSE(soap_valid_socket(exchange.proxy.socket));
}

}  // namespace
}  // namespace valdrin::test
