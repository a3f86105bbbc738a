// The library under load from the demo service on port 3738, which
// tests/load/demo-service starts with the users of users.txt in the working
// directory: many threads calling at once each get their own user's
// returnCode, and thousands of calls in a row leave no descriptors and no
// memory behind.

#include "InstalledLibrary.h"
#include "OutputCapture.h"
#include "ProcessUsage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace valdrin::test;
using Clock = std::chrono::steady_clock;

constexpr std::size_t threadCount = 64;
constexpr int callsPerThread = 200;
constexpr int warmUpCalls = 100;
constexpr int sequentialCalls = 10000;
// Room for the allocator's and the C runtime's own bookkeeping; a leak of
// 128 bytes a call goes over it.
constexpr long residentGrowthLimitKib = 1024;
#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer keeps freed memory in quarantine (tens of MiB over these
// calls), so there resident memory tells nothing; its leak check at exit
// stands in.
constexpr bool residentMemoryTells = false;
#else
constexpr bool residentMemoryTells = true;
#endif

struct User {
    std::string name;
    std::string password;
    int returnCode;
};

// Lines "NAME PASSWORD CODE", as the service reads them.
std::vector<User> readUsers(const char* file) {
    std::ifstream in(file);
    std::vector<User> users;
    User user;
    while (in >> user.name >> user.password >> user.returnCode)
        users.push_back(user);
    return users;
}

std::string configFor(const User& user) {
    return "[CFG]\nTIMEOUT=10\nUSER=" + user.name + "\nPASSWORD=" + user.password + "\n";
}

double perSecond(long count, Clock::duration elapsed) {
    return count / std::chrono::duration<double>(elapsed).count();
}

class Load : public ::testing::Test {
  protected:
    void SetUp() override {
        users_ = readUsers("users.txt");
        ASSERT_EQ(users_.size(), threadCount) << "users.txt in the working directory (tests/load/demo-service writes it)";
    }

    std::vector<User> users_;
};

TEST_F(Load, EveryThreadGetsItsOwnUsersReturnCode) {
    std::vector<std::unique_ptr<InstalledLibrary>> copies;  // one per user: the user comes from the ini beside it
    for (const User& user : users_)
        copies.push_back(std::make_unique<InstalledLibrary>(configFor(user)));

    struct Tally {
        int answered = 0;  // result 0 with the user's own returnCode
        int failed = 0;    // result 1
        int mixedUp = 0;   // result 0 with another returnCode
        int firstWrongCode = 0;
    };
    std::vector<Tally> tallies(threadCount);
    std::promise<void> start;
    const std::shared_future<void> started = start.get_future().share();

    OutputCapture reports;
    std::vector<std::thread> threads;
    for (std::size_t n = 0; n < threadCount; ++n)
        threads.emplace_back([&, n] {
            started.wait();
            Tally& tally = tallies[n];
            for (int call = 0; call < callsPerThread; ++call) {
                int code = -424242;
                if (copies[n]->call(&code) != 0) {
                    ++tally.failed;
                } else if (code != users_[n].returnCode) {
                    if (tally.mixedUp++ == 0)
                        tally.firstWrongCode = code;
                } else {
                    ++tally.answered;
                }
            }
        });
    const auto begin = Clock::now();
    start.set_value();
    for (std::thread& thread : threads)
        thread.join();
    const auto elapsed = Clock::now() - begin;
    const std::string printed = reports.finish();

    int failed = 0;
    int mixedUp = 0;
    for (std::size_t n = 0; n < threadCount; ++n) {
        const Tally& tally = tallies[n];
        failed += tally.failed;
        mixedUp += tally.mixedUp;
        EXPECT_EQ(tally.answered, callsPerThread)
            << users_[n].name << ": " << tally.failed << " failed, " << tally.mixedUp << " answered with another code"
            << (tally.mixedUp ? " (the first " + std::to_string(tally.firstWrongCode) + " instead of " +
                                    std::to_string(users_[n].returnCode) + ")"
                              : std::string());
    }
    const long calls = static_cast<long>(threadCount) * callsPerThread;
    std::printf("%zu threads x %d calls: %ld calls in %.2f s, %.0f calls/s; %d failed, %d mixed up\n", threadCount,
                callsPerThread, calls, std::chrono::duration<double>(elapsed).count(), perSecond(calls, elapsed),
                failed, mixedUp);
    EXPECT_EQ(mixedUp, 0);
    EXPECT_EQ(failed, 0) << "the first reports:\n" << printed.substr(0, 2000);
}

TEST_F(Load, CallsInARowLeaveNoDescriptorsOrMemoryBehind) {
    const User& user = users_.front();
    const InstalledLibrary copy(configFor(user));
    for (int call = 0; call < warmUpCalls; ++call) {
        int code = 0;
        ASSERT_EQ(copy.call(&code), 0) << "warm-up call " << call;
    }

    const long descriptorsBefore = openDescriptors();
    const long residentBefore = residentKib();
    ASSERT_GE(descriptorsBefore, 0);
    ASSERT_GE(residentBefore, 0);
    const auto begin = Clock::now();
    int failed = 0;
    int mixedUp = 0;
    for (int call = 0; call < sequentialCalls && failed == 0; ++call) {
        int code = 0;
        if (copy.call(&code) != 0)
            ++failed;  // its report is on stderr
        else if (code != user.returnCode)
            ++mixedUp;
    }
    const auto elapsed = Clock::now() - begin;
    const long descriptorsAfter = openDescriptors();
    const long residentAfter = residentKib();

    std::printf("%d calls in a row: %.2f s, %.0f calls/s; descriptors %ld before, %ld after; "
                "resident %.1f MiB before, %.1f MiB after (%+ld KiB)\n",
                sequentialCalls, std::chrono::duration<double>(elapsed).count(),
                perSecond(sequentialCalls, elapsed), descriptorsBefore, descriptorsAfter,
                residentBefore / 1024.0, residentAfter / 1024.0, residentAfter - residentBefore);
    ASSERT_EQ(failed, 0);
    EXPECT_EQ(mixedUp, 0);
    EXPECT_EQ(descriptorsAfter, descriptorsBefore);
    if (residentMemoryTells) {
        EXPECT_LT(residentAfter - residentBefore, residentGrowthLimitKib);
    } else {
        std::printf("resident memory not bounded under AddressSanitizer\n");
    }
}

}  // namespace
