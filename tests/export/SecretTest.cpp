// The password never shows in the clear: whatever the service answers, even
// when it repeats the credentials back, neither the password nor its Base64
// form reaches stdout or stderr.

#include "InstalledLibrary.h"
#include "Messages.h"
#include "OutputCapture.h"
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace valdrin::test;

const std::string password = "S3cr3t-Pa55";
const std::string encoded = "UzNjcjN0LVBhNTU=";

std::string fault(const std::string& code, const std::string& text) {
    return httpResponse("500 Internal Server Error",
                        envelope("<SOAP-ENV:Fault><faultcode>" + code + "</faultcode><faultstring>" + text +
                                 "</faultstring><detail><echo>" + text + "</echo></detail></SOAP-ENV:Fault>"));
}

std::string fault12(const std::string& text) {
    return httpResponse("500 Internal Server Error",
                        envelope("<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>SOAP-ENV:Receiver</SOAP-ENV:Value>"
                                 "</SOAP-ENV:Code><SOAP-ENV:Reason><SOAP-ENV:Text xml:lang=\"en\">" + text +
                                 "</SOAP-ENV:Text></SOAP-ENV:Reason><SOAP-ENV:Detail>" + text +
                                 "</SOAP-ENV:Detail></SOAP-ENV:Fault>",
                                 "", soap12Namespace));
}

TEST(Secrets, NeitherPasswordNorItsEncodingIsEverPrinted) {
    const std::string both = "you sent " + encoded + ", that is " + password;
    struct Case {
        const char* name;
        std::function<Reply()> reply;
        int expectedResult;
    };
    const Case cases[] = {
        {"success", [] { return answer(returnCodeAnswer(7)); }, 0},
        {"client fault", [&] { return answer(fault("SOAP-ENV:Client", both)); }, 1},
        {"server fault", [&] { return answer(fault("SOAP-ENV:Server", both)); }, 1},
        {"must-understand fault", [&] { return answer(fault("SOAP-ENV:MustUnderstand", both)); }, 1},
        {"version-mismatch fault", [&] { return answer(fault("SOAP-ENV:VersionMismatch", both)); }, 1},
        {"other fault", [&] { return answer(fault("ns1:" + password, both)); }, 1},
        {"SOAP 1.2 fault", [&] { return answer(fault12(both)); }, 1},
        {"HTTP error", [&] { return answer("HTTP/1.1 403 " + both + "\r\nContent-Length: 0\r\n\r\n"); }, 1},
        {"HTML page", [&] { return answer(httpResponse("200 OK", "<html><body>" + both + "</body></html>")); }, 1},
        {"time-out", [] { return silence(); }, 1},
        {"hang-up", [] { return hangUp(); }, 1},
    };
    InstalledLibrary library("[CFG]\nTIMEOUT=1\nUSER=alice\nPASSWORD=" + password + "\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string printed;
        int result;
        {
            ScriptedPeer peer(3738);
            peer.enqueue(c.reply());
            OutputCapture out(OutputCapture::standardOutput);
            const Outcome outcome = library.close();
            printed = outcome.report + out.finish();
            result = outcome.result;
            ASSERT_NE(peer.lastRequest().find(encoded), std::string::npos) << "the request carries it, encoded";
        }
        EXPECT_EQ(result, c.expectedResult) << printed;
        EXPECT_EQ(printed.find(password), std::string::npos) << printed;
        EXPECT_EQ(printed.find(encoded), std::string::npos) << printed;
    }

    OutputCapture out(OutputCapture::standardOutput);
    const Outcome refused = library.close();  // nothing listening
    EXPECT_EQ(refused.result, 1);
    EXPECT_EQ((refused.report + out.finish()).find(encoded), std::string::npos);
}

TEST(Secrets, RepeatedCredentialsAreMaskedInTheReport) {
    ScriptedPeer peer(3738);
    peer.enqueue(answer(fault("SOAP-ENV:Server", "bad password " + encoded)));
    InstalledLibrary library("[CFG]\nUSER=alice\nPASSWORD=" + password + "\n");

    const Outcome outcome = library.close();
    EXPECT_EQ(outcome.result, 1);
    EXPECT_NE(outcome.report.find("\"bad password ***\""), std::string::npos) << outcome.report;
    EXPECT_NE(outcome.report.find("<echo>bad password ***</echo>"), std::string::npos) << outcome.report;
}

}  // namespace
