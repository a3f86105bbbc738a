// The harness's own roads that a suite's verdict rests on: a child the
// system cannot start is told apart from one that crashed, and copies of a
// suite that capture their output, run at once, each get their own.

#include "HostProcess.h"
#include "OutputCapture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <process.h>
#define getpid _getpid
#else
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

TEST(Harness, AProgramThatCannotStartIsToldWithTheSystemsErrorAfterItsAttempts) {
    const TempDir folder;
    const auto file = folder.write("not-a-program.exe", "this is text, not a program\n");
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    const ProcessEnd end = runProcess(file.string(), {}, 10s);
    EXPECT_FALSE(end.started);
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(end.attempts, startAttempts);
#ifdef _WIN32
    EXPECT_EQ(end.startError, ERROR_BAD_EXE_FORMAT);
#else
    EXPECT_EQ(end.startError, ENOEXEC);
#endif
    EXPECT_EQ(describe(end).rfind("did not start after 3 attempts: error " + std::to_string(end.startError), 0), 0u)
        << describe(end);
}

TEST(Harness, ACrashIsToldWithTheStatusItEndedWith) {
    const ProcessEnd end = runProcess(VALDRIN_HARNESS_CHILD, {"crash"}, 60s);
    ASSERT_TRUE(end.started) << describe(end);
    EXPECT_EQ(end.attempts, 1);
    EXPECT_FALSE(end.exited);
#ifdef _WIN32
    EXPECT_EQ(static_cast<unsigned>(end.exitCode), 0xC0000005u);
    EXPECT_EQ(describe(end), "crashed with status 0xc0000005");
#else
    EXPECT_EQ(end.exitCode, SIGSEGV);
    EXPECT_EQ(describe(end), "ended by signal " + std::to_string(SIGSEGV));
#endif
    const ProcessEnd exited = runProcess(VALDRIN_HARNESS_CHILD, {"exit"}, 60s);
    EXPECT_EQ(describe(exited), "exited with 3");
}

// Run by itself in each copy of the suite below: what this process writes
// to stderr while others do the same is what it captures.
TEST(Harness, CapturesWhatThisProcessWrote) {
    const std::string line = "written by process " + std::to_string(getpid()) + "\n";
    std::string written;
    OutputCapture capture;
    for (int i = 0; i < 20; ++i) {
        std::fputs(line.c_str(), stderr);
        written += line;
        std::this_thread::sleep_for(5ms);  // the other copies capture meanwhile
    }
    EXPECT_EQ(capture.finish(), written);
}

TEST(Harness, CopiesOfASuiteThatCaptureOutputRunAtOnceEachGetTheirOwn) {
    constexpr int copies = 8;
    std::vector<ProcessEnd> ends(copies);
    std::vector<std::thread> runs;
    for (ProcessEnd& end : ends)
        runs.emplace_back([&end] {
            end = runProcess(VALDRIN_SUPPORT_TESTS, {"--gtest_filter=Harness.CapturesWhatThisProcessWrote", "--gtest_brief=1"}, 120s);
        });
    for (std::thread& run : runs)
        run.join();
    for (const ProcessEnd& end : ends)
        EXPECT_EQ(describe(end), "exited with 0");
}

}  // namespace
}  // namespace valdrin::test
