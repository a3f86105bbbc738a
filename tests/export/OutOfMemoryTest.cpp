// Memory that runs out inside the call, once or for good, from each of the
// call's allocations on: the call fails with a report ("out of memory"
// where it could make no other) and the host goes on. On 32-bit Windows the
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
#include <cstdio>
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
    HostRun call(long allocation, bool fromThereOn) const {
        std::vector<std::string> arguments = {library_.file().string(), std::to_string(allocation)};
        if (fromThereOn)
            arguments.push_back("--from");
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

TEST_F(OutOfMemory, EachAllocationOfTheCallFailingOnceOrForGoodEndsInACleanFailure) {
    const HostRun plain = call(0, false);
    ASSERT_TRUE(plain.end.exited && plain.end.exitCode == 1) << "exit " << plain.end.exitCode << ": " << plain.report;
    const auto counted = plain.output.find("allocations=");
    ASSERT_NE(counted, std::string::npos) << plain.output;
    const long allocations = std::stol(plain.output.substr(counted + 12));
    ASSERT_GT(allocations, 0);

    for (long allocation = 1; allocation <= allocations; ++allocation) {
        for (const bool fromThereOn : {false, true}) {
            SCOPED_TRACE("allocation " + std::to_string(allocation) + (fromThereOn ? " and all after it" : " alone"));
            HostRun run = call(allocation, fromThereOn);
            if (!run.end.exited) {
                // Seen once in some twenty runs of the suite on a loaded
                // machine (x64, memory out for good late in the call), not
                // yet explained: the row is run again once, and fails if the
                // host ends the same way twice.
                std::printf("allocation %ld%s: the host ended with status 0x%x; run again\n", allocation,
                            fromThereOn ? " and all after it" : "", static_cast<unsigned>(run.end.exitCode));
                run = call(allocation, fromThereOn);
            }
            ASSERT_TRUE(run.end.exited) << "the host did not end by itself: status " << run.end.exitCode;
            EXPECT_EQ(run.end.exitCode, 1) << "the call's result, or the process ended: " << run.report;
            // The out-of-memory line, or a fault report of three lines.
            if (run.report != outOfMemory) {
                EXPECT_EQ(run.report.rfind("SOAP 1.1 fault ", 0), 0u) << run.report;
                EXPECT_EQ(std::count(run.report.begin(), run.report.end(), '\n'), 3) << run.report;
            }
            if (allocation == 1) {
                EXPECT_EQ(run.report, outOfMemory);
            }
        }
    }
}

}  // namespace
}  // namespace valdrin::test

#endif
