// What the library owes the process it lives in, seen through the loaded
// library: it runs on a thread with a small stack, a listener that never
// accepts holds it no longer than TIMEOUT while a refused connection under a
// TIMEOUT fails as soon as one without, the C library can cancel a thread
// waiting in it, and its connection stays out of the host's child processes.

#include "InstalledLibrary.h"
#include "Messages.h"
#include "OutputCapture.h"
#include "ScriptedPeer.h"
#include "Socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#endif

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;
constexpr std::uint16_t servicePort = 3738;

struct Call {
    const InstalledLibrary* library;
    int result = -1;
    int returnCode = 4242;
};

#ifdef _WIN32
DWORD WINAPI callOnThread(void* argument) {
    auto* call = static_cast<Call*>(argument);
    call->result = call->library->call(&call->returnCode);
    return 0;
}

// Runs one call of the export on a new thread whose stack is `stackBytes`.
void callWithStack(Call& call, std::size_t stackBytes) {
    HANDLE thread = CreateThread(nullptr, stackBytes, callOnThread, &call, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}
#else
void* callOnThread(void* argument) {
    auto* call = static_cast<Call*>(argument);
    call->result = call->library->call(&call->returnCode);
    return nullptr;
}

void callWithStack(Call& call, std::size_t stackBytes) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, callOnThread, &call), 0);
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
}
#endif

TEST(HostSafety, CallsFromAThreadWithA32KiBStack) {
    ScriptedPeer peer(servicePort);
    peer.enqueue(answer(returnCodeAnswer(7)));
    peer.enqueue(answer(httpResponse("500 Internal Server Error",
                                     envelope(soap11Fault("SOAP-ENV:Server", "no session", "<why>gone</why>")))));
    const InstalledLibrary library("[CFG]\nTIMEOUT=5\nUSER=alice\nPASSWORD=wonderland\n");

    Call answered{&library};
    callWithStack(answered, 32 * 1024);
    EXPECT_EQ(answered.result, 0);
    EXPECT_EQ(answered.returnCode, 7);

    Call failed{&library};  // the report's road, too
    OutputCapture capture;
    callWithStack(failed, 32 * 1024);
    EXPECT_NE(capture.finish().find("no session"), std::string::npos);
    EXPECT_EQ(failed.result, 1);
    EXPECT_EQ(failed.returnCode, 4242);
}

TEST(HostSafety, AListenerThatNeverAcceptsEndsTheCallAfterTimeout) {
    // Its queue of connections not yet accepted is kept full, so the
    // system drops the library's connection request.
    const SocketHandle listener = listenOnLoopback(servicePort, 0);
    std::vector<SocketHandle> queued;
    for (int i = 0; i < 4; ++i)
        queued.push_back(connectWithoutWaiting(servicePort));
    std::this_thread::sleep_for(100ms);

    for (const char* timeout : {"1", "-700000"}) {
        SCOPED_TRACE(std::string("TIMEOUT=") + timeout);
        const InstalledLibrary library(std::string("[CFG]\nTIMEOUT=") + timeout + "\nUSER=alice\n");
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = library.close();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.returnCode, 4242);
        EXPECT_NE(outcome.report.find("connect failed in tcp_connect()"), std::string::npos) << outcome.report;
        EXPECT_LT(took, 5s) << "connecting waited far past TIMEOUT";
    }
    for (const SocketHandle s : queued)
        closeSocket(s);
    closeSocket(listener);
}

