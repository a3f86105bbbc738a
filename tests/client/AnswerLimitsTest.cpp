// The limits the library puts on an answer: how much of one a peer may make
// the host hold, and the attachments it may not send at all.

#include "ScriptedExchange.h"

#include "Exchange.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace valdrin::test {
namespace {

TEST(AnswerLimits, AnswersWithinTheLimitAreReadAsUsual) {
    ScriptedExchange exchange(2);
    const std::string padding(valdrin::maxAnswerBytes / 2, ' ');
    EXPECT_EQ(exchange.call(answer(sessioncloseAnswer("<returnCode>5</returnCode>" + padding))), SOAP_OK);
    EXPECT_EQ(exchange.returnCode, 5);
}

// `body` as one chunk of the chunked transfer coding, after `junk` where a
// chunk size line belongs (which the runtime skips over).
std::string chunkedAnswer(const std::string& body, const std::string& junk = "") {
    char size[32];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n" + junk + size +
           "\r\n" + body + "\r\n0\r\n\r\n";
}

TEST(AnswerLimits, TooLongAnAnswerIsRefused) {
    const std::string longBody = envelope("<ns1:sessioncloseResponse>" + std::string(valdrin::maxAnswerBytes, ' ') +
                                          "<returnCode>5</returnCode></ns1:sessioncloseResponse>");
    struct Case {
        const char* name;
        std::string answer;
    };
    const Case cases[] = {
        {"not announced", "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" + longBody},
        {"announced", httpResponse("200 OK", longBody)},
        {"chunked", chunkedAnswer(longBody)},
        // What comes before a chunk size counts as much as the chunk itself.
        {"junk outside the chunks", chunkedAnswer(returnCodeAnswer(5), std::string(valdrin::maxAnswerBytes, 'g'))},
    };
    for (const int timeout : {2, 0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", TIMEOUT=" + std::to_string(timeout));
            ScriptedExchange exchange(timeout);
            EXPECT_EQ(exchange.call(answer(c.answer)), SOAP_LENGTH) << exchange.report();
            const FaultFields fault = exchange.fault();
            EXPECT_EQ(fault.string, "Answer too long");
            EXPECT_EQ(fault.detail, std::nullopt);
            EXPECT_TRUE(reportShows(exchange.report(), fault));
            EXPECT_EQ(exchange.returnCode, ScriptedExchange::untouched);
        }
    }
}

