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
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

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
std::string expectedScan(const std::string& result, std::size_t alsoSought = 0) {
#ifdef _WIN32
    std::string line = result + " found=*,0";
#else
    std::string line = result + " found=0,0";
#endif
    for (std::size_t i = 0; i < alsoSought; ++i)
        line += ",0";
    return line;
}

std::string asScanned(std::string line) {
#ifdef _WIN32
    const auto found = line.find(" found=");
    if (found != std::string::npos)
        line.replace(found + 7, line.find(',', found) - found - 7, "*");
#endif
    return line;
}

std::string settingsWith(const std::string& password, const std::string& more) {
    return "[CFG]\nTIMEOUT=5\nUSER=alice\nPASSWORD=" + password + "\n" + more;
}

// Keys after the password that make the file larger than the first buffer
// of a file that tells no size (a FIFO), which its reading outgrows twice;
// a regular file's first buffer is its size.
const std::string manyKeys = [] {
    std::string keys;
    for (int i = 0; keys.size() < 2000; ++i)
        keys += "KEY" + std::to_string(i) + "=" + std::string(40, 'v') + "\n";
    return keys;
}();

// What a fresh host process (`host`) finds after its call, with the library
// installed beside `settings` (or, given `hostOptions`, as they arrange):
// copies of the password, of its Base64 form, and of each of `alsoSought`.
Scan scan(const InstalledLibrary& library, const std::string& password, std::vector<std::string> hostOptions = {},
          const std::string& host = VALDRIN_SECRET_SCAN_HOST, const std::vector<std::string>& alsoSought = {}) {
    std::string encoded;
    encodeBase64(password, encoded);
    const auto result = library.directory().path() / "scan.txt";
    for (const std::string& argument : {library.file().string(), result.string(), masked(password), masked(encoded)})
        hostOptions.push_back(argument);
    for (const std::string& text : alsoSought)
        hostOptions.push_back(masked(text));
    const ProcessEnd end = runProcess(host, hostOptions, std::chrono::milliseconds(60s));
    if (!end.exited || end.exitCode != 0)
        return {"the scanning host failed (exit " + std::to_string(end.exitCode) + ")"};
    std::ifstream in(result);
    std::string line;
    std::getline(in, line);
    return {line};
}

// `file`, when given, is the whole settings file.
Scan scanAfterCall(const std::string& password, const std::optional<Reply>& reply, const std::string& more = "",
                   const std::vector<std::string>& alsoSought = {}, const std::string& file = "") {
    std::optional<ScriptedPeer> peer;
    if (reply) {
        peer.emplace(3738);
        peer->enqueue(*reply);
    }
    return scan(InstalledLibrary(file.empty() ? settingsWith(password, more) : file), password, {},
                VALDRIN_SECRET_SCAN_HOST, alsoSought);
}

// A text of the peer's that the report shows (no secret), which the library
// wipes wherever it held it. On Windows it is not sought: the system keeps
// copies of its own of what goes to the debug output (OutputDebugStringW
// passes it on in the ANSI code page), out of the library's reach.
#ifdef _WIN32
const std::vector<std::string> reportText;
#else
const std::vector<std::string> reportText = {"shown-in-the-report"};
#endif

TEST(MemoryScan, NoSecretIsLeftAfterACall) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory is terabytes of mappings to search";
#endif
    const std::string shortPassword = "wonderland";                     // held inside a string object
    const std::string longPassword = "correct-horse-battery-staple-7";  // held on the heap
    const std::string encoded = "Y29ycmVjdC1ob3JzZS1iYXR0ZXJ5LXN0YXBsZS03";  // of the long password
    const std::string echo = "P=" + longPassword + " B=" + encoded;
    // Elements the toolkit makes objects of its own for, not the buffers it
    // reads into. Each secret well inside its string: a heap may write its
    // own links over the start of a block it takes back.
    const auto requestHolding = [&](const std::string& attributes) {
        return "<ns1:sessionclose" + attributes + "><userName>" + echo + "</userName><encodedPassword>" + echo +
               "</encodedPassword></ns1:sessionclose>";
    };
    const std::string response = "<ns1:sessioncloseResponse><returnCode>7</returnCode></ns1:sessioncloseResponse>";
    const std::string typedString = "<x xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xsi:type=\"xsd:string\">" +
                                    echo + "</x>";
    struct Case {
        const char* name;
        std::string password;
        std::optional<Reply> reply;
        const char* result;
        std::string more = {};
        std::vector<std::string> alsoSought = {};
        std::string file = {};  // in place of the usual one, with `more`
    };
#ifndef _WIN32
    const std::string latin1Password = "correct-horse-battery-staple\xfe\xfd";
