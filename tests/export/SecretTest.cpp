// The password never shows in the clear: whatever the service answers, even
// when it repeats the credentials back, neither the password nor its Base64
// form reaches stdout or stderr.

#include "Base64.h"
#include "InstalledLibrary.h"
#include "Messages.h"
#include "OutputCapture.h"
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace valdrin::test;

const std::string password = "S3cr3t-Pa55";
const std::string encoded = "UzNjcjN0LVBhNTU=";
const std::string unpadded = "UzNjcjN0LVBhNTU";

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
        {"the encoding without its padding",
         [&] { return answer(fault("SOAP-ENV:Client", "you sent " + unpadded + " and " + unpadded.substr(0, 8) + "\n" + unpadded.substr(8))); }, 1},
        {"a root element named by the encoding without its padding",
         [&] { return answer(httpResponse("200 OK", "<" + unpadded + "/>")); }, 1},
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
        EXPECT_EQ(printed.find(unpadded), std::string::npos) << printed;
    }

    OutputCapture out(OutputCapture::standardOutput);
    const Outcome refused = library.close();  // nothing listening
    EXPECT_EQ(refused.result, 1);
    EXPECT_EQ((refused.report + out.finish()).find(encoded), std::string::npos);
}

// How a peer may write a text back: every one is XML that reads as the text.
enum class Form { named, decimal, hex, paddedHex, mixed, cdata };

const char* const formNames[] = {"named references", "decimal references", "hexadecimal references",
                                 "&#X0026; references", "mixed", "CDATA sections"};

std::string written(const std::string& text, Form form) {
    if (form == Form::cdata) {
        const std::size_t half = text.size() / 2;  // the texts here split there between characters
        return "<![CDATA[" + text.substr(0, half) + "]]><![CDATA[" + text.substr(half) + "]]>";
    }
    std::string xml;
    int index = 0;
    for (std::size_t at = 0; at < text.size(); ++index) {
        // The character at `at`: ASCII or a two-byte UTF-8 sequence.
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t size = lead < 0x80 ? 1 : 2;
        const unsigned code = size == 1 ? lead : (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(text[at + 1]) & 0x3Fu);
        const std::string bytes = text.substr(at, size);
        at += size;
        Form way = form == Form::mixed ? static_cast<Form>(index % 4) : form;
        char reference[16];
        switch (way) {
        case Form::named:
            switch (code) {
            case '&': xml += "&amp;"; break;
            case '<': xml += "&lt;"; break;
            case '>': xml += "&gt;"; break;
            case '"': xml += "&quot;"; break;
            case '\'': xml += "&apos;"; break;
            default: xml += bytes;
            }
            continue;
        case Form::decimal: std::snprintf(reference, sizeof reference, "&#%u;", code); break;
        case Form::hex: std::snprintf(reference, sizeof reference, "&#x%x;", code); break;
        default: std::snprintf(reference, sizeof reference, "&#X%04X;", code); break;
        }
        xml += reference;
    }
    return xml;
}

// A password with every character XML marks up, one outside ASCII (\u00e9)
// and one outside Latin-1 (\u0416, of which the toolkit's decoding keeps
// the low byte), echoed back in every field of a fault in every form, as
// itself or in its Base64 form, under SOAP 1.1 and 1.2.
TEST(Secrets, EchoesInAnyXmlFormAreMaskedInEveryField) {
    const std::string markupPassword = "Tom&Jerry<3>\"'\xC3\xA9\xD0\x96";
    std::string markupEncoded;
    valdrin::encodeBase64(markupPassword, markupEncoded);
    InstalledLibrary library("[CFG]\nUSER=alice\nPASSWORD=" + markupPassword + "\n");

    for (const std::string& secret : {markupPassword, markupEncoded})
        for (int form = 0; form < 6; ++form)
            for (const int version : {1, 2}) {
                const std::string echo = written(secret, static_cast<Form>(form));
                SCOPED_TRACE(std::string(formNames[form]) + ", SOAP 1." + std::to_string(version) + ": " + echo);
                const std::string detail = "<echo>" + echo + "</echo>";
                ScriptedPeer peer(3738);
                peer.enqueue(answer(httpResponse(
                    "500 Internal Server Error",
                    version == 1 ? envelope(soap11Fault("ns1:" + echo, "bad password " + echo, detail))
                                 : envelope(soap12Fault("ns1:" + echo, "ns1:" + echo, "bad password " + echo, detail),
                                            "", soap12Namespace))));
                const Outcome outcome = library.close();
                EXPECT_EQ(outcome.result, 1);
                const std::string maskedDetail =
                    static_cast<Form>(form) == Form::cdata ? "<echo><![CDATA[***]]></echo>" : "<echo>***</echo>";
                EXPECT_EQ(outcome.report, "SOAP 1." + std::to_string(version) + " fault ns1:*** [" +
                                              (version == 1 ? "no subcode" : "ns1:***") +
                                              "]\n\"bad password ***\"\nDetail: " + maskedDetail + "\n");
            }
}