TEST(HostSafety, ARefusedConnectionUnderATimeoutFailsAtOnce) {
    // Nothing listens on the service's port. Without a TIMEOUT the toolkit's
    // own connect reports the refusal; with one the report is the same, and
    // as prompt.
    const auto timedClose = [](const std::string& config) {
        const InstalledLibrary library(config);
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = library.close();
        return std::make_pair(outcome, std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start));
    };
    const auto [unbounded, unboundedTook] = timedClose("[CFG]\nUSER=alice\n");
    EXPECT_EQ(unbounded.result, 1);
    EXPECT_NE(unbounded.report.find("connect failed in tcp_connect()"), std::string::npos) << unbounded.report;
    for (const char* timeout : {"5", "-5000000"}) {
        SCOPED_TRACE(std::string("TIMEOUT=") + timeout);
        const auto [bounded, boundedTook] = timedClose(std::string("[CFG]\nTIMEOUT=") + timeout + "\nUSER=alice\n");
        EXPECT_EQ(bounded.result, 1);
        EXPECT_EQ(bounded.returnCode, 4242);
        EXPECT_EQ(bounded.report, unbounded.report);
        EXPECT_LT(boundedTook.count(), (unboundedTook + 1s).count()) << "ms: the refusal waited for TIMEOUT";
    }
}

#ifdef _WIN32
// The handle of the library's connection to the service, found by trying
// every handle value as a socket.
SocketHandle libraryConnection() {
    for (std::uintptr_t value = 4; value < 65536; value += 4)
        if (peerPort(static_cast<SocketHandle>(value)) == servicePort)
            return static_cast<SocketHandle>(value);
    return invalidSocket;
}

bool inheritedByChildren(SocketHandle socket) {
    DWORD flags = 0;
    return GetHandleInformation(reinterpret_cast<HANDLE>(socket), &flags) && (flags & HANDLE_FLAG_INHERIT);
}
#else
SocketHandle libraryConnection() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int descriptor = std::stoi(entry.path().filename().string());
        if (peerPort(descriptor) == servicePort)
            return descriptor;
    }
    return invalidSocket;
}

// Whether a child process the host starts holds `socket`, as the child
// itself sees its descriptors.
bool inheritedByChildren(SocketHandle socket) {
    const std::string link = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(socket)).string();
    const std::string command = "readlink /proc/self/fd/" + std::to_string(socket) + " 2>/dev/null";
    std::FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return true;
    char seen[256] = "";
    const bool read = std::fgets(seen, sizeof seen, child) != nullptr;
    ::pclose(child);
    return read && std::string(seen).rfind(link, 0) == 0;
}
#endif

TEST(HostSafety, ChildProcessesDoNotInheritTheConnection) {
    ScriptedPeer peer(servicePort);
    peer.enqueue(silence());
    const InstalledLibrary library("[CFG]\nTIMEOUT=2\nUSER=alice\n");
    Call call{&library};
    OutputCapture capture;  // the time-out's report
    std::thread caller([&] { call.result = library.call(&call.returnCode); });
    ASSERT_TRUE(peer.waitForRequests(1, 5s));

    const SocketHandle connection = libraryConnection();
    EXPECT_NE(connection, invalidSocket);
    if (connection != invalidSocket) {
        EXPECT_FALSE(inheritedByChildren(connection));
    }
    caller.join();
    capture.finish();
    EXPECT_EQ(call.result, 1);
}

#ifndef _WIN32
TEST(HostSafety, ACancelledThreadUnwindsOutOfTheCall) {
    ScriptedPeer peer(servicePort);
    peer.enqueue(silence());
    peer.enqueue(answer(returnCodeAnswer(5)));
    const InstalledLibrary library("[CFG]\nUSER=alice\n");  // no TIMEOUT: the wait has no end

    Call call{&library};
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, callOnThread, &call), 0);
    ASSERT_TRUE(peer.waitForRequests(1, 5s));
    std::this_thread::sleep_for(50ms);  // into the wait for the answer
    ASSERT_EQ(pthread_cancel(thread), 0);
    void* end = nullptr;
    ASSERT_EQ(pthread_join(thread, &end), 0);
    EXPECT_EQ(end, PTHREAD_CANCELED);
    EXPECT_EQ(call.result, -1) << "the call returned instead of unwinding";

    EXPECT_EQ(libraryConnection(), invalidSocket) << "the cancelled call's connection was left open";
    const Outcome next = library.close();
    EXPECT_EQ(next.result, 0) << next.report;
    EXPECT_EQ(next.returnCode, 5);
}
#endif

}  // namespace
}  // namespace valdrin::test
