// Hostile peers on the service port against the loaded library, each call
// made by a host process of its own so that its memory and descriptors are
// measured apart from the peer's. Whatever the peer does, the host must come
// through: a normal exit, the call's result, every descriptor given back,
// memory bounded by the answer limit, and time bounded by TIMEOUT.

#include "HostProcess.h"
#include "Messages.h"
#include "ScriptedPeer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace valdrin::test;
using namespace std::chrono_literals;

constexpr std::uint16_t servicePort = 3738;
constexpr int timeoutSeconds = 2;
// The library reads at most 64 KiB of an answer, and the ordinary call
// before has touched the toolkit's fixed buffers: no answer may make the
// host grow by more than the answer it may read, with room to spare.
constexpr long memoryBoundKib = 1024;
// Receiving the answer as a whole is bounded by TIMEOUT, each wait ending
// where the whole transfer must: a peer that sends a byte just within each
// wait is stopped at TIMEOUT, with room here for a slow machine.
constexpr auto callBound = std::chrono::seconds(timeoutSeconds + 2);
constexpr auto hostDeadline = 60s;

constexpr int untouched = 4242;  // the host's integer before the call
constexpr int servicesCode = 7;
constexpr auto answerPause = 1500ms;  // within TIMEOUT

#ifdef _WIN32
constexpr const char* peakName = "working set";
constexpr const char* peakResetNote = " (the process's, startup included)";
#else
constexpr const char* peakName = "resident set";
constexpr const char* peakResetNote = " (lowered to the resident set there)";
#endif

const std::string headOf200 = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n";

// A 100 MB envelope, announced by its Content-Length or not (then it ends
// when the peer closes), made piece by piece so that the peer never holds it.
Reply hugeBody(bool announced) {
    constexpr std::size_t bodySize = 100'000'000;
    const std::string opening =
        envelope("<ns1:sessioncloseResponse><returnCode>0</returnCode><filler>");
    const std::string prefix = opening.substr(0, opening.find("</SOAP-ENV:Body>"));
    const std::string suffix = "</filler></ns1:sessioncloseResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    const std::string length = announced ? "Content-Length: " + std::to_string(bodySize) + "\r\n" : "";
    Reply reply = answer(headOf200 + length + "Connection: close\r\n\r\n" + prefix);
    struct Filler {
        std::size_t left;
        bool closed = false;
    };
    auto filler = std::make_shared<Filler>(Filler{bodySize - prefix.size() - suffix.size()});
    reply.more = [filler, suffix](std::string& piece) {
        if (filler->left > 0) {
            const std::size_t size = std::min<std::size_t>(filler->left, 64 * 1024);
            piece.assign(size, 'x');
            filler->left -= size;
            return true;
        }
        if (filler->closed)
            return false;
        piece = suffix;
        filler->closed = true;
        return true;
    };
    return reply;
}

// A status line followed by header lines without end.
Reply endlessHeaders() {
    Reply reply = answer("HTTP/1.1 200 OK\r\n");
    std::string lines;
    for (int i = 0; lines.size() < 64 * 1024; ++i)
        lines += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'h') + "\r\n";
    reply.more = [lines](std::string& piece) {
        piece = lines;
        return true;
    };
    return reply;
}

// `levels` nested unknown elements before the service's code. The toolkit
// skips content it does not know with a depth counter, neither recursing nor
// holding anything.
Reply nesting(int levels) {
    std::string nested;
    for (int i = 0; i < levels; ++i)
        nested += "<n>";
    for (int i = 0; i < levels; ++i)
        nested += "</n>";
    return answer(sessioncloseAnswer(nested + "<returnCode>" + std::to_string(servicesCode) + "</returnCode>"));
}

Reply returnCodeOfDigits(std::size_t digits) {
    return answer(sessioncloseAnswer("<returnCode>" + std::string(digits, '9') + "</returnCode>"));
}

// A good answer at one byte per second. After its first bytes the peer
// falls silent, so that the case stays short even if nothing bounded the
// transfer as a whole.
Reply oneBytePerSecond() {
    Reply reply = trickle(returnCodeAnswer(0).substr(0, 20), 1s);
    reply.then = Reply::Then::Hold;
    return reply;
}