// The matcher follows the ways a match may go on from one place, and masks
// the rest of the field once they are more than it can follow: here a
// password split after its first character by more ends and openings of
// CDATA sections (as text, so that the field holds them) than that.
TEST(Secrets, AnEchoWithMoreWaysToMatchThanFollowedShowsNothingOfIt) {
    std::string boundaries;
    for (int i = 0; i < 12; ++i)
        boundaries += "]]&gt;&lt;![CDATA[";
    const std::string echo = password.substr(0, 1) + boundaries + password.substr(1);
    InstalledLibrary library("[CFG]\nUSER=alice\nPASSWORD=" + password + "\n");
    ScriptedPeer peer(3738);
    peer.enqueue(answer(httpResponse("500 Internal Server Error",
                                     envelope(soap11Fault("SOAP-ENV:Client", "bad password " + echo)))));
    const Outcome outcome = library.close();
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.report, "SOAP 1.1 fault SOAP-ENV:Client [no subcode]\n\"bad password ***\"\nDetail: [no detail]\n");
}

// The report as printed: what its escapes write can never spell a secret
// (a password with backslashes, echoed with the characters its escapes stand
// for), a Base64 form without its padding or cut at a group boundary is
// masked where the toolkit's own words quote it too, and characters that
// would reorder or hide the report's text are escaped (the toolkit keeps
// only the low byte of such a character in a fault string; a detail keeps
// the characters).
TEST(Secrets, TheReportAsPrintedShowsNoSecret) {
    const std::string base64Password = "Zq7#pW!x9Lr";
    const std::string base64Unpadded = "WnE3I3BXIXg5THI";
    struct Case {
        const char* name;
        std::string password;
        std::string answer;
        std::string lines;  // whole lines the report holds
    };
    const Case cases[] = {
        {"the encoding without its padding", base64Password, fault("SOAP-ENV:Client", base64Unpadded), "\n\"***\"\nDetail: <echo>***</echo>\n"},
        {"the encoding cut at a group boundary", base64Password,
         fault("SOAP-ENV:Client", "WnE3I3BX\nIXg5THI="), "\n\"***\"\nDetail: <echo>***</echo>\n"},
        {"a root element named by the encoding without its padding", base64Password,
         httpResponse("200 OK", "<" + base64Unpadded + "/>"),
         "\n\"Validation constraint violation: tag name or namespace mismatch in element '***'\"\n"},
        {"a line feed that prints as \\n", "C:\\new", fault("SOAP-ENV:Client", "bad C:\new"),
         "\n\"bad ***\"\nDetail: <echo>bad ***</echo>\n"},
        {"a tab that prints as \\t", "pa\\tss", fault("SOAP-ENV:Client", "wrong password pa\tss"),
         "\n\"wrong password ***\"\nDetail: <echo>wrong password ***</echo>\n"},
        {"an escape that prints as \\x1b", "a\\x1bz", fault("SOAP-ENV:Client", "echo a&#27;z"),
         "\n\"echo ***\"\nDetail: <echo>echo a&#27;z</echo>\n"},
        {"a right-to-left override", password, fault("SOAP-ENV:Client", "x\xE2\x80\xAEtxt.exe"),
         "\nDetail: <echo>x\\xe2\\x80\\xaetxt.exe</echo>\n"},
        {"an isolate and a zero-width space", password, fault("SOAP-ENV:Client", "\xE2\x81\xA6" "a\xE2\x80\x8B"),
         "\nDetail: <echo>\\xe2\\x81\\xa6a\\xe2\\x80\\x8b</echo>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstalledLibrary library("[CFG]\nUSER=alice\nPASSWORD=" + c.password + "\n");
        ScriptedPeer peer(3738);
        peer.enqueue(answer(c.answer));
        const Outcome outcome = library.close();
        EXPECT_EQ(outcome.result, 1);
        EXPECT_NE(outcome.report.find(c.lines), std::string::npos) << outcome.report;
        EXPECT_EQ(outcome.report.find(c.password), std::string::npos) << outcome.report;
    }
}

}  // namespace