#endif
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
        {"a fault whose detail holds the request", longPassword,
         answer(httpResponse("500 Internal Server Error",
                             envelope(soap11Fault("SOAP-ENV:Server", "refused", requestHolding(""))))),
         "result=1 returnCode=4242"},
        {"the request after the response", longPassword,
         answer(httpResponse("200 OK", envelope(response + requestHolding("")))), "result=0 returnCode=7"},
        {"a typed string after the response", longPassword,
         answer(httpResponse("200 OK", envelope(response + typedString))), "result=0 returnCode=7"},
        {"an element with an id inside the response", longPassword,
         answer(httpResponse("200 OK", envelope("<ns1:sessioncloseResponse><returnCode>7</returnCode>" +
                                                requestHolding(" id=\"echo\"") + "</ns1:sessioncloseResponse>"))),
         "result=0 returnCode=7"},
        {"a settings file of over 2 KiB", longPassword, answer(returnCodeAnswer(7)), "result=0 returnCode=7",
         manyKeys},
        // The report's own buffers: the forms it masks, and the peer's text
        // it shows, which holds characters it escapes.
        {"a fault repeating the encoding without its padding", "Zq7#pW!x9Lr-and-more",
         answer(httpResponse("500 Internal Server Error",
                             envelope(soap11Fault("SOAP-ENV:Client", "you sent WnE3I3BXIXg5THItYW5kLW1vcmU then",
                                                  "<got>you sent WnE3I3BXIXg5THItYW5kLW1vcmU then</got>")))),
         "result=1 returnCode=4242", "", {"WnE3I3BXIXg5THItYW5kLW1vcmU"}},
        {"a fault echoing a password its escapes would spell", "C:\\new-passphrase",
         answer(httpResponse("500 Internal Server Error",
                             envelope(soap11Fault("SOAP-ENV:Client", "bad C:\new-passphrase here",
                                                  "<got>bad C:\new-passphrase here</got>")))),
         "result=1 returnCode=4242"},
        {"a fault whose text the report shows", longPassword,
         answer(httpResponse("500 Internal Server Error",
                             envelope(soap11Fault("SOAP-ENV:Client", "shown-in-the-report \xE2\x80\xAE escaped",
                                                  "<got>shown-in-the-report \xE2\x80\xAE escaped</got>")))),
         "result=1 returnCode=4242", "", reportText},
#ifndef _WIN32
        // The library's reader drops the file's UTF-8 mark by moving the
        // text down: its last bytes, the password's, stay past the text's
        // new end, where only a wipe of the string's whole capacity reaches.
        // Sought as they stay there: two bytes and the NUL after them.
        {"a file with a UTF-8 mark that ends in the password", latin1Password, answer(returnCodeAnswer(7)),
         "result=0 returnCode=7", "", {std::string("\xfe\xfd\0", 3)},
         "\xef\xbb\xbf[CFG]\nTIMEOUT=5\nUSER=alice\nPASSWORD=" + latin1Password},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(asScanned(scanAfterCall(c.password, c.reply, c.more, c.alsoSought, c.file).line),
                  expectedScan(c.result, c.alsoSought.size()));
    }
}

// What the call left in the processor's vector registers (the C library's
// string functions carry the secrets there) is saved onto the host's stack
// by what runs next on it: the system, for a signal handler (on Windows an
// exception handler) on that stack, and the dynamic linker's resolver of a
// lazily bound host (Linux).
TEST(MemoryScan, NoSecretIsLeftInTheRegisters) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory is terabytes of mappings to search";
#endif
    struct Case {
        const char* name;
        std::string host;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"a signal right after the call", VALDRIN_SECRET_SCAN_HOST, {"--signal"}},
#ifndef _WIN32
        {"a lazily bound host", VALDRIN_SECRET_SCAN_HOST_LAZY, {}},
#endif
    };
    for (const Case& c : cases) {
        for (const std::string password : {"wonderland", "correct-horse-battery-staple-7"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + password);
            ScriptedPeer peer(3738);
            peer.enqueue(answer(returnCodeAnswer(7)));
            EXPECT_EQ(asScanned(scan(InstalledLibrary(settingsWith(password, "")), password, c.options, c.host).line),
                      expectedScan("result=0 returnCode=7"));
        }
    }
}

#ifndef _WIN32
// A thread cancelled while it reads Valdrin.ini (a FIFO whose writer has
// given the whole file but not its end) leaves none of what it read.
TEST(MemoryScan, NoSecretIsLeftByACallCancelledWhileItReads) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory is terabytes of mappings to search";
#endif
    const std::string password = "correct-horse-battery-staple-7";
    const InstalledLibrary library;
    const auto feed = library.directory().write("feed.txt", settingsWith(password, manyKeys));
    ASSERT_EQ(mkfifo((library.file().parent_path() / "Valdrin.ini").c_str(), 0600), 0);
    EXPECT_EQ(scan(library, password, {"--cancel-reading", feed.string()}).line,
              "result=-1 returnCode=4242 found=0,0");
}
#endif

}  // namespace
}  // namespace valdrin::test
