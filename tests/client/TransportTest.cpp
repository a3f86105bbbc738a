// The connection: nothing listening, peers that fall silent, hang up or
// reset, an answer arriving in pieces, and where the answer ends as its
// HTTP head frames it.

#include "ScriptedExchange.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

#ifdef _WIN32
// Winsock numbers its errors apart from errno, and the proxy's errnum holds the socket layer's own
// number.
constexpr int connectionRefused = WSAECONNREFUSED;
#else
constexpr int connectionRefused = ECONNREFUSED;
#endif

// A call to a port that was free a moment ago, with `timeout` as TIMEOUT.
void expectConnectionRefused(int timeout) {
    std::uint16_t port;
    {
        // This peer exists only to obtain a port number. It is destroyed at the end of the block,
        // so the port is closed before the exchange below is built and calls it.
        ScriptedPeer closed;
        port = closed.port();
    }
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(port) + "/axis/services/sessionclose";
    ScriptedExchange exchange(timeout);
    // Replaces the address of the exchange's own peer, which the constructor had set. That peer
    // keeps listening, and the last check of this function shows that the call did not reach it.
    // The proxy points into the local string, which outlives the run.
    exchange.proxy().soap_endpoint = endpoint.c_str();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange.run(), SOAP_TCP_ERROR);
    // One second is less than the 2 seconds a caller may pass as time-out, so a call that sat out
    // its time-out instead of noticing the refusal would fail here.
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

// gSOAP takes a time-out of 0 as none, so the refusal itself has to end the call.
TEST(Transport, NothingListening) { expectConnectionRefused(0); }

