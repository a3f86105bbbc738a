// The export through the loaded library, as a host uses it: configuration
// beside the library, one exchange with the service at 127.0.0.1:3738, the
// result and the caller's integer, and the report on stderr.

#include "InstalledLibrary.h"
#include "Messages.h"
#include "ScriptedPeer.h"
#include "OutputCapture.h"
#include "ToolkitReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace valdrin::test;
using namespace std::chrono_literals;

// Each test installs a copy of the library with its own settings text, usually scripts a peer on
// the service's port, makes the call and compares the result, the integer and the report. Where a
// failure's wording is the toolkit's, the expected text comes from toolkitReport run against the
// same endpoint, so the peer must be ready to answer twice, once for the library and once for the
// reference. All tests share the one fixed port, and those that need a refused connection rely on
// nothing listening there, so they cannot run side by side.
constexpr std::uint16_t servicePort = 3738;
const std::string serviceEndpoint = "http://127.0.0.1:3738/axis/services/sessionclose";

// The text of element `name` in a request: "" for <name/> or when absent.
std::string elementText(const std::string& xml, const std::string& name) {
    // Only a start tag without attributes matches, and entities are not decoded. In
    // <userName>alice</userName> the start is 0, the tag 10 long and the end 15, which leaves 5
    // characters.
    const std::string open = "<" + name + ">";
    const auto start = xml.find(open);
    if (start == std::string::npos)
        return {};
    const auto end = xml.find("</" + name + ">", start);
    return xml.substr(start + open.size(), end - start - open.size());
}

std::string sentUser(const ScriptedPeer& peer) { return elementText(parseRequest(peer.lastRequest()).body, "userName"); }

TEST(Export, WithoutConfigurationSendsEmptyCredentials) {
    ScriptedPeer peer(servicePort);
    peer.enqueue(answer(returnCodeAnswer(0)));
    InstalledLibrary library;

    const Outcome outcome = library.close();
    EXPECT_EQ(outcome.result, 0) << outcome.report;
    EXPECT_EQ(outcome.returnCode, 0);
    EXPECT_EQ(outcome.report, "");
    // The raw body is searched because elementText returns "" for an empty element and for a
    // missing one alike.
    const std::string body = parseRequest(peer.lastRequest()).body;
    EXPECT_NE(body.find("<ns1:sessionclose><userName/><encodedPassword/></ns1:sessionclose>"), std::string::npos)
        << body;
}

TEST(Export, SendsTheConfiguredCredentialsAndReturnsTheServicesCode) {
    ScriptedPeer peer(servicePort);
    // Two answers are queued, one for each call below, in that order.
    peer.enqueue(answer(returnCodeAnswer(7)));
    peer.enqueue(answer(sessioncloseAnswer("")));
    InstalledLibrary library("[CFG]\r\nTIMEOUT=5\r\nUSER=alice\r\nPASSWORD=wonderland\r\n");

    Outcome outcome = library.close();
    EXPECT_EQ(outcome.result, 0) << outcome.report;
    EXPECT_EQ(outcome.returnCode, 7);
    EXPECT_EQ(outcome.report, "");
    const std::string body = parseRequest(peer.lastRequest()).body;
    EXPECT_EQ(elementText(body, "userName"), "alice");
    // Ten bytes make three full groups of three and one byte over, hence 16 characters with two of
    // padding.
    EXPECT_EQ(elementText(body, "encodedPassword"), "d22sIULheZCzLV==");

    outcome = library.close();  // an answer without returnCode
    EXPECT_EQ(outcome.result, 0) << outcome.report;
    EXPECT_EQ(outcome.returnCode, 0);
}

