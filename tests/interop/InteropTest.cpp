// The loaded library against session-close services written with other SOAP
// stacks, which tests/support/with-service starts on 127.0.0.1:3738 before
// this program runs (see CMakeLists.txt): what those stacks make of our
// requests and what the library makes of their answers. Both serve the
// contract of users.json, so the suite Interop holds for either.
//
// Node (server.js, the npm `soap` package), as recorded with
// VALDRIN_INTEROP_TRACE=1: every answer is HTTP/1.1 with Transfer-Encoding:
// chunked, Connection: close and our own Content-Type echoed; the envelope
// binds "soap" to the SOAP 1.1 namespace, and the response element is
//   <ns1:sessioncloseResponse xmlns:ns1="<service namespace>">
//     <returnCode>N</returnCode></ns1:sessioncloseResponse>
// with returnCode unqualified, as its schema's elementFormDefault=
// "unqualified" says. Node takes our request as it is: the empty-element
// tags, the quoted SOAPAction it dispatches on, Content-Length and the line
// end after the envelope.
//
// PHP (server.php, SoapServer under the built-in web server) with a schema
// whose elementFormDefault is "qualified" writes the children in the service
// namespace. Its whole answer to bob's call:
//   HTTP/1.1 200 OK\r\n
//   Host: 127.0.0.1:3738\r\n
//   Date: <date>\r\n
//   Connection: close\r\n
//   X-Powered-By: PHP/8.2.37\r\n
//   Content-Type: text/xml; charset=utf-8\r\n
//   Content-Length: 302\r\n
//   \r\n
//   <?xml version="1.0" encoding="UTF-8"?>\n
//   <SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"
//   xmlns:ns1="<service namespace>"><SOAP-ENV:Body><ns1:sessioncloseResponse>
//   <ns1:returnCode>17</ns1:returnCode></ns1:sessioncloseResponse>
//   </SOAP-ENV:Body></SOAP-ENV:Envelope>\n
// (the envelope is one line). PHP reads our unqualified children all the
// same, and the empty-element tags as "".

#include "InstalledLibrary.h"
#include "ToolkitReport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace valdrin::test;

const std::string serviceEndpoint = "http://127.0.0.1:3738/axis/services/sessionclose";