// `first` and then `filler` bytes, `total` in all, made as they are sent.
Reply streamed(std::string first, std::size_t total, char filler, std::string last = "") {
    Reply reply = answer(first);
    auto left = std::make_shared<std::size_t>(total - first.size() - last.size());
    auto ended = std::make_shared<bool>(false);
    reply.more = [left, ended, filler, last](std::string& piece) {
        if (*left > 0) {
            piece.assign(std::min<std::size_t>(*left, 64 * 1024), filler);
            *left -= piece.size();
            return true;
        }
        if (*ended || last.empty())
            return false;
        piece = last;
        *ended = true;
        return true;
    };
    return reply;
}

const std::string soapEnvelopeType = "http://schemas.xmlsoap.org/soap/envelope/";

std::string goodEnvelope() {
    return envelope("<ns1:sessioncloseResponse><returnCode>" + std::to_string(servicesCode) +
                    "</returnCode></ns1:sessioncloseResponse>");
}

// The envelope as a DIME message's first record, then a record that
// announces 0xF0000000 bytes and sends 100: the runtime would allocate the
// announced size before any of it came.
Reply dimeAnnouncingAnAttachment() {
    return answer("HTTP/1.1 200 OK\r\nContent-Type: application/dime\r\nConnection: close\r\n\r\n" +
                  dimeRecord(0x04, 0x20, soapEnvelopeType, goodEnvelope()) +
                  dimeRecord(0x02, 0x10, "application/octet-stream", std::string(100, 'a'), 0xF0000000u));
}

// The envelope as the root part of a MIME message, then a 100 MB attachment.
Reply mimeWithALargeAttachment() {
    const std::string boundary = "part-boundary";
    return streamed(mimeHead(boundary) + mimePart(boundary, "text/xml", "root", goodEnvelope()) + "--" + boundary +
                        "\r\nContent-Type: application/octet-stream\r\nContent-ID: <data>\r\n\r\n",
                    100'000'000, 'm', "\r\n--" + boundary + "--\r\n");
}

// 200 MiB before the first chunk's size line, which the runtime skips over
// without counting, then one good chunk.
Reply chunkedJunk() {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string body = goodEnvelope();
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", body.size());
    return streamed(head, 200u << 20, 'g', size + body + "\r\n0\r\n\r\n");
}

