// The socket seam under the library's connection.

#include "platform/Sockets.h"

#include "Socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#ifndef _WIN32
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

}  // namespace
