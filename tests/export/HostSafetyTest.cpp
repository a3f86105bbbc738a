// What the library owes the process it lives in, seen through the loaded
// library: it runs on a thread with a small stack, a listener that never
// accepts holds it no longer than TIMEOUT while a refused connection under a
// TIMEOUT fails as soon as one without, the C library can cancel a thread
// waiting in it, and its connection stays out of the host's child processes.

#include "HostProcess.h"
#include "InstalledLibrary.h"
#include "Messages.h"
#include "OutputCapture.h"
#include "ScriptedPeer.h"
#include "Socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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
struct LimitedCall {
    Call* call;
    std::size_t stackBytes;
    bool guarded = false;
};

// The system gives a thread at least its default stack whatever it is asked
// for (Wine: 1 MiB), so the limit is made here: the page `stackBytes` below
// the thread's entry is made inaccessible for the call, and a call that
// reached it would end the process.
DWORD WINAPI callOnLimitedStack(void* argument) {
    auto* limited = static_cast<LimitedCall*>(argument);
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::uintptr_t entry = reinterpret_cast<std::uintptr_t>(&limited);
    void* page = reinterpret_cast<void*>((entry - limited->stackBytes) & ~std::uintptr_t(system.dwPageSize - 1));
    MEMORY_BASIC_INFORMATION region{};
    DWORD previous = 0;
    if (VirtualQuery(page, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT)
            limited->guarded = VirtualProtect(page, system.dwPageSize, PAGE_NOACCESS, &previous) != 0;
        else if (region.State == MEM_RESERVE)
            limited->guarded = VirtualAlloc(page, system.dwPageSize, MEM_COMMIT, PAGE_NOACCESS) != nullptr;
    }
    limited->call->result = limited->call->library->call(&limited->call->returnCode);
    if (region.State == MEM_COMMIT)
        VirtualProtect(page, system.dwPageSize, previous, &previous);
    else
        VirtualFree(page, system.dwPageSize, MEM_DECOMMIT);
    return 0;
}

// Runs one call of the export on a new thread that may use `stackBytes` of
// its stack.
void callWithStack(Call& call, std::size_t stackBytes) {
    LimitedCall limited{&call, stackBytes};
    HANDLE thread = CreateThread(nullptr, 0, callOnLimitedStack, &limited, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_TRUE(limited.guarded) << "the stack's limit could not be set";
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
                                     envelope(soap11Fault("SOAP-ENV:Server", "no session", "<why>gone\t</why>")))));
    const InstalledLibrary library("[CFG]\nTIMEOUT=5\nUSER=alice\nPASSWORD=wonderland\n");

    Call answered{&library};
    callWithStack(answered, 32 * 1024);
    EXPECT_EQ(answered.result, 0);
    EXPECT_EQ(answered.returnCode, 7);

    Call failed{&library};  // the report's road too, an escape judged as printed
    OutputCapture capture;
    callWithStack(failed, 32 * 1024);
    EXPECT_NE(capture.finish().find("no session"), std::string::npos);
    EXPECT_EQ(failed.result, 1);
    EXPECT_EQ(failed.returnCode, 4242);
}

