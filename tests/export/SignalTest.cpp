// Linux: a signal handled by the host while the call waits for the answer,
// through the loaded library. The handler has no SA_RESTART, so the wait
// ends with EINTR: the call must take it up again and get its answer.

#include "CallingThread.h"
#include "InstalledLibrary.h"
#include "Messages.h"
#include "ScriptedPeer.h"
#include "WaitingThread.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <atomic>
#include <chrono>
#include <string>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t servicePort = 3738;
constexpr int servicesCode = 7;

// Whether `thread` waits in poll(2), however the C library makes it.
bool awaitPoll(pid_t thread) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!waitsInSystemCall(thread, SYS_poll) && !waitsInSystemCall(thread, SYS_ppoll)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(Signals, ASignalWhileTheCallWaitsForTheAnswerEndsNothing) {
    // The peer answers once the test lets it, or after a while, so that a
    // test failing half-way does not hang.
    std::atomic<bool> requestRead{false};
    std::atomic<bool> answerNow{false};
    ScriptedPeer peer(servicePort);
    peer.respondWith([&](const std::string&) {
        requestRead = true;
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!answerNow && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        return answer(returnCodeAnswer(servicesCode));
    });
    const InstalledLibrary library("[CFG]\nTIMEOUT=30\nUSER=alice\nPASSWORD=wonderland\n");
    const InterruptingSignal signal;
    CallingThread call(library);
    for (const auto end = std::chrono::steady_clock::now() + 20s; !requestRead;) {
        ASSERT_LT(std::chrono::steady_clock::now(), end) << "no request came";
        std::this_thread::sleep_for(1ms);
    }
    for (int interruption = 1; interruption <= 2; ++interruption) {
        ASSERT_TRUE(awaitPoll(call.id())) << "the call waits for the answer";
        pthread_kill(call.handle(), SIGUSR1);
        awaitSignals(interruption);
    }
    ASSERT_TRUE(awaitPoll(call.id())) << "the wait is taken up again";
    answerNow = true;
    EXPECT_FALSE(call.join());

    EXPECT_EQ(signalsHandled, 2);
    EXPECT_EQ(call.result(), 0);
    EXPECT_EQ(call.returnCode(), servicesCode);
    EXPECT_EQ(peer.connections(), 1u);
}

}  // namespace
}  // namespace valdrin::test
