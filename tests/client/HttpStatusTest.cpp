// How the runtime judges the HTTP answer before the envelope is read.

#include "ScriptedExchange.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace valdrin::test {
namespace {

std::string responseBody(int code) {
    return envelope("<ns1:sessioncloseResponse><returnCode>" + std::to_string(code) +
                    "</returnCode></ns1:sessioncloseResponse>");
}

// `body` in an answer whose first line is `statusLine`.
std::string underStatusLine(const std::string& statusLine, const std::string& body) {
    std::string bytes = httpResponse("200 OK", body);
    return bytes.replace(0, bytes.find("\r\n"), statusLine);
}

TEST(HttpStatus, AcceptedStatusesAreReadAsSoap) {
    struct Case {
        const char* name;
        std::string answer;
        int error;
        int returnCode;  // when error is 0; otherwise it stays untouched
    };
    const Case cases[] = {
        {"200", httpResponse("200 OK", responseBody(7)), SOAP_OK, 7},
        {"202 with a body", httpResponse("202 Accepted", responseBody(7)), SOAP_OK, 7},
        {"299 with a body", httpResponse("299 X", responseBody(7)), SOAP_OK, 7},
        {"400 with a fault", httpResponse("400 Bad Request", envelope(soap11Fault("SOAP-ENV:Client", "bad"))),
         SOAP_CLI_FAULT, 0},
        {"500 with a fault", httpResponse("500 Internal Server Error", envelope(soap11Fault("SOAP-ENV:Server", "boom"))),
         SOAP_SVR_FAULT, 0},
        // No SOAP in the body: the status is the result.
        {"500 with plain text", httpResponse("500 Internal Server Error", "oops"), 500, 0},
        {"500 without a body", httpResponse("500 Internal Server Error", ""), 500, 0},
        // 2.8: under an error status a failure while reading is the status.
        {"500 with an unreadable response",
         httpResponse("500 Internal Server Error",
                      envelope("<ns1:sessioncloseResponse><returnCode>12abc</returnCode></ns1:sessioncloseResponse>")),
         500, 0},
        // 2.8 ends a bodiless 2xx answer with its status, 200 included.
        {"202 without a body", httpResponse("202 Accepted", ""), 202, 0},
        {"200 without a body", httpResponse("200 OK", ""), 200, 0},
        {"200 closed after the head", "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n", 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedExchange exchange;
        EXPECT_EQ(exchange.call(answer(c.answer)), c.error);
        EXPECT_EQ(exchange.returnCode, c.error == SOAP_OK ? c.returnCode : ScriptedExchange::untouched);
    }
}

TEST(HttpStatus, OtherStatusesAreHttpErrors) {
    struct Case {
        const char* name;
        std::string answer;
        int error;
        std::optional<std::string> detail;
    };
    const Case cases[] = {
        // 2.8 gives the body as detail, not the status line.
        {"404 with a page", httpResponse("404 Not Found", "<html>nope</html>"), 404, "<html>nope</html>"},
        {"404 without a body", httpResponse("404 Not Found", ""), 404, std::nullopt},
        {"301", httpResponse("301 Moved Permanently", ""), 301, std::nullopt},
        // A challenge the library never answers is not read: the toolkit's
        // reader of its realm reads past a short value that ends a long line.
        {"401 with a challenge", httpResponse("401 Unauthorized", "", "WWW-Authenticate: Basic realm=\"r\"\r\n"), 401,
         std::nullopt},
        {"407 with a challenge",
         httpResponse("407 Proxy Authentication Required", "", "Proxy-Authenticate: Basic realm=\"r\"\r\n"), 407,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedExchange exchange;
        EXPECT_EQ(exchange.call(answer(c.answer)), c.error);
        EXPECT_EQ(exchange.proxy().authrealm, nullptr) << "the toolkit read a challenge";
        const FaultFields fault = exchange.fault();
        EXPECT_EQ(fault.string, "HTTP Error");
        EXPECT_EQ(fault.detail, c.detail);
        EXPECT_TRUE(reportShows(exchange.report(), fault));
    }
}

// Numbers the toolkit would take for a method of its own (above 2000), read
// on (1000 to 1999), or cut to 16 bits (65736 reads as 200), lines that are
// no status line, and no head at all: none is an answer the library reads,
// whatever follows. The report names the status line.
TEST(HttpStatus, LinesOutsideTheContractAreHttpErrors) {
    const std::string response = responseBody(7);
    const std::string page = "<html>busy</html>";
    struct Case {
        std::string statusLine;  // the answer's first line
        std::string body;
        int error;
    };
    std::vector<Case> cases;
    for (const char* status : {"1000 X", "2001 X", "2500 Busy", "3000 X", "65535 X", "65736 OK"}) {
        for (const std::string* body : {&response, &page})
            cases.push_back({std::string("HTTP/1.1 ") + status, *body, SOAP_HTTP_ERROR});
        cases.push_back({std::string("HTTP/1.1 ") + status, "", SOAP_HTTP_ERROR});
    }
    for (const char* line : {"POST /axis/services/sessionclose HTTP/1.1", "GET / HTTP/1.1", "HTTP/2 200 OK",
                             "HTTP/1.1 20 OK", "HTTP/1.1 200OK", "HTTP/1.1  200 OK", "ICY 200 OK", "HTTP/2.0 200 OK",
                             "HTTP/0.9 200 OK"})
        cases.push_back({line, response, SOAP_HTTP_ERROR});
    // The statuses that carry the service's faults: a response under one
    // answers nothing, whatever its code.
    for (const char* line : {"HTTP/1.1 400 Bad Request", "HTTP/1.1 500 Internal Server Error"})
        for (const int code : {7, 0})
            cases.push_back({line, responseBody(code), std::stoi(std::string(line).substr(9, 3))});
    // Three digits, but no status the library reads: an interim answer
    // where the final one belongs, or past the defined classes.
    cases.push_back({"HTTP/1.1 101 Switching Protocols", response, 101});
    cases.push_back({"HTTP/1.1 199 X", response, 199});
    cases.push_back({"HTTP/1.1 600 X", response, 600});
    cases.push_back({"HTTP/1.1 999 X", "", 999});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statusLine + (c.body.empty() ? ", no body" : ", then " + c.body.substr(0, 20)));
        ScriptedExchange exchange;
        EXPECT_EQ(exchange.call(answer(underStatusLine(c.statusLine, c.body))), c.error);
        EXPECT_EQ(exchange.returnCode, ScriptedExchange::untouched);
        const FaultFields fault = exchange.fault();
        EXPECT_EQ(fault.string, "HTTP Error");
        EXPECT_EQ(fault.detail, c.statusLine);
        EXPECT_TRUE(reportShows(exchange.report(), fault));
    }
}

TEST(HttpStatus, AnswerWithoutAHeadIsAnHttpError) {
    const std::string fault12 = envelope(soap12Fault("SOAP-ENV:Receiver", "x:sub", "later"), "", soap12Namespace);
    for (const std::string& bytes : {responseBody(7), "\r\n  " + responseBody(7), fault12}) {
        SCOPED_TRACE(bytes.substr(0, 60));
        ScriptedExchange exchange;
        EXPECT_EQ(exchange.call(answer(bytes)), SOAP_HTTP_ERROR);
        EXPECT_EQ(exchange.returnCode, ScriptedExchange::untouched);
        const FaultFields fault = exchange.fault();
        EXPECT_EQ(fault.string, "HTTP Error");
        EXPECT_EQ(fault.detail, "the answer has no HTTP status line");
        EXPECT_EQ(fault.subcode, std::nullopt) << "nothing of a fault in the body";
        EXPECT_TRUE(reportShows(exchange.report(), fault));
    }
}

// Interim answers are passed over, their headers no part of the answer (a
// length there frames nothing); their status lines are held to what any
// status line is, which the toolkit's own reading of them is not.
TEST(HttpStatus, InterimAnswersBeforeTheAnswerArePassedOver) {
    struct Case {
        std::string interim;                // the interim answers' heads, before a 200
        std::optional<std::string> refused;  // the status line refused, if one is
    };
    const Case cases[] = {
        {"HTTP/1.1 100 Continue\r\nContent-Length: 3\r\nContent-Type: application/dime\r\n\r\n", std::nullopt},
        {"HTTP/1.1 100\r\n\r\nHTTP/1.1 100 Continue\n\n", std::nullopt},
        {"XYZZY 100 x\r\n\r\n", "XYZZY 100 x"},
        {"HTTP/2.0 100 Continue\r\n\r\n", "HTTP/2.0 100 Continue"},
        {"HTTP/1.1 65636 X\r\n\r\n", "HTTP/1.1 65636 X"},  // 100 in the toolkit's 16 bits
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP 100 x\r\nX-More: 1\r\n\r\n", "HTTP 100 x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interim);
        ScriptedExchange exchange;
        EXPECT_EQ(exchange.call(answer(c.interim + returnCodeAnswer(5))), c.refused ? SOAP_HTTP_ERROR : SOAP_OK)
            << exchange.report();
        if (!c.refused) {
            EXPECT_EQ(exchange.returnCode, 5);
            continue;
        }
        EXPECT_EQ(exchange.returnCode, ScriptedExchange::untouched);
        const FaultFields fault = exchange.fault();
        EXPECT_EQ(fault.string, "HTTP Error");
        EXPECT_EQ(fault.detail, c.refused);
        EXPECT_TRUE(reportShows(exchange.report(), fault));
    }
}

TEST(HttpStatus, CompressedBodyIsRefused) {
    // The runtime is built without zlib. 2.8 turns the refusal into an HTTP
    // error under the status of the answer.
    for (const char* coding : {"gzip", "deflate"}) {
        SCOPED_TRACE(coding);
        ScriptedExchange exchange;
        const std::string header = std::string("Content-Encoding: ") + coding + "\r\n";
        EXPECT_EQ(exchange.call(answer(httpResponse("200 OK", responseBody(7), header))), 200);
        EXPECT_EQ(exchange.fault().string, "HTTP Error");
    }
}

}  // namespace
}  // namespace valdrin::test