// A listener on the service's port whose queue of connections not yet
// accepted is kept full, so that the system drops the library's connection
// request and the library waits to connect.
class FullListener {
  public:
    FullListener() : listener_(listenOnLoopback(servicePort, 0)) {
        for (int i = 0; i < 4; ++i)
            queued_.push_back(connectWithoutWaiting(servicePort));
        std::this_thread::sleep_for(100ms);
    }
    ~FullListener() {
        for (const SocketHandle s : queued_)
            closeSocket(s);
        closeSocket(listener_);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

  private:
    SocketHandle listener_;
    std::vector<SocketHandle> queued_;
};

TEST(HostSafety, AListenerThatNeverAcceptsEndsTheCallAfterTimeout) {
    const FullListener listener;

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
// Every handle of the process that is a socket, found by trying every handle
// value as one.
std::set<SocketHandle> openSockets() {
    std::set<SocketHandle> sockets;
    for (std::uintptr_t value = 4; value < 65536; value += 4) {
        int type = 0;
        int size = sizeof type;
        if (getsockopt(static_cast<SocketHandle>(value), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0)
            sockets.insert(static_cast<SocketHandle>(value));
    }
    return sockets;
}

bool inheritedByChildren(SocketHandle socket) {
    DWORD flags = 0;
    return GetHandleInformation(reinterpret_cast<HANDLE>(socket), &flags) && (flags & HANDLE_FLAG_INHERIT);
}
#else
std::set<SocketHandle> openSockets() {
    std::set<SocketHandle> sockets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string link = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && link.rfind("socket:", 0) == 0)
            sockets.insert(std::stoi(entry.path().filename().string()));
    }
    return sockets;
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

SocketHandle libraryConnection() {
    for (const SocketHandle socket : openSockets())
        if (peerPort(socket) == servicePort)
            return socket;
    return invalidSocket;
}

// The socket the library made since `before`, waiting up to a second for it.
SocketHandle newSocket(const std::set<SocketHandle>& before) {
    for (int tries = 0; tries < 100; ++tries) {
        for (const SocketHandle socket : openSockets())
            if (!before.count(socket))
                return socket;
        std::this_thread::sleep_for(10ms);
    }
    return invalidSocket;
}

TEST(HostSafety, ChildProcessesDoNotInheritTheSocketWhileItConnects) {
    // While the library waits to connect, a child started by another
    // thread must not get the socket either.
    const FullListener listener;
    const std::set<SocketHandle> before = openSockets();

    const InstalledLibrary library("[CFG]\nTIMEOUT=2\nUSER=alice\n");
    Call call{&library};
    OutputCapture capture;  // the time-out's report
    std::thread caller([&] { call.result = library.call(&call.returnCode); });
    const SocketHandle connecting = newSocket(before);
    EXPECT_NE(connecting, invalidSocket) << "no socket of the library's seen while it connects";
    if (connecting != invalidSocket) {
        EXPECT_EQ(peerPort(connecting), 0) << "connected after all";
        EXPECT_FALSE(inheritedByChildren(connecting));
    }
    caller.join();
    EXPECT_NE(capture.finish().find("connect failed in tcp_connect()"), std::string::npos);
    EXPECT_EQ(call.result, 1);
}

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

#ifdef _WIN32
TEST(HostSafety, AHostThatEndsTheSocketLibraryOnceTooOftenStillGetsItsCalls) {
    // Each call starts the socket library for itself and ends it after, so
    // the system's count of starts stays the host's own business.
    ScriptedPeer peer(servicePort);
    peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(7)); });
    const InstalledLibrary library("[CFG]\nTIMEOUT=5\nUSER=alice\n");
    OutputCapture capture;
    const ProcessEnd end = runProcess(VALDRIN_CALL_HOST, {library.file().string(), "--cleanup-too-often"}, 60s);
    const std::string report = capture.finish();
    ASSERT_TRUE(end.exited) << "exit " << end.exitCode;
    EXPECT_EQ(end.exitCode, 0) << "3: the first call failed, 1: the second; " << report;
    EXPECT_EQ(peer.requests().size(), 2u);
}

// A host on another C runtime redirects its stderr with that runtime, which
// sets the process's standard error handle and leaves this C runtime's
// stderr where it was: the report follows the handle.
TEST(HostSafety, TheReportGoesWhereTheStandardErrorHandleIsAtTheCall) {
    const InstalledLibrary library("[CFG]\nUSER=alice\n");
    const std::string expected = library.close(4242).report;  // nothing listens
    ASSERT_NE(expected.find("connect failed in tcp_connect()"), std::string::npos) << expected;
    const auto redirected = library.directory().path() / "stderr.txt";
    OutputCapture capture;
    const ProcessEnd end =
        runProcess(VALDRIN_CALL_HOST, {library.file().string(), "--stderr-to", redirected.string()}, 60s);
    const std::string leftBehind = capture.finish();
    ASSERT_TRUE(end.exited) << "exit " << end.exitCode;
    EXPECT_EQ(end.exitCode, 1) << "the call's result";
    std::ifstream in(redirected, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(withUnixLineEnds(written), expected);
    EXPECT_EQ(leftBehind, "");
}
#else
TEST(HostSafety, ABrokenStderrCannotKillTheHost) {
    // The host's stderr is a pipe whose reader has gone, and SIGPIPE has its
    // default action, which ends the process: the report's writing must not
    // raise it. Nothing listens, so the call fails and writes its report.
    const InstalledLibrary library("[CFG]\nUSER=alice\n");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    sigset_t nothingBlocked;
    sigemptyset(&nothingBlocked);
    posix_spawnattr_setsigmask(&attributes, &nothingBlocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const std::string host = VALDRIN_CALL_HOST;
    const std::string file = library.file().string();
    char* arguments[] = {const_cast<char*>(host.c_str()), const_cast<char*>(file.c_str()), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, host.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the host was killed by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the call's result";
}
#endif

}  // namespace
}  // namespace valdrin::test
