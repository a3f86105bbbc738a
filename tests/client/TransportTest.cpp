// The connection: nothing listening, peers that fall silent, hang up or
// reset, and an answer arriving in pieces.

#include "ScriptedExchange.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

#ifdef _WIN32
constexpr int connectionRefused = WSAECONNREFUSED;
#else
constexpr int connectionRefused = ECONNREFUSED;
#endif

// A call to a port that was free a moment ago, with `timeout` as TIMEOUT.
void expectConnectionRefused(int timeout) {
    std::uint16_t port;
    {
        ScriptedPeer closed;
        port = closed.port();
    }
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(port) + "/axis/services/sessionclose";
    ScriptedExchange exchange(timeout);
    exchange.proxy().soap_endpoint = endpoint.c_str();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange.run(), SOAP_TCP_ERROR);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "a refusal needs no waiting";
    EXPECT_EQ(exchange.proxy().errnum, connectionRefused);
    const FaultFields fault = exchange.fault();
    // 2.8 files a refused connection as a fault of the receiver.
    EXPECT_EQ(fault.code, "SOAP-ENV:Server");
    EXPECT_EQ(fault.string, toolkitFaultString(exchange.proxy()));
    EXPECT_EQ(fault.detail, "connect failed in tcp_connect()");
    EXPECT_TRUE(reportShows(exchange.report(), fault));
    EXPECT_EQ(exchange.peer.connections(), 0u);
}

TEST(Transport, NothingListening) { expectConnectionRefused(0); }

TEST(Transport, NothingListeningUnderATimeout) {
    for (const int timeout : {2, -2000000}) {
        SCOPED_TRACE("TIMEOUT=" + std::to_string(timeout));
        expectConnectionRefused(timeout);
    }
}

TEST(Transport, PeerThatNeverAnswersTimesOut) {
    ScriptedExchange exchange(1);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(exchange.call(silence()), SOAP_EOF);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 2s);
    const FaultFields fault = exchange.fault();
    EXPECT_EQ(fault.code, "SOAP-ENV:Client");
    EXPECT_EQ(fault.string, toolkitFaultString(exchange.proxy()));
    EXPECT_EQ(fault.detail, std::nullopt);
    EXPECT_TRUE(reportShows(exchange.report(), fault));
}

TEST(Transport, PeerThatStopsEarly) {
    Reply reset = hangUp();
    reset.then = Reply::Then::Reset;
    const std::string full = returnCodeAnswer(5);
    const std::string headAndSome = full.substr(0, full.find("\r\n\r\n") + 4 + 60);
    struct Case {
        const char* name;
        Reply reply;
        int error;
    };
    const Case cases[] = {
        {"hang-up", hangUp(), SOAP_EOF},
        {"reset", reset, SOAP_EOF},
        // 2.8: once the status line has come, an envelope cut short ends the
        // call with the HTTP status.
        {"envelope cut short", answer(headAndSome), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedExchange exchange;
        EXPECT_EQ(exchange.call(c.reply), c.error);
        const FaultFields fault = exchange.fault();
        EXPECT_EQ(fault.code, "SOAP-ENV:Client");
        if (c.error == SOAP_EOF) {
            EXPECT_EQ(fault.string, toolkitFaultString(exchange.proxy()));
        }
        EXPECT_TRUE(reportShows(exchange.report(), fault));
    }
}

TEST(Transport, AnswerInPiecesIsReadWhole) {
    ScriptedExchange exchange;
    ASSERT_EQ(exchange.call(trickle(returnCodeAnswer(5), 1ms, 16)), SOAP_OK);
    EXPECT_EQ(exchange.returnCode, 5);
}

}  // namespace
}  // namespace valdrin::test
