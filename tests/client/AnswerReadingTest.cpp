// Reading answers at the exchange's layer (the export's layer is
// tests/export/AnswerReadingTest.cpp): the envelope and the response element
// as the library reads them, the returnCode a call gives, or its error. Rows
// where the runtime (2.8) is looser or stricter than one might expect say so.

#include "ScriptedExchange.h"

#include <gtest/gtest.h>

#include <string>

namespace valdrin::test {
namespace {

const std::string service = serviceNamespace;
const std::string xsi = " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
const std::string xsd = " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";

std::string ok(const std::string& xml) { return httpResponse("200 OK", xml); }
std::string response(const std::string& children) {
    return "<ns1:sessioncloseResponse>" + children + "</ns1:sessioncloseResponse>";
}
std::string returnCode(const std::string& text) { return "<returnCode>" + text + "</returnCode>"; }

struct Case {
    const char* name;
    std::string answer;
    int error;
    int returnCode;  // when error is 0; otherwise it stays untouched
    int version;     // the SOAP version the context learnt
};

void check(const Case& c) {
    SCOPED_TRACE(c.name);
    ScriptedExchange exchange;
    EXPECT_EQ(exchange.call(answer(c.answer)), c.error);
    EXPECT_EQ(exchange.returnCode, c.error == SOAP_OK ? c.returnCode : ScriptedExchange::untouched);
    EXPECT_EQ(exchange.proxy().version, c.version);
}

TEST(AnswerReading, ChildrenAndWhatFollowsTheResponse) {
    const std::string fault = soap11Fault("SOAP-ENV:Server", "later");
    const Case cases[] = {
        {"unknown children skipped", ok(envelope(response("<other><deep>x</deep></other>" + returnCode("6") + "<more/>"))),
         SOAP_OK, 6, 1},
        {"child in the envelope namespace", ok(envelope(response("<SOAP-ENV:other/>" + returnCode("6")))),
         SOAP_TAG_MISMATCH, 0, 1},
        {"child that must be understood",
         ok(envelope(response("<other SOAP-ENV:mustUnderstand=\"1\"/>" + returnCode("6")))), SOAP_MUSTUNDERSTAND, 0, 1},
        {"response under another prefix",
         ok("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:z=\"" + service +
            "\"><SOAP-ENV:Body><z:sessioncloseResponse>" + returnCode("2") +
            "</z:sessioncloseResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>"),
         SOAP_OK, 2, 1},
        {"response under a default namespace",
         ok("<Envelope xmlns=\"http://schemas.xmlsoap.org/soap/envelope/\"><Body><sessioncloseResponse xmlns=\"" +
            service + "\">" + returnCode("4") + "</sessioncloseResponse></Body></Envelope>"),
         SOAP_OK, 4, 1},
        {"type on the response ignored",
         ok(envelope("<ns1:sessioncloseResponse" + xsi + " xsi:type=\"ns1:other\">" + returnCode("2") +
                     "</ns1:sessioncloseResponse>")),
         SOAP_OK, 2, 1},
        // 2.8 skips an unknown element after the response and succeeds.
        {"unknown element after", ok(envelope(response(returnCode("6")) + "<extra/>")), SOAP_OK, 6, 1},
        {"fault after", ok(envelope(response(returnCode("6")) + fault)), SOAP_SVR_FAULT, 0, 1},
        // 2.8: refused, no fault readable there, and the call ends with the
        // HTTP status.
        {"envelope-namespace element after", ok(envelope(response(returnCode("6")) + "<SOAP-ENV:other/>")), 200, 0, 1},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(AnswerReading, ReturnCodeHoldingAnElementIsNoInteger) {
    const Case cases[] = {
        {"element holding the number", ok(envelope(response(returnCode("<a>7</a>")))), SOAP_TYPE, 0, 1},
        {"empty element, then the number", ok(envelope(response(returnCode("<a/>5")))), SOAP_TYPE, 0, 1},
        {"the number, then an element", ok(envelope(response(returnCode("5<a/>")))), SOAP_TYPE, 0, 1},
        {"white space, then an element", ok(envelope(response(returnCode(" \n <a/> ")))), SOAP_TYPE, 0, 1},
        {"qualified, holding an element", ok(envelope(response("<ns1:returnCode><a>7</a></ns1:returnCode>"))),
         SOAP_TYPE, 0, 1},
        // A comment is no element.
        {"a comment after the number", ok(envelope(response(returnCode("5<!-- five -->")))), SOAP_OK, 5, 1},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(AnswerReading, Envelopes) {
    const Case cases[] = {
        {"SOAP 1.2", ok(envelope(response(returnCode("8")), "", soap12Namespace)), SOAP_OK, 8, 2},
        // 2.8 reads nothing after the response element under SOAP 1.2.
        {"SOAP 1.2, fault after",
         ok(envelope(response(returnCode("8")) + soap12Fault("SOAP-ENV:Receiver", "", "later"), "", soap12Namespace)),
         SOAP_OK, 8, 2},
        // 2.8 takes the version from the exact URIs only: the Envelope is
        // accepted, the version stays unknown and the Body is not expected.
        {"envelope namespace matching the pattern only",
         ok(envelope(response(returnCode("8")), "", "http://www.w3.org/2001/12/soap-envelope")), SOAP_TAG_MISMATCH, 0, 0},
        // 2.8 lets any XML root through as plain XML, then misses the response.
        {"html root", ok("<html><body>Not here</body></html>"), SOAP_TAG_MISMATCH, 0, 0},
        {"another root", ok("<other/>"), SOAP_TAG_MISMATCH, 0, 0},
        // 2.8 replaces the namespace error by the HTTP status.
        {"undeclared prefix", ok("<x:Envelope><x:Body/></x:Envelope>"), 200, 0, 0},
        {"unprefixed without a default namespace", ok("<Envelope><Body/></Envelope>"), 200, 0, 0},
        // 2.8 ends the call with success on an empty Body, before its end:
        // the library refuses an answer that holds no response.
        {"empty Body", ok(envelope("")), SOAP_NO_TAG, 0, 1},
        {"no Body",
         ok("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"></SOAP-ENV:Envelope>"),
         SOAP_NO_TAG, 0, 1},
        {"another element in place of the Body",
         ok("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><Other/></SOAP-ENV:Envelope>"),
         SOAP_TAG_MISMATCH, 0, 1},
    };
    for (const Case& c : cases)
        check(c);
}

}  // namespace
}  // namespace valdrin::test