TEST(AnswerLimits, AnnouncedSizesAreNotTakenOnTrust) {
    // A Content-Length beyond the answer limit is refused as it is read,
    // before the runtime could size a buffer by it (an error answer's body)
    // or wait for it. A chunk or an attachment that announces more than the
    // runtime's allocation cap fails as the toolkit fails it. The host's
    // memory for such answers is watched by the hostile-peer suite.
    const std::string beyondTheLimit = "Content-Length: " + std::to_string(valdrin::maxAnswerBytes + 1) + "\r\n";
    const std::string huge = "Content-Length: 19000000000\r\n";
    struct Case {
        const char* name;
        std::string answer;
        int error;
    };
    const Case cases[] = {
        {"error status announcing 19 GB", "HTTP/1.1 404 Not Found\r\n" + huge + "\r\nx", SOAP_LENGTH},
        {"success announcing 19 GB", "HTTP/1.1 200 OK\r\n" + huge + "\r\nx", SOAP_LENGTH},
        {"error status announcing 128 KiB", "HTTP/1.1 404 Not Found\r\nContent-Length: 131070\r\n\r\nx", SOAP_LENGTH},
        {"one byte beyond the limit", "HTTP/1.1 200 OK\r\n" + beyondTheLimit + "\r\nx", SOAP_LENGTH},
        {"twenty digits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nx", SOAP_LENGTH},
        {"a chunk of 2^64 + 5 bytes", chunkedAnswer(returnCodeAnswer(5), "10000000000000005\r\n"), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedExchange exchange(2);
        EXPECT_EQ(exchange.call(answer(c.answer)), c.error) << exchange.report();
        const FaultFields fault = exchange.fault();
        if (c.error == SOAP_LENGTH) {
            EXPECT_EQ(fault.string, "Answer too long");
        }
        EXPECT_TRUE(reportShows(exchange.report(), fault));
        EXPECT_EQ(exchange.returnCode, ScriptedExchange::untouched);
    }
}

// The head of a 200 answer of type multipart/related, boundary "b", with
// `start` among its parameters.
std::string multipartHead(const std::string& start) {
    return "HTTP/1.1 200 OK\r\nContent-Type: multipart/related; boundary=\"b\"; type=\"text/xml\"; " + start +
           "\r\nConnection: close\r\n\r\n";
}

TEST(AnswerLimits, AttachmentsAreRefused) {
    const std::string envelopeType = "http://schemas.xmlsoap.org/soap/envelope/";
    const std::string soap = envelope("<ns1:sessioncloseResponse><returnCode>5</returnCode></ns1:sessioncloseResponse>");
    const std::string dimeHead = "HTTP/1.1 200 OK\r\nContent-Type: application/dime\r\nConnection: close\r\n\r\n";
    const std::string boundary = "part-boundary";
    struct Case {
        const char* name;
        std::string answer;
        int error;
    };
    const Case cases[] = {
        {"DIME, an attachment announcing 0xF0000000 bytes",
         dimeHead + dimeRecord(0x04, 0x20, envelopeType, soap) +
             dimeRecord(0x02, 0x10, "application/octet-stream", std::string(100, 'a'), 0xF0000000u),
         SOAP_DIME_ERROR},
        {"DIME, a small attachment",
         dimeHead + dimeRecord(0x04, 0x20, envelopeType, soap) +
             dimeRecord(0x02, 0x10, "application/octet-stream", "attached"),
         SOAP_DIME_ERROR},
        {"MIME, an attachment",
         mimeHead(boundary) + mimePart(boundary, "text/xml", "root", soap) +
             mimePart(boundary, "application/octet-stream", "data", "attached") + "--" + boundary + "--\r\n",
         SOAP_MIME_ERROR},
        // Refused at the head, before the toolkit reads a part: it reads a
        // byte before its buffer matching a Content-ID of "<" to an empty
        // start, and index -1 of one matching it to "cid:".
        {"MIME, the root alone", mimeHead(boundary) + mimePart(boundary, "text/xml", "root", soap) + "--" + boundary + "--\r\n",
         SOAP_MIME_ERROR},
        {"MIME, an empty start and a Content-ID of <", multipartHead("start=\"\"") + "--b\r\nContent-Type: text/xml\r\nContent-ID: <\r\n\r\n" + soap + "\r\n--b--\r\n",
         SOAP_MIME_ERROR},
        {"MIME, a start of cid:", multipartHead("start=\"cid:\"") + "--b\r\nContent-Type: text/xml\r\nContent-ID: <x>\r\n\r\n" + soap + "\r\n--b--\r\n",
         SOAP_MIME_ERROR},
        {"MIME as form data", "HTTP/1.1 200 OK\r\nContent-Type: multipart/form-data; boundary=b\r\n\r\n--b\r\n\r\n" + soap + "\r\n--b--\r\n",
         SOAP_MIME_ERROR},
        {"DIME, the envelope alone", dimeHead + dimeRecord(0x06, 0x20, envelopeType, soap), SOAP_DIME_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedExchange exchange(2);
        EXPECT_EQ(exchange.call(answer(c.answer)), c.error) << exchange.report();
        const FaultFields fault = exchange.fault();
        EXPECT_EQ(fault.string, "Attachments are not accepted");
        EXPECT_TRUE(reportShows(exchange.report(), fault));
        EXPECT_EQ(exchange.returnCode, ScriptedExchange::untouched);
    }
}

}  // namespace
}  // namespace valdrin::test
