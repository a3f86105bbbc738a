#include "SocketConnection.h"

#include "FaultReport.h"
#include "Timeout.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace valdrin {
namespace {

constexpr const char connectFailed[] = "connect failed in tcp_connect()";

// The fixed endpoint's host is an address: its bytes are known when the
// library is built, and the toolkit's resolver reads it at no call.
constexpr unsigned char serviceAddress[4] = {VALDRIN_SERVICE_ADDRESS_BYTES};

}  // namespace

// The socket is closed before the socket layer it depends on is stopped, and stopSockets runs only
// if this object's startSockets succeeded.
SocketConnection::~SocketConnection() {
    if (socket_ != platform::invalidSocket)
        platform::closeSocket(socket_);
    if (socketsStarted_)
        platform::stopSockets();
}

// Waits for the socket within the wait limit `timeout` and the end of the
// whole transfer. A signal only shortens one round of waiting.
SocketConnection::Wait SocketConnection::waitUntilReady(soap& context, platform::Awaited awaited, int timeout,
                                                         Clock::time_point transferEnd) {
    const Clock::time_point start = Clock::now();
    // The earlier of the two ends counts. With a timeout of 0 only transferEnd is left, and when
    // that is max too, milliseconds stays -1 and the wait has no limit.
    const Clock::time_point end = timeout ? std::min(transferEnd, start + timeoutDuration(timeout)) : transferEnd;
    for (Clock::time_point now = start;; now = Clock::now()) {
        int milliseconds = -1;
        if (end != Clock::time_point::max()) {
            if (now >= end)
                return Wait::timedOut;
            // Rounded up, so that 300 microseconds left wait 1 ms; rounded down they would give 0
            // and the loop would spin until the end. A remainder beyond INT_MAX is cut, and the
            // next round waits for the rest.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
            milliseconds = static_cast<int>(std::min<long long>(left, INT_MAX));
        }
        int error = 0;
        switch (platform::waitFor(socket_, awaited, milliseconds, error)) {
        case platform::Readiness::ready:
            return Wait::ready;
        case platform::Readiness::socketError:
            if ((error = platform::pendingError(socket_)) == 0)
                return Wait::ready;  // the send or receive that follows tells what happened
            context.errnum = error;
            return Wait::failed;
        // Only the clock at the top of the loop decides that time is up, because a wait that was
        // cut to INT_MAX can run out before the end.
        case platform::Readiness::timedOut:
            break;
        case platform::Readiness::waitError:
            if (platform::isInterrupted(error))
                break;
            context.errnum = error;
            return Wait::failed;
        }
    }
}

// The fault the toolkit makes for the socket error `error`.
SOAP_SOCKET SocketConnection::fail(soap& context, int error, const char* detail) {
    context.errnum = error;
    setReceiverError(context, platform::socketErrorText(error, context.msgbuf, sizeof context.msgbuf), detail,
                     SOAP_TCP_ERROR);
    // Closing also resets context.socket, so that after a failure neither this object nor the
    // context holds a socket.
    close(context);
    return SOAP_INVALID_SOCKET;
}