TEST(Export, ReadsTheConfigurationAfreshAtEachCall) {
    ScriptedPeer peer(servicePort);
    peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(1)); });
    InstalledLibrary library("[CFG]\nUSER=first\n");
    ASSERT_EQ(library.close().result, 0);
    EXPECT_EQ(sentUser(peer), "first");

    // Both values are longer than the 254 characters that the library keeps. The password's 254
    // bytes make 84 full groups and a partial one, 85 * 4 = 340 characters of Base64.
    library.writeConfig("[CFG]\nUSER=" + std::string(300, 'u') + "\nPASSWORD=" + std::string(300, 'p') + "\n");
    ASSERT_EQ(library.close().result, 0);
    EXPECT_EQ(sentUser(peer), std::string(254, 'u'));
    EXPECT_EQ(elementText(parseRequest(peer.lastRequest()).body, "encodedPassword").size(), 340u);
}

TEST(Export, NothingListeningFailsWithTheToolkitsReport) {
    const std::string expected = toolkitReport(serviceEndpoint);
    // An empty reference would let an empty report pass the comparison below.
    ASSERT_NE(expected, "");
    InstalledLibrary library("[CFG]\nUSER=alice\n");

    const Outcome outcome = library.close(4242);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.returnCode, 4242) << "the caller's integer must stay untouched";
    EXPECT_EQ(outcome.report, expected);
    EXPECT_NE(outcome.report.find("connect failed in tcp_connect()"), std::string::npos) << outcome.report;
}

TEST(Export, SoapFaultIsReportedWithItsCodeStringAndDetail) {
    const std::string fault = httpResponse(
        "500 Internal Server Error",
        envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                 "<faultstring>session store unavailable</faultstring>"
                 "<detail><reason>disk full</reason></detail></SOAP-ENV:Fault>"));
    ScriptedPeer peer(servicePort);
    // A standing answer rather than a queued one: toolkitReport sends a request of its own after
    // the library's.
    peer.respondWith([&](const std::string&) { return answer(fault); });
    InstalledLibrary library("[CFG]\nUSER=alice\n");

    const Outcome outcome = library.close(4242);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.returnCode, 4242);
    EXPECT_EQ(outcome.report, toolkitReport(serviceEndpoint));
    // Looks for the fault's parts by themselves too, so that a report and a reference lacking the
    // same part cannot pass as equal.
    for (const char* field : {"SOAP-ENV:Server", "\"session store unavailable\"", "<reason>disk full</reason>"})
        EXPECT_NE(outcome.report.find(field), std::string::npos) << field << " in " << outcome.report;
}

// The report's exact bytes on stderr: three lines in the platform's line
// ends. On Windows the system's text for the refused connection ends in
// CR LF of its own, which text-mode stderr would make CR CR LF: four lines.
TEST(Export, RefusedConnectionReportIsThreeLinesAsWritten) {
#ifdef _WIN32
    const std::string lineEnd = "\r\n";
#else
    const std::string lineEnd = "\n";
#endif
    std::string expected = toolkitReport(serviceEndpoint);
    // The search resumes behind the inserted line end. With CR LF put in at 10 it goes on at 12;
    // going on at 11 would find the same LF again and never finish.
    for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += lineEnd.size())
        expected.replace(at, 1, lineEnd);
    InstalledLibrary library("[CFG]\nUSER=alice\n");

    OutputCapture capture;
    int returnCode = 4242;
    EXPECT_EQ(library.call(&returnCode), 1);
    capture.finish();
    // The bytes as captured, with their line ends, which are what this test is about; they are
    // read once the capture is finished.
    const std::string& bytes = capture.bytes();
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3) << bytes;
    EXPECT_EQ(bytes.find("\r\r"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\"" + lineEnd + "Detail: connect failed in tcp_connect()" + lineEnd), std::string::npos)
        << bytes;
}

