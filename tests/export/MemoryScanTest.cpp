// No copy of the password or of its Base64 form stays in the host's memory
// after a call, whichever way the call ends: a host process of its own makes
// the call and then searches all of its memory.

#include "Base64.h"
#include "HostProcess.h"
#include "InstalledLibrary.h"
#include "Messages.h"
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

std::string masked(const std::string& secret) {
    std::string hex;
    char digits[3];
    for (const unsigned char c : secret) {
        std::snprintf(digits, sizeof digits, "%02x", c ^ 0x5A);
        hex += digits;
    }
    return hex;
}

struct Scan {
    std::string line;  // "result=R returnCode=N found=P,B", or what went wrong
};

// What the scan must find: no copy of either secret. On Windows the system's
// profile functions read the file's text into memory of their own and free
// it unwiped, out of the library's reach: there only the Base64 form, which
// the library alone makes, is held to none.
std::string expectedScan(const std::string& result) {
#ifdef _WIN32
    return result + " found=*,0";
#else
    return result + " found=0,0";
#endif
}

std::string asScanned(std::string line) {
#ifdef _WIN32
    const auto found = line.find(" found=");
    if (found != std::string::npos)
        line.replace(found + 7, line.find(',', found) - found - 7, "*");
#endif
    return line;
}

// One call by a fresh host process, with the library installed beside `config`.
Scan scanAfterCall(const std::string& password, const std::optional<Reply>& reply) {
    std::optional<ScriptedPeer> peer;
    if (reply) {
        peer.emplace(3738);
        peer->enqueue(*reply);
    }
    const InstalledLibrary library("[CFG]\nTIMEOUT=5\nUSER=alice\nPASSWORD=" + password + "\n");
    std::string encoded;
    encodeBase64(password, encoded);
    const auto result = library.directory().path() / "scan.txt";
    const ProcessEnd end = runProcess(VALDRIN_SECRET_SCAN_HOST,
                                      {library.file().string(), result.string(), masked(password), masked(encoded)},
                                      std::chrono::milliseconds(60s));
    if (!end.exited || end.exitCode != 0)
        return {"the scanning host failed (exit " + std::to_string(end.exitCode) + ")"};
    std::ifstream in(result);
    std::string line;
    std::getline(in, line);
    return {line};
}

TEST(MemoryScan, NoSecretIsLeftAfterACall) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory is terabytes of mappings to search";
#endif
    const std::string shortPassword = "wonderland";                     // held inside a string object
    const std::string longPassword = "correct-horse-battery-staple-7";  // held on the heap
    const std::string encoded = "Y29ycmVjdC1ob3JzZS1iYXR0ZXJ5LXN0YXBsZS03";  // of the long password
    const std::string echo = "P=" + longPassword + " B=" + encoded;
    struct Case {
        const char* name;
        std::string password;
        std::optional<Reply> reply;
        const char* result;
    };
    const Case cases[] = {
        {"answered, short password", shortPassword, answer(returnCodeAnswer(7)), "result=0 returnCode=7"},
        {"answered, long password", longPassword, answer(returnCodeAnswer(7)), "result=0 returnCode=7"},
        {"a fault repeating both", longPassword,
         answer(httpResponse("500 Internal Server Error",
                             envelope(soap11Fault("SOAP-ENV:Server", echo, "<got>" + echo + "</got>")))),
         "result=1 returnCode=4242"},
        {"nothing listening", longPassword, std::nullopt, "result=1 returnCode=4242"},
        // The toolkit reads these into its context's fixed arrays, and each
        // header line into a buffer on the calling thread's stack.
        {"a header repeating both", longPassword,
         answer(httpResponse("200 OK", envelope("<ns1:sessioncloseResponse><returnCode>7</returnCode>"
                                                "</ns1:sessioncloseResponse>"),
                             "X-Echo: " + echo + "\r\n")),
         "result=0 returnCode=7"},
        {"a redirect to both", longPassword,
         answer("HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.1:3738/" + longPassword + "/" + encoded +
                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"),
         "result=1 returnCode=4242"},
        {"attributes repeating both", longPassword,
         answer(httpResponse("200 OK", envelope("<ns1:sessioncloseResponse id=\"" + longPassword + "\" xsi:type=\"" +
                                                encoded + "\"><returnCode id=\"" + encoded +
                                                "\">7</returnCode></ns1:sessioncloseResponse>"))),
         "result=0 returnCode=7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(asScanned(scanAfterCall(c.password, c.reply).line), expectedScan(c.result));
    }
}

}  // namespace
}  // namespace valdrin::test