Reply chunkSizeThatOverflows() {
    return answer("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "fffffffffffffffffffffffff\r\n" + goodEnvelope());
}

Reply resetInTheBody() {
    const std::string whole = returnCodeAnswer(0);
    const std::size_t bodyStart = whole.find("\r\n\r\n") + 4;
    Reply reply = answer(whole.substr(0, bodyStart + (whole.size() - bodyStart) / 2));
    reply.then = Reply::Then::Reset;
    return reply;
}

Reply randomBytes() {
    std::mt19937 generator(3738);  // the engine's output is fixed by the standard
    std::string bytes(64 * 1024, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return answer(std::move(bytes));
}

// The answer goes out as soon as the connection is accepted; the peer
// drains the request afterwards.
Reply answerBeforeTheRequest() {
    Reply reply = answer(returnCodeAnswer(servicesCode));
    reply.readRequestFirst = false;
    reply.then = Reply::Then::Hold;
    return reply;
}

// A 401 or 407 whose challenge fills the toolkit's 8 KiB header line to its
// last character, the value's one (the line ends in LF alone, which the
// toolkit takes; a CR would not fit).
Reply challengeAtTheEndOfALongLine(const std::string& header, const std::string& status) {
    return answer("HTTP/1.1 " + status + "\r\n" + header + ":" + std::string(8191 - header.size() - 2, ' ') + "x\n" +
                  "Content-Length: 0\r\nConnection: close\r\n\r\n");
}

// The envelope as the root part of a multipart answer whose start is empty
// and whose root's Content-ID is "<": the toolkit's matcher of the two reads
// a byte before its buffer.
Reply multipartWithAnEmptyStart() {
    return answer("HTTP/1.1 200 OK\r\nContent-Type: multipart/related; boundary=\"b\"; type=\"text/xml\"; start=\"\"\r\n"
                  "Connection: close\r\n\r\n--b\r\nContent-Type: text/xml\r\nContent-ID: <\r\n\r\n" +
                  goodEnvelope() + "\r\n--b--\r\n");
}

// The response in chunks without the last one, then silence: the toolkit
// would take the time-out for the body's end.
Reply chunksThenSilence() {
    const std::string body = goodEnvelope();
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", body.size());
    Reply reply = answer("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n" +
                         std::string(size) + body + "\r\n");
    reply.then = Reply::Then::Hold;
    return reply;
}

// An error status announcing 128 KiB with a few bytes sent: the toolkit
// would take the size for the body's before any of it came.
Reply errorStatusAnnouncingMore() {
    return answer("HTTP/1.1 404 Not Found\r\nContent-Length: 131070\r\nConnection: close\r\n\r\nx");
}

// One byte of out-of-band data, then the answer after a pause: the wait for
// it is no busy loop.
Reply urgentByteThenAnswer() {
    Reply reply = answer("");
    reply.urgent = "!";
    reply.more = [given = false](std::string& piece) mutable {
        if (given)
            return false;
        std::this_thread::sleep_for(answerPause);
        piece = returnCodeAnswer(servicesCode);
        return given = true;
    };
    return reply;
}

// Half the answer, then the rest after a pause: the wait for the rest is no
// busy loop either.
Reply pauseInTheAnswer() {
    const std::string whole = returnCodeAnswer(servicesCode);
    return trickle(whole, answerPause, whole.size() / 2 + 1);
}

struct HostileCase {
    const char* name;
    std::function<Reply()> reply;
    int expectedResult;
    bool waitsIdle = false;  // the call's waiting takes no processor time
};

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The report's second line: the quoted fault string.
std::string faultString(const std::string& report) {
    const auto first = report.find('\n');
    if (first == std::string::npos)
        return "";
    std::string line = report.substr(first + 1, report.find('\n', first + 1) - first - 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

struct HostRun {
    ProcessEnd end;
    HostLine line;
    std::string report;
};

// The host ran to its end and wrote its whole line about a call that came
// after a successful one.
::testing::AssertionResult hostMeasuredItsCall(const HostRun& run) {
    if (!run.end.started)
        return ::testing::AssertionFailure() << "cannot start the host";
    if (!run.end.exited)
        return ::testing::AssertionFailure() << "the host crashed: " << run.end.exitCode;
    if (run.end.exitCode != 0)
        return ::testing::AssertionFailure() << "the host exited with " << run.end.exitCode << ": " << run.report;
    for (const char* key : {"warm", "result", "returnCode", "ms", "fds_before", "fds_after", "peak_before_kib",
                            "peak_after_kib"})
        if (run.line.count(key) != 1)
            return ::testing::AssertionFailure() << key << " missing from the host's line";
    if (run.line.at("warm") != 0)
        return ::testing::AssertionFailure() << "the ordinary call failed: " << run.report;
    if (run.line.at("fds_before") <= 0)
        return ::testing::AssertionFailure() << "the host could not count its descriptors";
    if (run.line.at("peak_before_kib") <= 0)
        return ::testing::AssertionFailure() << "the host could not read its memory";
    return ::testing::AssertionSuccess();
}

class HostileTest : public ::testing::Test {
  protected:
    HostileTest() {
        const std::filesystem::path built = VALDRIN_LIBRARY_FILE;
        library_ = dir_.path() / built.filename();
        std::filesystem::copy_file(built, library_);
        dir_.write("Valdrin.ini", "[CFG]\r\nTIMEOUT=" + std::to_string(timeoutSeconds) +
                                      "\r\nUSER=alice\r\nPASSWORD=wonderland\r\n");
    }

    // One host: an ordinary call, then the call that meets `hostile`.
    HostRun runHost(Reply hostile) {
        ScriptedPeer peer(servicePort);
        peer.enqueue(answer(returnCodeAnswer(0)));
        peer.enqueue(std::move(hostile));
        const auto result = dir_.path() / "result.txt";
        const auto report = dir_.path() / "report.txt";
        std::filesystem::remove(result);
        HostRun run;
        run.end = runProcess(std::filesystem::absolute(VALDRIN_HOSTILE_HOST).string(),
                             {library_.string(), result.string(), report.string()}, hostDeadline);
        peer.stop();
        EXPECT_EQ(peer.connections(), 2u) << "one connection for each call";
        run.line = readHostLine(result);
        run.report = readFile(report);
        return run;
    }

    TempDir dir_;
    std::filesystem::path library_;
};

TEST_F(HostileTest, HostComesThroughEveryPeerWithinItsBounds) {
    const std::vector<HostileCase> cases = {
        {"well-behaved peer", [] { return answer(returnCodeAnswer(servicesCode)); }, 0},
        {"100 MB body", [] { return hugeBody(true); }, 1},
        {"100 MB body, not announced", [] { return hugeBody(false); }, 1},
        {"endless header lines", endlessHeaders, 1},
        // Beyond the size an answer may have: refused as announced.
        {"100,000 nested elements", [] { return nesting(100'000); }, 1},
        {"returnCode of 1e6 digits", [] { return returnCodeOfDigits(1'000'000); }, 1},
        // Within it, the parser meets them: the nesting is skipped, the
        // number refused by the integer's reader.
        {"8,000 nested elements", [] { return nesting(8'000); }, 0},
        {"returnCode of 60,000 digits", [] { return returnCodeOfDigits(60'000); }, 1},
        {"one byte per second", oneBytePerSecond, 1},
        // Attachments and chunk framing: refused, and counted as they come.
        {"DIME announcing 3.75 GiB", dimeAnnouncingAnAttachment, 1},
        {"MIME, 100 MB attachment", mimeWithALargeAttachment, 1},
        {"200 MiB outside chunks", chunkedJunk, 1},
        {"chunk size overflowing", chunkSizeThatOverflows, 1},
        {"reset in the body", resetInTheBody, 1},
        {"random bytes", randomBytes, 1},
        // A challenge the library never answers is not read.
        {"8 KiB WWW-Authenticate", [] { return challengeAtTheEndOfALongLine("WWW-Authenticate", "401 X"); }, 1},
        {"8 KiB Proxy-Authenticate",
         [] { return challengeAtTheEndOfALongLine("Proxy-Authenticate", "407 Proxy Authentication Required"); }, 1},
        {"404 announcing 128 KiB", errorStatusAnnouncingMore, 1},
        // Nothing in HTTP lets a client tell an early answer from a prompt one.
        {"answer before the request", answerBeforeTheRequest, 0},
        {"urgent byte, answer later", urgentByteThenAnswer, 0, true},
        {"a pause in the answer", pauseInTheAnswer, 0, true},
        {"multipart, an empty start", multipartWithAnEmptyStart, 1},
        {"chunks, then silence", chunksThenSilence, 1, true},
    };

    std::printf("TIMEOUT=%ds; peak: the host's peak %s at the end of the call; growth: over the peak before it%s\n",
                timeoutSeconds, peakName, peakResetNote);
    std::printf("%-26s %6s %6s %6s %9s %7s %7s  %s\n", "case", "result", "ms", "cpu ms", "peak KiB", "growth",
                "fds", "fault string");
    long long ordinaryPeak = -1;
    for (const HostileCase& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        const HostRun run = runHost(hostile.reply());
        EXPECT_FALSE(run.end.killed) << "the host still ran after " << hostDeadline.count() << " s";
        const ::testing::AssertionResult measured = hostMeasuredItsCall(run);
        if (!measured) {
            ADD_FAILURE() << measured.message();
            std::printf("%-26s %s\n", hostile.name, "no measurement");
            continue;
        }
        HostLine line = run.line;

        EXPECT_EQ(line["result"], hostile.expectedResult) << run.report;
        EXPECT_EQ(line["returnCode"], hostile.expectedResult == 0 ? servicesCode : untouched);
        if (hostile.expectedResult != 0) {
            EXPECT_NE(run.report, "") << "a failed call writes its report";
        }
        EXPECT_EQ(line["fds_after"], line["fds_before"]) << "descriptors left open";
        EXPECT_LE(line["ms"], std::chrono::milliseconds(callBound).count());
        if (hostile.waitsIdle) {
            // A busy loop would use the processor the whole pause; under
            // Wine, whose server takes a part of each round, about half.
            EXPECT_GE(line["ms"], answerPause.count());
            EXPECT_LT(line["processor_ms"], answerPause.count() / 5) << "processor time while waiting";
        }
        const long long peak = line["peak_after_kib"];
        const long long growth = peak - line["peak_before_kib"];
        if (ordinaryPeak < 0)
            ordinaryPeak = peak;  // the first case is the well-behaved peer
#ifndef __SANITIZE_ADDRESS__  // a sanitizer's shadow memory and quarantine are no host's
        EXPECT_LE(growth, memoryBoundKib);
        EXPECT_LE(peak, ordinaryPeak + memoryBoundKib) << "against the well-behaved peer's " << ordinaryPeak;
#endif

        std::printf("%-26s %6lld %6lld %6lld %9lld %7lld %3lld/%-3lld  %s\n", hostile.name, line["result"],
                    line["ms"], line["processor_ms"], peak, growth, line["fds_before"], line["fds_after"],
                    faultString(run.report).c_str());
        std::fflush(stdout);
    }
}

}  // namespace