// What a peer writes into a fault reaches stderr escaped and cut: no line
// break that forges a line of the report, no terminal control, no field
// longer than a person reads.
TEST(Export, FaultTextsAreEscapedAndCut) {
    const std::string longText(64 * 1024 - 600, 'y');  // as long as an answer may make it
    // The detail's cut counts its markup: <a> takes 3 of the 1024 characters, so 1021 of the text
    // remain and the closing tag is lost.
    const std::string cutText = std::string(1024 - 3, 'y') + "... [cut]";
    struct Case {
        const char* name;
        std::string string, detail;
        std::string printedString, printedDetail;
    };
    // The parser turns &#10; and &#13; into real control characters before the report is made, so
    // the report must escape them again. The single byte 0x9b is expected as \xc2\x9b, the two
    // bytes of that character in UTF-8.
    const Case cases[] = {
        {"line breaks and terminal controls",
         "line one&#10;Detail: forged&#13;&#10;\x1b[31mred\x1b[0m\x1b[2J", "<a>\x1b]0;title\x07\x9b</a>",
         "line one\\nDetail: forged\\r\\n\\x1b[31mred\\x1b[0m\\x1b[2J", "<a>\\x1b]0;title\\x07\\xc2\\x9b</a>"},
        {"a long string", longText, "d", std::string(1024, 'y') + "... [cut]", "d"},
        {"a long detail", "s", "<a>" + longText + "</a>", "s", "<a>" + cutText},
    };
    InstalledLibrary library("[CFG]\nUSER=alice\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the port has to be free again when an iteration ends.
        ScriptedPeer peer(servicePort);
        peer.enqueue(answer(httpResponse("500 Internal Server Error",
                                         envelope(soap11Fault("SOAP-ENV:Server", c.string, c.detail)))));
        const Outcome outcome = library.close();
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.report, "SOAP 1.1 fault SOAP-ENV:Server [no subcode]\n\"" + c.printedString +
                                      "\"\nDetail: " + c.printedDetail + "\n");
    }
}

TEST(Export, SilentServiceTimesOutAfterTheConfiguredWait) {
    ScriptedPeer peer(servicePort);
    peer.respondWith([](const std::string&) { return silence(); });
    InstalledLibrary library("[CFG]\nTIMEOUT=2\nUSER=alice\n");

    std::string expected;
    // The reference waits out its own 2 seconds beside the library's call instead of after it, so
    // the peer holds two silent connections at once.
    std::thread reference([&] { expected = toolkitReport(serviceEndpoint, 2); });
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = library.close(4242);
    // Measured before the join, so that the reference's wait does not count.
    const auto took = std::chrono::steady_clock::now() - start;
    // expected is written by the other thread and may be read only from here on.
    reference.join();

    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.returnCode, 4242);
    EXPECT_EQ(outcome.report, expected);
    // The lower bound leaves 100 ms for coarse timers and shows that the call did wait; the upper
    // one leaves room for a slow machine.
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 6s);
}

TEST(Export, ServiceClosingWithoutAnswerFails) {
    ScriptedPeer peer(servicePort);
    // Applies to both requests, the library's and the one toolkitReport makes below.
    peer.respondWith([](const std::string&) { return hangUp(); });
    InstalledLibrary library("[CFG]\nUSER=alice\n");

    const Outcome outcome = library.close(4242);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.returnCode, 4242);
    EXPECT_EQ(outcome.report, toolkitReport(serviceEndpoint));
}

TEST(Export, NullPointerFailsBeforeAnythingIsSent) {
    ScriptedPeer peer(servicePort);
    // The peer would answer with success, so a call that did send something would not fail by
    // chance.
    peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(7)); });
    InstalledLibrary library("[CFG]\nUSER=alice\n");

    OutputCapture capture;
    const int result = library.call(nullptr);
    const std::string report = capture.finish();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(report, "Valdrin_API_closeTramok: returnCode is a null pointer; nothing was sent\n");
    // Waits a moment so that a late request would still be seen; the count of connections below
    // also rules out one opened without a request.
    EXPECT_FALSE(peer.waitForRequests(1, 200ms));
    EXPECT_EQ(peer.connections(), 0u);
}

}  // namespace
