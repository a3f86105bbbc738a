// The ends of what the loaded library accepts: an answer of exactly the size
// it may read and one byte more, and TIMEOUT at the ends of its 32-bit range,
// written plainly and as the profile functions wrap larger numbers. Each row
// is one call of the export against a scripted peer on the service's port.

#include "InstalledLibrary.h"
#include "Messages.h"
#include "ScriptedPeer.h"

#include "Exchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t servicePort = 3738;
constexpr int untouched = 4242;
constexpr int servicesCode = 7;

std::string config(const std::string& timeout) {
    return "[CFG]\nTIMEOUT=" + timeout + "\nUSER=alice\nPASSWORD=wonderland\n";
}

// A good answer of exactly `size` bytes, HTTP head included, its body
// announced by Content-Length or ended by the peer closing the connection.
// Unknown content before the returnCode makes up the size.
std::string answerOfSize(std::size_t size, bool announced) {
    const std::string status = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n";
    const auto bodyOf = [](std::size_t padding) {
        return envelope("<ns1:sessioncloseResponse><pad>" + std::string(padding, 'x') + "</pad><returnCode>" +
                        std::to_string(servicesCode) + "</returnCode></ns1:sessioncloseResponse>");
    };
    const auto headFor = [&](std::size_t bodySize) {
        return status + (announced ? "Content-Length: " + std::to_string(bodySize) + "\r\n" : "") +
               "Connection: close\r\n\r\n";
    };
    const std::size_t bare = bodyOf(0).size();
    // The length's digits count in the head: settle on a body size whose
    // head makes up the rest.
    std::size_t bodySize = size - headFor(size).size();
    while (headFor(bodySize).size() + bodySize != size)
        bodySize = size - headFor(bodySize).size();
    const std::string bytes = headFor(bodySize) + bodyOf(bodySize - bare);
    EXPECT_EQ(bytes.size(), size);
    return bytes;
}

TEST(RangeEnds, AnAnswerMayBeExactlyAsLongAsTheLimit) {
    struct Case {
        const char* name;
        std::size_t size;
        bool announced;
        int result;
    };
    const Case cases[] = {
        {"the limit, announced", valdrin::maxAnswerBytes, true, 0},
        {"one byte more, announced", valdrin::maxAnswerBytes + 1, true, 1},
        {"the limit, not announced", valdrin::maxAnswerBytes, false, 0},
        {"one byte more, not announced", valdrin::maxAnswerBytes + 1, false, 1},
    };
    ScriptedPeer peer(servicePort);
    InstalledLibrary library(config("5"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.enqueue(answer(answerOfSize(c.size, c.announced)));
        const Outcome outcome = library.close(untouched);
        EXPECT_EQ(outcome.result, c.result) << outcome.report;
        if (c.result == 0) {
            EXPECT_EQ(outcome.returnCode, servicesCode);
            EXPECT_EQ(outcome.report, "");
        } else {
            EXPECT_EQ(outcome.returnCode, untouched);
            EXPECT_NE(outcome.report.find("\"Answer too long\""), std::string::npos) << outcome.report;
        }
    }
}

TEST(RangeEnds, TimeoutsAtTheEndsOfTheRangeLetAPromptPeerAnswer) {
    // Seconds up to 2^31 - 1, microseconds down to -2^31, and numbers beyond
    // the range that the profile functions wrap to the other end.
    const char* const timeouts[] = {"2147483647", "-2147483648", "2147483648", "-2147483649", "0x7FFFFFFF",
                                    "0x80000000"};
    ScriptedPeer peer(servicePort);
    peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(servicesCode)); });
    InstalledLibrary library;
    for (const char* timeout : timeouts) {
        SCOPED_TRACE(std::string("TIMEOUT=") + timeout);
        library.writeConfig(config(timeout));
        const Outcome outcome = library.close(untouched);
        EXPECT_EQ(outcome.result, 0) << outcome.report;
        EXPECT_EQ(outcome.returnCode, servicesCode);
    }
}

TEST(RangeEnds, NegativeTimeoutsEndASilentPeersCallAfterOneWait) {
    // A peer that sends the head of its answer and then falls silent.
    const std::string answered = returnCodeAnswer(servicesCode);
    Reply headThenSilence = answer(answered.substr(0, answered.find("\r\n\r\n") + 4));
    headThenSilence.then = Reply::Then::Hold;
    const struct {
        const char* timeout;
        Reply reply;
    } rows[] = {
        // One microsecond, plainly and as the wrap of 2^32 - 1; one millisecond.
        {"-1", silence()},
        {"4294967295", silence()},
        {"-1000", silence()},
        // A fifth of a second: the wait after part of the answer is bounded
        // as the first one is.
        {"-200000", headThenSilence},
    };
    ScriptedPeer peer(servicePort);
    InstalledLibrary library;
    for (const auto& [timeout, reply] : rows) {
        SCOPED_TRACE(std::string("TIMEOUT=") + timeout);
        peer.respondWith([reply = reply](const std::string&) { return reply; });
        library.writeConfig(config(timeout));
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = library.close(untouched);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.returnCode, untouched);
        EXPECT_NE(outcome.report, "");
        // The transfer limit rounds up to one second; the waits end far sooner.
        EXPECT_LT(took, 1s) << outcome.report;
    }
}

TEST(RangeEnds, ANegativeTimeoutBoundsATricklingPeer) {
    // A tenth of a second for each wait, which a byte every 50 ms never
    // outlasts: the transfer as a whole is bounded, rounded up to a second,
    // where the whole answer would take some twenty.
    ScriptedPeer peer(servicePort);
    peer.enqueue(trickle(returnCodeAnswer(servicesCode), 50ms));
    InstalledLibrary library(config("-100000"));
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = library.close(untouched);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.returnCode, untouched);
    EXPECT_NE(outcome.report, "");
    EXPECT_LT(took, 3s) << outcome.report;
}

}  // namespace
}  // namespace valdrin::test
