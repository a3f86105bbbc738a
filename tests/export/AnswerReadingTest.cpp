// Reading answers at the export's layer (the exchange's layer is
// tests/client/AnswerReadingTest.cpp).
// How the loaded library reads the service's answer: returnCode taken by its
// local name whatever its namespace, its value as services write it, and an
// answer that holds no response refused. Each row is one call of the export
// against a scripted peer on the service's port.

#include "InstalledLibrary.h"
#include "Messages.h"
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace valdrin::test {
namespace {

const std::string service = serviceNamespace;
// Both attribute strings begin with a space so that they can be put straight after a tag's name.
const std::string xsi = " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
const std::string xsd = " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";
// No row answers with this number, so finding it after a call means the library did not write to
// the caller's integer.
constexpr int untouched = 4242;

std::string ok(const std::string& xml) { return httpResponse("200 OK", xml); }
std::string response(const std::string& children) {
    return "<ns1:sessioncloseResponse>" + children + "</ns1:sessioncloseResponse>";
}
std::string okResponse(const std::string& children) { return ok(envelope(response(children))); }
std::string returnCode(const std::string& text) { return "<returnCode>" + text + "</returnCode>"; }
// `data` as one chunk of the chunked transfer coding.
std::string chunk(const std::string& data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

// `failure` decides which way a row is checked: null expects success, and text expects a failure
// whose report contains it.
struct Case {
    const char* name;
    std::string answer;
    int returnCode;       // the caller's integer after the call: untouched when it failed
    const char* failure;  // part of the report's fault string when the call fails, else null
};

// The answer is queued before the call because close() returns only once the exchange is over.
// Success requires an empty report as well as result 0, so a stray message fails the row. A
// failure needs result 1 and its text somewhere in the report. The integer is compared in both
// cases.
void expectRead(const InstalledLibrary& library, ScriptedPeer& peer, const Case& c) {
    SCOPED_TRACE(c.name);
    peer.enqueue(answer(c.answer));
    const Outcome outcome = library.close(untouched);
    if (!c.failure) {
        EXPECT_EQ(outcome.result, 0) << outcome.report;
        EXPECT_EQ(outcome.report, "");
    } else {
        EXPECT_EQ(outcome.result, 1);
        EXPECT_NE(outcome.report.find(c.failure), std::string::npos) << outcome.report;
    }
    EXPECT_EQ(outcome.returnCode, c.returnCode);
}

// Google Test builds a new fixture for each test, so every test starts with its own peer and its
// own loaded library. Within one test the rows share both and run in order, so a row also depends
// on the ones before it leaving the library usable.
class AnswerReading : public testing::Test {
  protected:
    // Taking the array by reference lets the compiler deduce its length, so a row can be added
    // without keeping a count.
    template <std::size_t n>
    void check(const Case (&cases)[n]) {
        for (const Case& c : cases)
            expectRead(library_, peer_, c);
    }

  private:
    // The port is fixed because the loaded library calls the service's own port and is given no
    // endpoint here. Being declared first, the peer listens before the library is loaded and is
    // destroyed after it.
    ScriptedPeer peer_{3738};
    InstalledLibrary library_{"[CFG]\nTIMEOUT=5\nUSER=alice\nPASSWORD=wonderland\n"};
};

// The toolkit's own words for what it refused.
constexpr const char* invalidValue = "invalid value in element 'returnCode'";
constexpr const char* typeMismatch = "type mismatch";
constexpr const char* noResponse = "HTTP 200 OK";  // neither the response nor a fault where one belongs

TEST_F(AnswerReading, ReturnCodeByItsLocalName) {
    // The rows with two elements give them the values 3 and 4, so the result tells which was
    // taken. A response without returnCode is still a success and yields 0, not the untouched
    // value. Only returnCode is matched by local name alone: the last row puts the response
    // element itself into a foreign namespace, and that is refused.
    const Case cases[] = {
        {"unqualified", okResponse(returnCode("7")), 7, nullptr},
        {"qualified with the service's prefix", okResponse("<ns1:returnCode>7</ns1:returnCode>"), 7, nullptr},
        {"qualified in another namespace", okResponse("<q:returnCode xmlns:q=\"urn:other\">7</q:returnCode>"), 7,
         nullptr},
        {"under a default namespace", okResponse("<returnCode xmlns=\"urn:other\">7</returnCode>"), 7, nullptr},
        {"qualified, as a qualifying schema writes it",
         ok("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:tns=\"" + service +
            "\"><SOAP-ENV:Body><tns:sessioncloseResponse><tns:returnCode>7</tns:returnCode>"
            "</tns:sessioncloseResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>"),
         7, nullptr},
        {"the first counts", okResponse(returnCode("3") + returnCode("4")), 3, nullptr},
        {"the first counts, qualified first", okResponse("<ns1:returnCode>3</ns1:returnCode>" + returnCode("4")), 3,
         nullptr},
        {"the first counts, qualified later", okResponse(returnCode("3") + "<ns1:returnCode>4</ns1:returnCode>"), 3,
         nullptr},
        {"after unknown children", okResponse("<other><deep>x</deep></other>" + returnCode("6") + "<more/>"), 6,
         nullptr},
        {"missing", okResponse(""), 0, nullptr},
        {"response in a foreign namespace",
         ok(envelope("<f:sessioncloseResponse xmlns:f=\"urn:foreign\">" + returnCode("7") + "</f:sessioncloseResponse>")),
         untouched, noResponse},
    };
    check(cases);
}

TEST_F(AnswerReading, ReturnCodeValues) {
    // Empty, blank and nil elements all read as 0, and nil wins over content: the 5 inside is
    // ignored. Declared types are accepted when they are int or narrower, such as short and byte;
    // long is refused even though its 5 would fit. The lowest value is written as -2147483647 - 1
    // because the literal 2147483648 does not fit an int. As an answer, 2147483648 is one past the
    // highest int and fails.
    const Case cases[] = {
        {"white space around", okResponse(returnCode(" \t\r\n17 \n")), 17, nullptr},
        {"negative", okResponse(returnCode("-5")), -5, nullptr},
        {"plus sign", okResponse(returnCode("+5")), 5, nullptr},
        {"the 32-bit ends", okResponse(returnCode("-2147483648")), -2147483647 - 1, nullptr},
        {"empty content", okResponse(returnCode("")), 0, nullptr},
        {"only white space", okResponse(returnCode("  ")), 0, nullptr},
        {"empty-element tag", okResponse("<returnCode/>"), 0, nullptr},
        {"nil", okResponse("<returnCode" + xsi + " xsi:nil=\"true\"/>"), 0, nullptr},
        {"nil with content", okResponse("<returnCode" + xsi + " xsi:nil=\"true\">5</returnCode>"), 0, nullptr},
        {"qualified and empty", okResponse("<ns1:returnCode/>"), 0, nullptr},
        {"typed xsd:int", okResponse("<returnCode" + xsi + xsd + " xsi:type=\"xsd:int\">5</returnCode>"), 5, nullptr},
        {"typed short under any prefix",
         okResponse("<returnCode" + xsi + " xmlns:q=\"urn:q\" xsi:type=\"q:short\">5</returnCode>"), 5, nullptr},
        {"typed byte", okResponse("<returnCode" + xsi + " xmlns:q=\"urn:q\" xsi:type=\"q:byte\">5</returnCode>"), 5,
         nullptr},
        {"text after the number", okResponse(returnCode("12abc")), untouched, invalidValue},
        {"not a number", okResponse(returnCode("seven")), untouched, invalidValue},
        {"beyond 32 bits", okResponse(returnCode("2147483648")), untouched, invalidValue},
        {"typed xsd:string", okResponse("<returnCode" + xsi + xsd + " xsi:type=\"xsd:string\">5</returnCode>"),
         untouched, typeMismatch},
        {"typed long", okResponse("<returnCode" + xsi + xsd + " xsi:type=\"xsd:long\">5</returnCode>"), untouched,
         typeMismatch},
        {"holding an element", okResponse(returnCode("<a>7</a>")), untouched, invalidValue},
        {"holding an empty element, then the number", okResponse(returnCode("<a/>5")), untouched, invalidValue},
    };
    check(cases);
}

// What a host sees of answers outside HTTP's framing or the statuses the
// library reads: a failure with the status line, or the framing's fault.
TEST_F(AnswerReading, HeadsOutsideTheContractFail) {
    const std::string body = envelope(response(returnCode("7")));
    const std::string head = "Content-Type: text/xml\r\nConnection: close\r\n";
    const auto withLength = [&](const std::string& lengths, const std::string& status = "200 OK") {
        return "HTTP/1.1 " + status + "\r\n" + head + lengths + "\r\n" + body;
    };
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    const Case cases[] = {
        {"3000 without a body", "HTTP/1.1 3000 X\r\n\r\n", untouched, "\"HTTP Error\"\nDetail: HTTP/1.1 3000 X"},
        {"2500 with a page", "HTTP/1.1 2500 Busy\r\n" + head + "\r\n<html>busy</html>", untouched,
         "Detail: HTTP/1.1 2500 Busy"},
        {"1000 with a response", "HTTP/1.1 1000 X\r\n" + head + "\r\n" + body, untouched, "Detail: HTTP/1.1 1000 X"},
        {"65736 with a response", "HTTP/1.1 65736 OK\r\n" + head + "\r\n" + body, untouched,
         "Detail: HTTP/1.1 65736 OK"},
        {"a request line", "POST / HTTP/1.1\r\n" + head + "\r\n" + body, untouched, "Detail: POST / HTTP/1.1"},
        {"no head", body, untouched, "\"HTTP Error\"\nDetail: the answer has no HTTP status line"},
        {"a length of 150 on a longer envelope", withLength("Content-Length: 150\r\n"), untouched, "HTTP 200 OK"},
        {"differing lengths", withLength(length + "Content-Length: 250\r\n"), untouched,
         "differing Content-Length values"},
        {"a length of -1", withLength("Content-Length: -1\r\n"), untouched, "invalid Content-Length"},
        {"204 with a response", withLength(length, "204 No Content"), untouched, "HTTP 204 No Content"},
        {"a length beyond the limit", withLength("Content-Length: 131070\r\n", "404 Not Found"), untouched,
         "\"Answer too long\""},
        {"the length exactly the envelope's, bytes after", withLength(length) + "<junk>", 7, nullptr},
        {"299 with a response", withLength(length, "299 X"), 7, nullptr},
        {"HTTP/2.0 200", withLength(length).replace(0, 8, "HTTP/2.0"), untouched, "Detail: HTTP/2.0 200 OK"},
        {"HTTP/0.9 200", withLength(length).replace(0, 8, "HTTP/0.9"), untouched, "Detail: HTTP/0.9 200 OK"},
        // These carry the service's faults: a response under one answers nothing.
        {"500 with a response", withLength(length, "500 Internal Server Error"), untouched,
         "\"HTTP Error\"\nDetail: HTTP/1.1 500 Internal Server Error"},
        {"400 with a response of code 0",
         ok(envelope(response(returnCode("0")))).replace(9, 6, "400 Bad Request"), untouched,
         "\"HTTP Error\"\nDetail: HTTP/1.1 400 Bad Request"},
        // Framing judged as it came, not as the toolkit cleans it up.
        {"a quoted length", withLength("Content-Length: \"" + std::to_string(body.size()) + "\"\r\n"), untouched,
         "invalid Content-Length"},
        {"a space before the length's colon", withLength("Content-Length : " + std::to_string(body.size()) + "\r\n"),
         untouched, "white space before a header's colon"},
        {"a NUL after the length", withLength(length.substr(0, length.size() - 2) + std::string(1, '\0') + "junk\r\n"),
         untouched, "a control character in the HTTP head"},
        {"chunked twice",
         "HTTP/1.1 200 OK\r\n" + head + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n" +
             chunk(body) + "0\r\n\r\n",
         untouched, "a transfer coding after chunked"},
        {"chunks in an HTTP/1.0 answer",
         "HTTP/1.0 200 OK\r\n" + head + "Transfer-Encoding: chunked\r\n\r\n" + chunk(body) + "0\r\n\r\n", untouched,
         "a Transfer-Encoding in an HTTP/1.0 answer"},
        {"an interim line of no HTTP", "XYZZY 100 x\r\n\r\n" + withLength(length), untouched, "Detail: XYZZY 100 x"},
        // Cut short: the peer closes before the framing's end.
        {"chunks without the last chunk, then the close",
         "HTTP/1.1 200 OK\r\n" + head + "Transfer-Encoding: chunked\r\n\r\n" + chunk(body), untouched,
         "\"Error 200: HTTP 200 OK\""},
        {"a length 100 beyond what comes, then the close",
         withLength("Content-Length: " + std::to_string(body.size() + 100) + "\r\n"), untouched,
         "\"Error 200: HTTP 200 OK\""},
        // Attachments, refused at the head before the toolkit reads a part.
        {"multipart, an empty start and a Content-ID of <",
         "HTTP/1.1 200 OK\r\nContent-Type: multipart/related; boundary=\"b\"; type=\"text/xml\"; start=\"\"\r\n\r\n"
         "--b\r\nContent-Type: text/xml\r\nContent-ID: <\r\n\r\n" + body + "\r\n--b--\r\n",
         untouched, "\"Attachments are not accepted\""},
        {"multipart, a start of cid:",
         "HTTP/1.1 200 OK\r\nContent-Type: multipart/related; boundary=\"b\"; type=\"text/xml\"; start=\"cid:\"\r\n\r\n"
         "--b\r\nContent-Type: text/xml\r\nContent-ID: <x>\r\n\r\n" + body + "\r\n--b--\r\n",
         untouched, "\"Attachments are not accepted\""},
        {"DIME", "HTTP/1.1 200 OK\r\nContent-Type: application/dime\r\n\r\n" + body, untouched,
         "\"Attachments are not accepted\""},
    };
    check(cases);
}

// An answer that falls silent before its framing's end fails as a time-out
// once TIMEOUT has run out, however much of a response came.
TEST(AnswerReadingSilence, AnAnswerCutShortBySilenceFails) {
    const std::string body = envelope(response(returnCode("7")));
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
    const Case cases[] = {
        {"chunks without the last chunk", head + "Transfer-Encoding: chunked\r\n\r\n" + chunk(body), untouched,
         "timed out"},
        {"a length 100 beyond what comes", head + "Content-Length: " + std::to_string(body.size() + 100) + "\r\n\r\n" + body,
         untouched, "timed out"},
        {"neither a length nor chunks", head + "\r\n" + body, untouched, "timed out"},
    };
    const InstalledLibrary library("[CFG]\nTIMEOUT=1\nUSER=alice\nPASSWORD=wonderland\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(3738);
        Reply silent = answer(c.answer);
        silent.then = Reply::Then::Hold;
        peer.enqueue(silent);
        const Outcome outcome = library.close(untouched);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_NE(outcome.report.find(c.failure), std::string::npos) << outcome.report;
        EXPECT_EQ(outcome.returnCode, untouched);
    }
}

TEST_F(AnswerReading, AnAnswerWithoutTheResponseFails) {
    // The first three rows have nothing in the Body where an element must stand, under both SOAP
    // versions. The last one is an ordinary answer on the same library and peer: it has to read 9,
    // which shows that the failures before it left nothing behind that spoils the next call.
    const Case cases[] = {
        {"empty Body", ok(envelope("")), untouched, "element tag expected"},
        {"empty Body, SOAP 1.2", ok(envelope("", "", soap12Namespace)), untouched, "element tag expected"},
        {"Body with white space only", ok(envelope("\n  \n")), untouched, "element tag expected"},
        {"the response, then the next call answers", okResponse(returnCode("9")), 9, nullptr},
    };
    check(cases);
}

}  // namespace
}  // namespace valdrin::test
