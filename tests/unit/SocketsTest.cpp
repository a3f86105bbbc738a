// The socket seam under the library's connection.

#include "platform/Sockets.h"

#include "Socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#ifdef _WIN32
#include "ImportPatch.h"

#include <windows.h>

#include <string>
#else
#include <netinet/in.h>
#endif

namespace {

using namespace std::chrono_literals;

// A peer that has gone makes sending fail: never with a signal that would
// end the host (on POSIX, SIGPIPE's default action).
TEST(Sockets, SendingToAPeerThatHasGoneFailsWithoutASignal) {
    using namespace valdrin;
    const test::SocketHandle listener = test::listenOnLoopback(0);
    int error = platform::startSockets();
    ASSERT_EQ(error, 0);
    const platform::SocketHandle socket = platform::openSocket(error);
    ASSERT_NE(socket, platform::invalidSocket) << error;
    error = platform::beginConnect(socket, htonl(INADDR_LOOPBACK), test::localPort(listener));
    ASSERT_TRUE(error == 0 || platform::isInProgress(error)) << error;
    ASSERT_TRUE(test::waitReadable(listener, 5000));
    const test::SocketHandle accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_NE(accepted, test::invalidSocket);
    test::resetSocket(accepted);
    std::this_thread::sleep_for(50ms);

    // The first send after the reset reports it; the second meets a
    // connection that is gone.
    const char bytes[] = "request";
    long sent = 0;
    for (int i = 0; i < 2; ++i)
        sent = platform::sendSome(socket, bytes, sizeof bytes, error);
    EXPECT_EQ(sent, -1);
    platform::closeSocket(socket);
    platform::stopSockets();
    test::closeSocket(listener);
}

// Each wait of the connection ends when what it waits for comes (the
// connection made or refused, data or the peer's end, room to send), and at
// its limit when nothing comes; also when it came before the wait began.
TEST(Sockets, EachWaitEndsWhenWhatItAwaitsComesOrAtItsLimit) {
    using namespace valdrin;
    using platform::Awaited;
    using platform::Readiness;
    const test::SocketHandle listener = test::listenOnLoopback(0);
    int error = platform::startSockets();
    ASSERT_EQ(error, 0);
    // A connection made through the seam, and the listener's end of it.
    const auto connect = [&](platform::SocketHandle& socket, test::SocketHandle& peer) {
        socket = platform::openSocket(error);
        ASSERT_NE(socket, platform::invalidSocket) << error;
        error = platform::beginConnect(socket, htonl(INADDR_LOOPBACK), test::localPort(listener));
        ASSERT_TRUE(error == 0 || platform::isInProgress(error)) << error;
        if (error) {
            EXPECT_EQ(platform::waitFor(socket, Awaited::connection, 5000, error), Readiness::ready) << error;
        }
        ASSERT_TRUE(test::waitReadable(listener, 5000));
        peer = ::accept(listener, nullptr, nullptr);
        ASSERT_NE(peer, test::invalidSocket);
        test::setNonBlocking(peer);
    };
    platform::SocketHandle socket;
    test::SocketHandle peer;
    ASSERT_NO_FATAL_FAILURE(connect(socket, peer));

    EXPECT_EQ(platform::waitFor(socket, Awaited::receiving, 50, error), Readiness::timedOut) << "nothing sent yet";
    ASSERT_EQ(test::sendSome(peer, "x", 1), 1);
    std::this_thread::sleep_for(50ms);  // there before the wait begins
    EXPECT_EQ(platform::waitFor(socket, Awaited::receiving, 5000, error), Readiness::ready) << error;
    char byte;
    EXPECT_EQ(platform::receiveSome(socket, &byte, 1, error), 1);

    // Room to send: none while the peer reads nothing, then some once it does.
    const std::string block(64 * 1024, 'b');
    while (platform::sendSome(socket, block.data(), block.size(), error) >= 0)
        ;
    ASSERT_TRUE(platform::isWouldBlock(error)) << error;
    EXPECT_EQ(platform::waitFor(socket, Awaited::sending, 50, error), Readiness::timedOut);
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        char buffer[64 * 1024];
        while (reading)
            if (test::receiveSome(peer, buffer, sizeof buffer) <= 0)
                std::this_thread::sleep_for(1ms);
    });
    EXPECT_EQ(platform::waitFor(socket, Awaited::sending, 5000, error), Readiness::ready) << error;
    reading = false;
    reader.join();
    platform::closeSocket(socket);
    test::closeSocket(peer);

    // The peer's end, before the wait begins.
    ASSERT_NO_FATAL_FAILURE(connect(socket, peer));
    test::closeSocket(peer);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(platform::waitFor(socket, Awaited::receiving, 5000, error), Readiness::ready) << error;
    EXPECT_EQ(platform::receiveSome(socket, &byte, 1, error), 0);
    platform::closeSocket(socket);

    // A connection refused: at once, or by the wait.
    const std::uint16_t closedPort = test::localPort(listener);
    test::closeSocket(listener);
    const platform::SocketHandle refused = platform::openSocket(error);
    ASSERT_NE(refused, platform::invalidSocket) << error;
    error = platform::beginConnect(refused, htonl(INADDR_LOOPBACK), closedPort);
    if (platform::isInProgress(error)) {
        std::this_thread::sleep_for(50ms);  // refused before the wait begins
        EXPECT_EQ(platform::waitFor(refused, Awaited::connection, 5000, error), Readiness::socketError);
        error = platform::pendingError(refused);
    }
    EXPECT_NE(error, 0) << "refused";
    EXPECT_FALSE(platform::isInProgress(error));
    platform::closeSocket(refused);
    platform::stopSockets();
}


#ifdef _WIN32
// A system text longer than any fixed buffer would hold (a translation may
// run to several hundred characters): FormatMessageW as documented, which
// fails with ERROR_INSUFFICIENT_BUFFER when the caller's buffer is too
// small, handing out this text for every error.
std::wstring longText;

DWORD WINAPI formatLongText(DWORD flags, const void*, DWORD, DWORD, wchar_t* buffer, DWORD size, va_list*) {
    const std::wstring text = longText + L"\r\n";
    const DWORD units = static_cast<DWORD>(text.size());
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        auto* made = static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, (units + 1) * sizeof(wchar_t)));
        text.copy(made, units);
        made[units] = L'\0';
        *reinterpret_cast<wchar_t**>(buffer) = made;
        return units;
    }
    if (size < units + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    text.copy(buffer, units);
    buffer[units] = L'\0';
    return units;
}

TEST(Sockets, ASystemTextOfAnyLengthIsGivenWholeOrCutAtACharacter) {
    longText = std::wstring(400, L'\u0416');  // "Ж", two bytes in UTF-8
    std::string expected;
    for (int i = 0; i < 400; ++i)
        expected += "\u0416";
    void* const real = valdrin::test::replaceImport(GetModuleHandleW(nullptr), "kernel32.dll", "FormatMessageW",
                                                    reinterpret_cast<void*>(formatLongText));
    ASSERT_NE(real, nullptr);
    char whole[2048];
    const std::string given = valdrin::platform::socketErrorText(10061, whole, sizeof whole);
    char small[100];
    const std::string cut = valdrin::platform::socketErrorText(10061, small, sizeof small);
    valdrin::test::replaceImport(GetModuleHandleW(nullptr), "kernel32.dll", "FormatMessageW", real);
    EXPECT_EQ(given, expected + "\r\n");
    EXPECT_EQ(cut, expected.substr(0, 98)) << "49 two-byte characters of the 99 bytes there is room for";
}
#endif

}  // namespace
