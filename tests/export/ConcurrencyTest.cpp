// Calls on several threads at once: each its own exchange, result, integer
// and report, through sixteen installed copies with a user each.

#include "InstalledLibrary.h"
#include "Messages.h"
#include "ScriptedPeer.h"
#include "OutputCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace valdrin::test;

// Sets one peer against a call per thread and checks that nothing crosses between the calls. A
// call's number n travels in its user name, answerFor reads it back from the request and derives
// the reply from it, and the test then works out again what slot n must hold. Successes and faults
// alternate, so return codes and reports are produced side by side.
constexpr int threadCount = 16;

// user-N gets returnCode 100 + N when N is even, a fault naming it when odd.
Reply answerFor(const std::string& request) {
    const auto at = request.find("<userName>user-");
    if (at == std::string::npos)
        return hangUp();
    // The marker is 15 characters long and stoi stops at the closing tag, so user-6 gives 106 and
    // user-7 a fault.
    const int n = std::stoi(request.substr(at + 15));
    if (n % 2 == 0)
        return answer(returnCodeAnswer(100 + n));
    return answer(httpResponse("500 Internal Server Error",
                               envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>no session "
                                        "for user-" + std::to_string(n) + "</faultstring></SOAP-ENV:Fault>")));
}

TEST(Concurrency, EachThreadGetsItsOwnExchangeResultAndReport) {
    ScriptedPeer peer(3738);
    peer.respondWith(answerFor);
    std::vector<std::unique_ptr<InstalledLibrary>> copies;
    for (int n = 0; n < threadCount; ++n)
        copies.push_back(std::make_unique<InstalledLibrary>("[CFG]\nTIMEOUT=10\nUSER=user-" + std::to_string(n) +
                                                            "\nPASSWORD=pw" + std::to_string(n) + "\n"));

    // Sized before any thread starts: each thread writes only its own elements, so no lock is
    // needed.
    std::vector<int> results(threadCount, -1);
    std::vector<int> codes(threadCount, -1);
    OutputCapture capture;
    {
        std::vector<std::thread> threads;
        // n is copied because the loop goes on changing it; what is captured by reference outlives
        // the joins below.
        for (int n = 0; n < threadCount; ++n)
            threads.emplace_back([&, n] { results[n] = copies[n]->call(&codes[n]); });
        for (std::thread& thread : threads)
            thread.join();
    }
    // Taken after every join, so that no report is still being written.
    const std::string reports = capture.finish();

    EXPECT_EQ(peer.requests().size(), static_cast<std::size_t>(threadCount));
    for (int n = 0; n < threadCount; ++n) {
        SCOPED_TRACE("user-" + std::to_string(n));
        if (n % 2 == 0) {
            EXPECT_EQ(results[n], 0);
            EXPECT_EQ(codes[n], 100 + n);
        } else {
            // The closing quote in the searched text keeps user-1 from matching the report of
            // user-11.
            EXPECT_EQ(results[n], 1);
            EXPECT_EQ(codes[n], -1) << "untouched on failure";
            // The report's three lines stay together.
            EXPECT_NE(reports.find("\n\"no session for user-" + std::to_string(n) + "\"\nDetail: [no detail]\n"),
                      std::string::npos)
                << reports;
        }
    }
}

}  // namespace
