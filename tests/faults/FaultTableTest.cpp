// Linux: one call of the loaded library with each of its allocations, and
// each of its system calls, failing in turn, against a peer that answers and
// against one that sends a fault repeating the secrets. The rows come from
// counting the calls of an undisturbed call first. Every row must leave the
// host alive, no descriptor open and nothing the call allocated live, within
// TIMEOUT; the peer must only ever read the undisturbed request; no secret
// may be printed; and the call either succeeds with the service's code or
// fails cleanly: result 1, returnCode untouched, a report (for memory where
// the peer answered: out of memory). A signal's interruption (EINTR) of a
// wait, a send, a receive or the settings file's open or read changes
// nothing of the call, nor do sends that take one byte at a time.

#include "FaultInjection.h"
#include "HostProcess.h"
#include "Messages.h"
#include "ScriptedPeer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t servicePort = 3738;
constexpr int timeoutSeconds = 2;
constexpr auto callBound = std::chrono::seconds(timeoutSeconds + 2);
constexpr auto hostDeadline = 60s;
constexpr int untouched = 4242;  // the host's integer before the call
constexpr int servicesCode = 7;
const std::string password = "wonderland";
const std::string encodedPassword = "d29uZGVybGFuZA==";

// What the peer does, and what the undisturbed call then gives.
struct Scenario {
    const char* name;
    std::string answer;
    int result;
};

const Scenario scenarios[] = {
    {"an answer", returnCodeAnswer(servicesCode), 0},
    {"a fault repeating the secrets",
     httpResponse("500 Internal Server Error",
                  envelope(soap11Fault("SOAP-ENV:Client", "you sent " + encodedPassword + ", that is " + password,
                                       "<echo>" + password + "</echo>"))),
     1},
};

// How each counted function is made to fail: EINTR where it may wait, and an
// error that fits it otherwise; an allocation just fails.
std::vector<int> errorsFor(const std::string& function) {
    if (function == "allocation")
        return {ENOMEM};
    if (function == "poll" || function == "select")
        return {EINTR, ENOMEM};
    if (function == "send")
        return {EINTR, ECONNRESET, VALDRIN_FAULTS_ONE_BYTE};
    if (function == "sendto" || function == "recv" || function == "recvfrom")
        return {EINTR, ECONNRESET};
    if (function == "open")
        return {EINTR};
    if (function == "read" || function == "write" || function == "close")
        return {EINTR, EIO};
    if (function == "socket")
        return {EMFILE};
    if (function == "connect")
        return {ECONNREFUSED};
    if (function == "shutdown")
        return {ENOTCONN};
    if (function == "newlocale")
        return {ENOMEM};
    return {ENOBUFS};  // getsockopt, setsockopt, fcntl
}

// Where an interruption, or a send that takes less than it is given, must
// not end the call.
bool mustSurvive(const std::string& function, int error) {
    return (error == EINTR && function != "close") || error == VALDRIN_FAULTS_ONE_BYTE;
}

struct Row {
    std::string function;  // empty: nothing fails
    long nth = 0;
    int error = 0;

    std::string name() const {
        if (function.empty())
            return "undisturbed";
        return function + " #" + std::to_string(nth) + " " +
               (error == VALDRIN_FAULTS_ONE_BYTE ? "one byte at a time" : strerrorname_np(error));
    }
};

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

struct HostRun {
    ProcessEnd end;
    HostLine line;
    std::string report;
    std::vector<std::string> requests;  // what the peer read meanwhile, the ordinary call's first
};

class FaultTable : public ::testing::Test {
  protected:
    FaultTable() {
        const std::filesystem::path built = VALDRIN_LIBRARY_FILE;
        library_ = dir_.path() / built.filename();
        std::filesystem::copy_file(built, library_);
        dir_.write("Valdrin.ini", "[CFG]\nTIMEOUT=" + std::to_string(timeoutSeconds) +
                                      "\nUSER=alice\nPASSWORD=" + password + "\n");
        peer_.respondWith([this](const std::string&) { return answer(scenarios[scenario_].answer); });
    }

    HostRun runHost(const Row& row) {
        const auto result = dir_.path() / "result.txt";
        const auto report = dir_.path() / "report.txt";
        std::filesystem::remove(result);
        std::vector<std::string> arguments = {library_.string(), result.string(), report.string()};
        if (!row.function.empty())
            arguments.insert(arguments.end(), {row.function, std::to_string(row.nth), std::to_string(row.error)});
        const std::size_t before = peer_.requests().size();
        HostRun run;
        run.end = runProcess(std::filesystem::absolute(VALDRIN_FAULT_HOST).string(), arguments, hostDeadline);
        // A request the library sent is read before the connection ends.
        const std::vector<std::string> requests = peer_.requests();
        // A connection ended before any of the request came holds none.
        std::copy_if(requests.begin() + static_cast<long>(before), requests.end(), std::back_inserter(run.requests),
                     [](const std::string& request) { return !request.empty(); });
        run.line = readHostLine(result);
        run.report = readFile(report);
        return run;
    }