TEST(Transport, NothingListeningUnderATimeout) {
    // gSOAP reads a positive time-out as seconds and a negative one as microseconds, so both
    // values mean 2 seconds.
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
    // The wait has to be the one second configured. The lower bound leaves 100 ms for timers that
    // fire a little early, and the upper one rules out a second full wait on the same silent peer.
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
    // find() gives the start of the blank line that ends the head, 4 steps past its "\r\n\r\n",
    // and 60 keeps the first 60 bytes of the body. The head is therefore whole and only the
    // envelope is cut.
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
        // A new peer and exchange for each row, so that no error or connection is carried from one
        // row into the next.
        ScriptedExchange exchange;
        EXPECT_EQ(exchange.call(c.reply), c.error);
        const FaultFields fault = exchange.fault();
        EXPECT_EQ(fault.code, "SOAP-ENV:Client");
        // Only the rows that end with SOAP_EOF compare the string with the toolkit's own. The row
        // that ends with status 200 is checked through its code and the layout of its report.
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

// An answer of `status` with `headers` (whole lines) before `body`.
std::string framed(const std::string& headers, const std::string& body, const std::string& status = "200 OK") {
    // Adds no length of its own: a row states its framing through `headers`, and with none given
    // only the closing of the connection ends the body.
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/xml; charset=utf-8\r\n" + headers +
           "Connection: close\r\n\r\n" + body;
}

// Takes text rather than a number so that rows can announce values no number would print as, such
// as "0x10", "+300" or nothing at all.
std::string contentLength(const std::string& value) { return "Content-Length: " + value + "\r\n"; }

// `body` as one chunk, the last chunk, then `after`.
std::string chunked(const std::string& body, const std::string& after = "") {
    char size[32];
    // Chunk sizes are hexadecimal: a body of 300 bytes is announced as "12c". The "0" line that
    // follows the body is the last chunk, so anything in `after` lies outside the message.
    std::snprintf(size, sizeof size, "%zx", body.size());
    return size + ("\r\n" + body + "\r\n0\r\n\r\n" + after);
}

TEST(Transport, AnswerEndsWhereItsHeadSays) {
    const std::string body =
        envelope("<ns1:sessioncloseResponse><returnCode>7</returnCode></ns1:sessioncloseResponse>");
    const std::string length = contentLength(std::to_string(body.size()));
    const std::string other = envelope("<ns1:sessioncloseResponse><returnCode>9</returnCode></ns1:sessioncloseResponse>");
    // Where the announced bytes end, an envelope that could be read whole
    // if the peer's further bytes counted.
    const std::size_t prefix = body.find("7</returnCode>") + 1;
    struct Case {
        const char* name;
        std::string answer;
        int error;
    };
    const Case cases[] = {
        {"the length exactly the envelope's", framed(length, body), SOAP_OK},
        {"bytes after the announced ones", framed(length, body + "<junk>" + std::string(3000, 'j')), SOAP_OK},
        {"another answer after the announced bytes", framed(length, body + httpResponse("200 OK", other)), SOAP_OK},
        {"the same length twice", framed(length + length, body), SOAP_OK},
        {"bytes after the last chunk", framed("Transfer-Encoding: chunked\r\n", chunked(body, "<junk/>")), SOAP_OK},
        // An envelope cut short in a value ends as the connection's end
        // does; 2.8 ends one cut short elsewhere with the HTTP status.
        {"a length short of the envelope, the rest sent anyway",
         framed(contentLength(std::to_string(prefix)), body), SOAP_EOF},
        {"a length of 150 on a longer envelope", framed(contentLength("150"), body), 200},
        {"a length of 0, an envelope sent anyway", framed(contentLength("0"), body), 200},
        // 204 has no body, whatever follows its head.
        {"204 with a response", framed(length, body, "204 No Content"), 204},
        {"204 without a length, with a response", framed("", body, "204 No Content"), 204},
        // The end the framing names: the last chunk and the trailer's end,
        // or, with neither a length nor chunks, the peer's close.
        {"a trailer after the last chunk",
         framed("Transfer-Encoding: chunked\r\n", chunked(body).insert(chunked(body).size() - 2, "X-Sum: 1\r\n")),
         SOAP_OK},
        {"chunks of one byte each", framed("Transfer-Encoding: chunked\r\n", [&] {
             std::string chunks;
             for (const char c : body)
                 chunks += std::string("1\r\n") + c + "\r\n";
             return chunks + "0\r\n\r\n";
         }()),
         SOAP_OK},
        {"neither a length nor chunks, until the close", framed("", body), SOAP_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedExchange exchange;
        EXPECT_EQ(exchange.call(answer(c.answer)), c.error) << exchange.report();
        EXPECT_EQ(exchange.returnCode, c.error == SOAP_OK ? 7 : ScriptedExchange::untouched);
        if (c.error != SOAP_OK) {
            EXPECT_TRUE(reportShows(exchange.report(), exchange.fault()));
        }
    }
}

TEST(Transport, FramingHeadsThatContradictThemselvesAreRefused) {
    const std::string body = envelope("<ns1:sessioncloseResponse><returnCode>7</returnCode></ns1:sessioncloseResponse>");
    const std::string size = std::to_string(body.size());
    const std::string invalid = "invalid Content-Length";
    struct Case {
        const char* name;
        std::string answer;
        const char* detail;
    };
    const Case cases[] = {
        {"two differing lengths", framed(contentLength(size) + contentLength("250"), body),
         "differing Content-Length values"},
        {"a length of 0, then another", framed(contentLength("0") + contentLength(size), body),
         "differing Content-Length values"},
        {"a length of -1", framed(contentLength("-1"), body), "invalid Content-Length"},
        {"a signed length", framed(contentLength("+" + size), body), "invalid Content-Length"},
        {"a list of lengths", framed(contentLength(size + ", " + size), body), "invalid Content-Length"},
        {"a length with text after it", framed(contentLength(size + "abc"), body), "invalid Content-Length"},
        {"a hexadecimal length", framed(contentLength("0x10"), body), "invalid Content-Length"},
        {"an empty length", framed(contentLength(""), body), "invalid Content-Length"},
        {"a length and chunks", framed(contentLength(size) + "Transfer-Encoding: chunked\r\n", chunked(body)),
         "both Content-Length and Transfer-Encoding"},
        {"chunks and a length", framed("Transfer-Encoding: chunked\r\n" + contentLength(size), chunked(body)),
         "both Content-Length and Transfer-Encoding"},
        {"a coding other than chunked", framed("Transfer-Encoding: gzip, chunked\r\n", chunked(body)),
         "a Transfer-Encoding other than chunked"},
        {"an error status with an invalid length", framed(contentLength("-1"), "<html/>", "404 Not Found"),
         "invalid Content-Length"},
        // Judged as they came, not as the toolkit cleans them up: it takes
        // the quotes off a value, passes over a name with a space before
        // its colon, ends a value at a NUL and a line at a lone CR.
        {"a quoted length", framed(contentLength("\"" + size + "\""), body), "invalid Content-Length"},
        {"a space before the colon", framed("Content-Length : " + size + "\r\n", body),
         "white space before a header's colon"},
        {"a tab before the colon of another header", framed("X-Other\t: 1\r\n" + contentLength(size), body),
         "white space before a header's colon"},
        {"a NUL in the length's line", framed(contentLength(size + std::string(1, '\0') + "junk"), body),
         "a control character in the HTTP head"},
        {"a lone CR in the length's line", framed(contentLength(size + "\r0"), body),
         "a control character in the HTTP head"},
        {"an escape in another header", framed("X-Other: \x1b[2J\r\n" + contentLength(size), body),
         "a control character in the HTTP head"},
        {"a DEL in the status line", framed(contentLength(size), body, "200 O\x7fK"),
         "a control character in the HTTP head"},
        {"chunked twice", framed("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", chunked(body)),
         "a transfer coding after chunked"},
        {"a coding after chunked", framed("Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n", chunked(body)),
         "a transfer coding after chunked"},
        {"a quoted chunked", framed("Transfer-Encoding: \"chunked\"\r\n", chunked(body)),
         "a Transfer-Encoding other than chunked"},
        {"chunks in an HTTP/1.0 answer",
         "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(body),
         "a Transfer-Encoding in an HTTP/1.0 answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedExchange exchange;
        EXPECT_EQ(exchange.call(answer(c.answer)), SOAP_HTTP_ERROR);
        EXPECT_EQ(exchange.returnCode, ScriptedExchange::untouched);
        const FaultFields fault = exchange.fault();
        EXPECT_EQ(fault.string, "HTTP Error");
        EXPECT_EQ(fault.detail, c.detail);
        EXPECT_TRUE(reportShows(exchange.report(), fault));
    }
}

// An answer whose framing says more is to come, when the peer closes, or
// falls silent until TIMEOUT runs out: no answer, however much of a response
// the toolkit read before. A close fails as an answer that ends before its
// body does, with the status; silence as a time-out.
TEST(Transport, AnAnswerCutShortIsNoAnswer) {
    const std::string body = envelope("<ns1:sessioncloseResponse><returnCode>7</returnCode></ns1:sessioncloseResponse>");
    const std::string chunks = "Transfer-Encoding: chunked\r\n";
    const std::string whole = chunked(body);
    const std::string withoutTheLastChunk = whole.substr(0, whole.size() - 5);
    struct Case {
        const char* name;
        std::string answer;
        bool closeEndsIt;  // the peer's close ends the answer as its framing says
    };
    const Case cases[] = {
        {"chunks without the last chunk", framed(chunks, withoutTheLastChunk), false},
        {"the last chunk without the trailer's end", framed(chunks, whole.substr(0, whole.size() - 2)), false},
        {"a trailer without its end", framed(chunks, whole.substr(0, whole.size() - 2) + "X-Sum: 1\r\n"), false},
        {"a length 100 beyond what comes", framed(contentLength(std::to_string(body.size() + 100)), body), false},
        {"neither a length nor chunks", framed("", body), true},
    };
    for (const Case& c : cases) {
        for (const Reply::Then then : {Reply::Then::Close, Reply::Then::Hold}) {
            if (then == Reply::Then::Close && c.closeEndsIt)
                continue;
            SCOPED_TRACE(std::string(c.name) + (then == Reply::Then::Close ? ", then the close" : ", then silence"));
            ScriptedExchange exchange(1);
            Reply reply = answer(c.answer);
            reply.then = then;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(exchange.call(reply), then == Reply::Then::Close ? 200 : SOAP_EOF);
            EXPECT_EQ(exchange.returnCode, ScriptedExchange::untouched);
            const FaultFields fault = exchange.fault();
            EXPECT_EQ(fault.string, then == Reply::Then::Close ? "Error 200: HTTP 200 OK"
                                                                : toolkitFaultString(exchange.proxy()));
            EXPECT_TRUE(reportShows(exchange.report(), fault));
            if (then == Reply::Then::Hold) {
                EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms) << "the time-out's wait";
            }
        }
    }
}

}  // namespace
}  // namespace valdrin::test
