// Memory that runs out inside the call, once or for good, from each of the
// call's allocations on: the call fails with a report ("out of memory"
// where it could make no other) and the host goes on; also for calls on
// threads that did not load the library, whose first allocations in the
// library are the thread's own records of the runtime. On 32-bit Windows the
// host has MinGW's shared libgcc loaded before the library, as every
// dynamically linked 32-bit MinGW C++ program has: the library's own
// exceptions are caught by the library all the same. A host of our own
// makes the allocations fail, through the library's imports.

#ifdef _WIN32

#include "HostProcess.h"
#include "InstalledLibrary.h"
#include "OutputCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* outOfMemory = "Valdrin_API_closeTramok: out of memory\n";

struct HostRun {
    ProcessEnd end;
    std::string report;  // stderr
    std::string output;  // stdout
};

class OutOfMemory : public testing::Test {
  protected:
    OutOfMemory() : library_("[CFG]\nTIMEOUT=5\nUSER=alice\nPASSWORD=wonderland\n") {
        // The host and the DLLs it loads first lie in one folder, where the
        // loader finds what those DLLs depend on.
        const auto folder = library_.directory().path();
        std::vector<std::string> copies = {VALDRIN_FAILING_ALLOCATION_HOST};
#ifdef VALDRIN_SHARED_RUNTIME_DLLS
        for (const char* dll : {VALDRIN_SHARED_RUNTIME_DLLS}) {
            copies.push_back(dll);
            preload_.push_back((folder / std::filesystem::path(dll).filename()).string());
        }
#endif
        for (const std::string& file : copies)
            std::filesystem::copy_file(file, folder / std::filesystem::path(file).filename());
        host_ = (folder / std::filesystem::path(VALDRIN_FAILING_ALLOCATION_HOST).filename()).string();
    }

    // Nothing listens on the service's port: the call fails, and reports.
    // With `threads`, one call on each of that many new threads.
    HostRun call(long allocation, bool fromThereOn, int threads = 0) const {
        std::vector<std::string> arguments = {library_.file().string(), std::to_string(allocation)};
        if (fromThereOn)
            arguments.push_back("--from");
        if (threads > 0) {
            arguments.push_back("--threads");
            arguments.push_back(std::to_string(threads));
        }
        for (const std::string& dll : preload_) {
            arguments.push_back("--preload");
            arguments.push_back(dll);
        }
        OutputCapture output(OutputCapture::standardOutput);
        OutputCapture report;
        HostRun run{runProcess(host_, arguments, 60s), {}, {}};
        run.report = report.finish();
        run.output = output.finish();
        return run;
    }

    InstalledLibrary library_;
    std::string host_;
    std::vector<std::string> preload_;  // the shared runtime's DLLs, in load order
};

// The number of allocations the calls make when none fails.
long allocationsOf(const HostRun& plain) {
    const auto counted = plain.output.find("allocations=");
    return counted == std::string::npos ? 0 : std::stol(plain.output.substr(counted + 12));
}

// Whether `report` is `calls` reports, in any order, each the out-of-memory
// line or a fault report of three lines.
testing::AssertionResult cleanReports(const std::string& report, int calls) {
    std::size_t at = 0;
    for (int i = 0; i < calls; ++i) {
        if (report.compare(at, std::strlen(outOfMemory), outOfMemory) == 0) {
            at += std::strlen(outOfMemory);
            continue;
        }
        if (report.compare(at, 15, "SOAP 1.1 fault ") != 0)
            return testing::AssertionFailure() << "report " << i + 1 << " is neither kind: " << report;
        for (int line = 0; line < 3 && at != std::string::npos; ++line)
            at = report.find('\n', at) == std::string::npos ? std::string::npos : report.find('\n', at) + 1;
        if (at == std::string::npos)
            return testing::AssertionFailure() << "report " << i + 1 << " is cut short: " << report;
    }
    if (at != report.size())
        return testing::AssertionFailure() << "more than " << calls << " reports: " << report;
    return testing::AssertionSuccess();
}

// A host that crashed, or did not end, fails its row with the status it ended
// with: a row is never run again to pass.
TEST_F(OutOfMemory, EachAllocationOfTheCallFailingOnceOrForGoodEndsInACleanFailure) {
    const HostRun plain = call(0, false);
    ASSERT_TRUE(plain.end.exited && plain.end.exitCode == 1) << describe(plain.end) << ": " << plain.report;
    const long allocations = allocationsOf(plain);
    ASSERT_GT(allocations, 0) << plain.output;

    for (long allocation = 1; allocation <= allocations; ++allocation) {
        for (const bool fromThereOn : {false, true}) {
            SCOPED_TRACE("allocation " + std::to_string(allocation) + (fromThereOn ? " and all after it" : " alone"));
            const HostRun run = call(allocation, fromThereOn);
            ASSERT_TRUE(run.end.exited) << describe(run.end) << ": " << run.report;
            EXPECT_EQ(run.end.exitCode, 1) << "the call's result: " << run.report;
            EXPECT_TRUE(cleanReports(run.report, 1));
            if (allocation == 1) {
                EXPECT_EQ(run.report, outOfMemory);
            }
        }
    }
}

// Two threads of the host's own, neither of which loaded the library, call
// at the same moment while memory runs out for good from each of their
// allocations on.
TEST_F(OutOfMemory, CallsOnThreadsThatDidNotLoadTheLibraryEndInACleanFailure) {
    constexpr int threads = 2;
    const HostRun plain = call(0, false, threads);
    ASSERT_TRUE(plain.end.exited && plain.end.exitCode == 1) << describe(plain.end) << ": " << plain.report;
    const long allocations = allocationsOf(plain);
    ASSERT_GT(allocations, 0) << plain.output;

    for (long allocation = 1; allocation <= allocations; ++allocation) {
        SCOPED_TRACE("allocation " + std::to_string(allocation) + " and all after it, " + std::to_string(threads) +
                     " threads");
        const HostRun run = call(allocation, true, threads);
        ASSERT_TRUE(run.end.exited) << describe(run.end) << ": " << run.report;
        EXPECT_EQ(run.end.exitCode, 1) << "the calls' result (3: they differ): " << run.report;
        EXPECT_TRUE(cleanReports(run.report, threads));
        if (allocation == 1) {
            EXPECT_EQ(run.report, std::string(outOfMemory) + outOfMemory);
        }
    }
}

}  // namespace
}  // namespace valdrin::test

#endif