std::string config(const std::string& user, const std::string& password) {
    return "[CFG]\r\nTIMEOUT=10\r\nUSER=" + user + "\r\nPASSWORD=" + password + "\r\n";
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The services answer from the table of users.json: 2 for a wrong password,
// 3 for an unknown user, 4 for an empty one.
TEST(Interop, AnswersTheReturnCodeOfItsUserTable) {
    struct Case {
        const char* user;
        const char* password;
        int returnCode;
    };
    const Case cases[] = {
        {"alice", "wonderland", 0},
        {"bob", "s3cret", 17},
        {"bob", "wonderland", 2},  // the service decoded the password and it is not bob's
        {"bob", "s3cre", 2},       // Base64 with padding, decoded all the same
        {"carol", "s3cret", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        InstalledLibrary library(config(c.user, c.password));
        const Outcome outcome = library.close();
        EXPECT_EQ(outcome.result, 0) << outcome.report;
        EXPECT_EQ(outcome.returnCode, c.returnCode);
        EXPECT_EQ(outcome.report, "");
    }
}

// Without Valdrin.ini the library sends <userName/><encodedPassword/>; the
// service accepts the empty-element tags and reads both as "".
TEST(Interop, EmptyCredentialsReachTheServiceAsEmptyStrings) {
    InstalledLibrary library;
    const Outcome outcome = library.close();
    EXPECT_EQ(outcome.result, 0) << outcome.report;
    EXPECT_EQ(outcome.returnCode, 4);
}

// The configuration's bytes are Latin-1: the library writes "&", "<", ">"
// escaped and 0xE9 as UTF-8, and the service reads the name "R&D <ops> é";
// the password's bytes come through Base64 unchanged.
TEST(Interop, MarkupCharactersAndLatin1ArriveIntact) {
    InstalledLibrary library(config("R&D <ops> \xE9", "caf\xE9"));
    Outcome outcome = library.close();
    EXPECT_EQ(outcome.result, 0) << outcome.report;
    EXPECT_EQ(outcome.returnCode, 23);

    library.writeConfig(config("R&D <ops> \xE9", "cafe"));
    outcome = library.close();
    EXPECT_EQ(outcome.result, 0) << outcome.report;
    EXPECT_EQ(outcome.returnCode, 2) << "the user was found, the password told apart";
}

// Both send, with HTTP 500 (node binds "soap", PHP "SOAP-ENV" to the SOAP 1.1
// namespace):
//   <soap:Fault><faultcode>soap:Server</faultcode>
//   <faultstring>session store unavailable</faultstring>
//   <detail><reason>disk full</reason></detail></soap:Fault>
// The toolkit names the code with its own prefix for the SOAP 1.1 namespace.
TEST(Interop, SoapFaultIsReportedAsSent) {
    InstalledLibrary library(config("mallory", "hunter2"));
    const Outcome outcome = library.close(4242);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.returnCode, 4242) << "the caller's integer must stay untouched";
    for (const char* field : {"SOAP 1.1 fault SOAP-ENV:Server", "\"session store unavailable\"",
                              "Detail: <reason>disk full</reason>"})
        EXPECT_TRUE(contains(outcome.report, field)) << field << " in " << outcome.report;
}

// The services in a namespace that is not the build's.

// Node finds no operation for our SOAPAction (it ignores the element's
// namespace but dispatches on the action) and answers HTTP 500 with a SOAP
// 1.1 envelope whose Fault has SOAP 1.2 children:
//   <soap:Fault><soap:Code><soap:Value>SOAP-ENV:Server</soap:Value>
//   <soap:Subcode><soap:Value>InternalServerError</soap:Value></soap:Subcode>
//   </soap:Code><soap:Reason><soap:Text>TypeError: Cannot read properties
//   of undefined (reading &apos;style&apos;)</soap:Text></soap:Reason></soap:Fault>
// Reading SOAP 1.1, the toolkit takes the fault but finds no faultcode or
// faultstring in it, so the report carries the toolkit's own defaults and
// none of node's texts.
TEST(NodeForeignNamespace, NodesFaultForAnUnknownActionIsReportedWithTheToolkitsDefaults) {
    InstalledLibrary library(config("alice", "wonderland"));
    const Outcome outcome = library.close(4242);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.returnCode, 4242);
    EXPECT_EQ(outcome.report, toolkitReport(serviceEndpoint));
    for (const char* field : {"SOAP 1.1 fault SOAP-ENV:Client [no subcode]", "\"Server fault\"",
                              "Detail: [no detail]"})
        EXPECT_TRUE(contains(outcome.report, field)) << field << " in " << outcome.report;
    EXPECT_FALSE(contains(outcome.report, "TypeError")) << outcome.report;
}

// PHP dispatches on the request element's name and namespace, finds no
// operation for ours and answers HTTP 500 with
//   <SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>
//   <faultstring>Procedure 'sessionclose' not present</faultstring></SOAP-ENV:Fault>
TEST(PhpForeignNamespace, PhpsFaultForAnUnknownElementIsReportedAsSent) {
    InstalledLibrary library(config("alice", "wonderland"));
    const Outcome outcome = library.close(4242);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.returnCode, 4242);
    EXPECT_EQ(outcome.report, toolkitReport(serviceEndpoint));
    EXPECT_EQ(outcome.report,
              "SOAP 1.1 fault SOAP-ENV:Server [no subcode]\n"
              "\"Procedure 'sessionclose' not present\"\n"
              "Detail: [no detail]\n");
}

}  // namespace