    void checkRows(const Scenario& scenario);

    TempDir dir_;
    std::filesystem::path library_;
    std::atomic<std::size_t> scenario_{0};  // set while no host runs
    ScriptedPeer peer_{servicePort};
};

void FaultTable::checkRows(const Scenario& scenario) {
    HostRun counting = runHost({});
    ASSERT_TRUE(counting.end.exited && counting.end.exitCode == 0) << counting.report;
    ASSERT_EQ(counting.line["warm"], scenario.result) << counting.report;
    ASSERT_EQ(counting.line["result"], scenario.result) << counting.report;
    ASSERT_EQ(counting.line["returnCode"], scenario.result == 0 ? servicesCode : untouched);
    ASSERT_EQ(counting.line["live"], 0) << "the undisturbed call leaves blocks allocated";
    ASSERT_EQ(counting.line["fds_after"], counting.line["fds_before"]);
    ASSERT_EQ(counting.requests.size(), 2u);
    const std::string expectedRequest = counting.requests.back();
    ASSERT_EQ(counting.requests.front(), expectedRequest);
    for (const char* kind : {"allocation", "socket", "connect", "poll", "send", "recv", "close", "open", "read"})
        ASSERT_GT(counting.line[std::string("calls_") + kind], 0) << kind << " is not seen: the table would miss it";

    std::vector<Row> rows;
    std::printf("%s, an undisturbed call:", scenario.name);
    const std::string callsKey = "calls_";
    for (const auto& [key, calls] : counting.line) {
        if (key.compare(0, callsKey.size(), callsKey) != 0 || calls == 0)
            continue;
        const std::string function = key.substr(callsKey.size());
        std::printf(" %s %lld", function.c_str(), calls);
        for (long nth = 0; nth < calls; ++nth)
            for (const int error : errorsFor(function))
                rows.push_back({function, nth, error});
    }
    std::printf("; %zu rows\n%-26s %6s %5s  %s\n", rows.size(), "failing", "result", "ms", "report");

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name());
        const HostRun run = runHost(row);
        ASSERT_TRUE(run.end.started);
        EXPECT_FALSE(run.end.killed) << "the host still ran after " << hostDeadline.count() << " s";
        if (!run.end.exited || run.end.exitCode != 0) {
            ADD_FAILURE() << "the host ended with " << run.end.exitCode << (run.end.exited ? "" : " (a signal)")
                          << ": " << run.report;
            continue;
        }
        HostLine line = run.line;
        EXPECT_EQ(line["injected"], 1) << "the call to fail did not come";
        EXPECT_EQ(line["fds_after"], line["fds_before"]) << "descriptors left open";
        EXPECT_EQ(line["live"], 0) << "blocks the call allocated are still live";
        EXPECT_LE(line["ms"], std::chrono::milliseconds(callBound).count());
        for (const std::string& request : run.requests)
            EXPECT_EQ(request, expectedRequest) << "the peer read another request";
        for (const std::string& secret : {password, encodedPassword})
            EXPECT_EQ(run.report.find(secret), std::string::npos) << "a secret printed: " << run.report;
        if (mustSurvive(row.function, row.error)) {
            EXPECT_EQ(line["result"], scenario.result) << "an interruption changed the call: " << run.report;
            EXPECT_EQ(run.report, counting.report);
        }
        if (line["result"] == 0) {
            EXPECT_EQ(line["returnCode"], servicesCode);
            EXPECT_EQ(run.report, "");
            EXPECT_EQ(run.requests.size(), 2u) << "a success without the request";
        } else {
            EXPECT_EQ(line["result"], 1);
            EXPECT_EQ(line["returnCode"], untouched);
            EXPECT_NE(run.report, "") << "a failed call writes its report";
            if (row.function == "allocation" && scenario.result == 0) {
                EXPECT_NE(run.report.find("ut of memory"), std::string::npos) << run.report;
            }
        }
        std::printf("%-26s %6lld %5lld  %s\n", row.name().c_str(), line["result"], line["ms"],
                    firstLine(run.report).c_str());
        std::fflush(stdout);
    }
}

TEST_F(FaultTable, EveryAllocationAndSystemCallOfACallFailingInTurn) {
    for (std::size_t at = 0; at < std::size(scenarios); ++at) {
        SCOPED_TRACE(scenarios[at].name);
        scenario_ = at;
        checkRows(scenarios[at]);
    }
}

}  // namespace
}  // namespace valdrin::test