SOAP_SOCKET SocketConnection::open(soap& context, const char* host, int port) {
    close(context);
    context.errnum = 0;
    if (!socketsStarted_) {
        if (const int error = platform::startSockets()) {
            context.errnum = error;
            setReceiverError(context, "WSAStartup failed", "TCP init failed in tcp_connect()", SOAP_TCP_ERROR);
            return SOAP_INVALID_SOCKET;
        }
        socketsStarted_ = true;
    }
    in_addr address{};
    if (std::strcmp(host, VALDRIN_SERVICE_ADDRESS) == 0) {
        std::memcpy(&address.s_addr, serviceAddress, sizeof serviceAddress);
    } else if (context.fresolve(&context, host, &address)) {
        setReceiverError(context, "Host not found", "get host by name failed in tcp_connect()", SOAP_TCP_ERROR);
        return SOAP_INVALID_SOCKET;
    }
    int error = 0;
    socket_ = platform::openSocket(error);
    if (socket_ == platform::invalidSocket)
        return fail(context, error, "socket failed in tcp_connect()");
    error = platform::beginConnect(socket_, address.s_addr, static_cast<std::uint16_t>(port));
    if (error && !platform::isInProgress(error))
        return fail(context, error, connectFailed);
    if (error) {
        const Wait connected =
            waitUntilReady(context, platform::Awaited::connection, context.connect_timeout, Clock::time_point::max());
        switch (connected) {
        case Wait::ready:
            break;
        case Wait::timedOut:
            setReceiverError(context, "Timeout", connectFailed, SOAP_TCP_ERROR);
            close(context);
            return SOAP_INVALID_SOCKET;
        case Wait::failed:
            return fail(context, context.errnum, connectFailed);
        }
    }
    sends_ = 0;
    sendingEnds_ = receivingEnds_ = Clock::time_point::min();
    return static_cast<SOAP_SOCKET>(socket_);
}

int SocketConnection::send(soap& context, const char* data, std::size_t size) {
    context.errnum = 0;
    // A request that fits the toolkit's buffer goes out in one write; only
    // one in several pieces would wait for acknowledgements between them.
    if (++sends_ == 2)
        platform::sendWithoutDelay(socket_);
    // Set by the first send and kept for those that follow: with a limit of 30 seconds, a send 20
    // seconds later has 10 left, not 30.
    if (sendingEnds_ == Clock::time_point::min())
        sendingEnds_ = context.transfer_timeout ? Clock::now() + timeoutDuration(context.transfer_timeout)
                                                : Clock::time_point::max();
    while (size > 0) {
        // Checked before every attempt, since a peer that takes the data in small pieces might
        // never make the socket block and so never reach the check in waitUntilReady. Here errnum
        // stays 0, which tells a timeout from a socket error.
        if (Clock::now() >= sendingEnds_)
            return SOAP_EOF;
        int error = 0;
        const long sent = platform::sendSome(socket_, data, size, error);
        if (sent >= 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
            continue;
        }
        if (platform::isInterrupted(error))
            continue;
        if (!platform::isWouldBlock(error)) {
            context.errnum = error;
            return SOAP_EOF;
        }
        if (waitUntilReady(context, platform::Awaited::sending, context.send_timeout, sendingEnds_) != Wait::ready)
            return SOAP_EOF;
    }
    return SOAP_OK;
}

std::ptrdiff_t SocketConnection::receive(soap& context, char* buffer, std::size_t size) {
    context.errnum = 0;
    // The first read waits first where the platform says so, later ones only
    // when nothing is there.
    const bool first = receivingEnds_ == Clock::time_point::min();
    if (first)
        receivingEnds_ = context.transfer_timeout ? Clock::now() + timeoutDuration(context.transfer_timeout)
                                                  : Clock::time_point::max();
    bool waitFirst = first && platform::waitBeforeFirstReceive;
    for (;;) {
        if (waitFirst &&
            waitUntilReady(context, platform::Awaited::receiving, context.recv_timeout, receivingEnds_) != Wait::ready)
            return -1;
        if (Clock::now() >= receivingEnds_)
            return -1;
        int error = 0;
        const long received = platform::receiveSome(socket_, buffer, size, error);
        if (received >= 0)
            return received;
        if (!platform::isInterrupted(error) && !platform::isWouldBlock(error)) {
            context.errnum = error;
            return -1;
        }
        waitFirst = platform::isWouldBlock(error);
    }
}

void SocketConnection::close(soap& context) {
    if (socket_ != platform::invalidSocket) {
        platform::closeSocket(socket_);
        socket_ = platform::invalidSocket;
    }
    context.socket = SOAP_INVALID_SOCKET;
}

}  // namespace valdrin
