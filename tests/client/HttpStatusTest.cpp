// How the runtime judges the HTTP answer before the envelope is read.

#include "ScriptedExchange.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace valdrin::test {
namespace {

std::string responseBody(int code) {
    return envelope("<ns1:sessioncloseResponse><returnCode>" + std::to_string(code) +
                    "</returnCode></ns1:sessioncloseResponse>");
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedExchange exchange;
        EXPECT_EQ(exchange.call(answer(c.answer)), c.error);
        const FaultFields fault = exchange.fault();
        EXPECT_EQ(fault.string, "HTTP Error");
        EXPECT_EQ(fault.detail, c.detail);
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
