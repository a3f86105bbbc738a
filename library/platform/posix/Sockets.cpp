#include "../Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace valdrin::platform {

int startSockets() { return 0; }
void stopSockets() {}

SocketHandle openSocket(int& error) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket == -1)
        error = errno;
    return socket;
}

int beginConnect(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    peer.sin_port = htons(port);
    return ::connect(static_cast<int>(socket), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 ? 0 : errno;
}

// Right after the request the answer is not there yet, and a read that
// finds nothing costs a system call more.
const bool waitBeforeFirstReceive = true;

bool isInProgress(int error) { return error == EINPROGRESS; }
bool isWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }
bool isInterrupted(int error) { return error == EINTR; }

// poll() is where a waiting thread is cancelled; the address sanitizer
// reports its own error when unwinding through an instrumented frame here,
// so the frame is left uninstrumented (it has nothing to check).
#if defined(__GNUC__)
__attribute__((no_sanitize_address))
#endif
Readiness waitFor(SocketHandle socket, Awaited awaited, int milliseconds, int& error) {
    const bool writable = awaited != Awaited::receiving;
    pollfd watched{static_cast<int>(socket), static_cast<short>(writable ? POLLOUT : POLLIN), 0};
    const int ready = ::poll(&watched, 1, milliseconds < 0 ? -1 : milliseconds);
    if (ready < 0) {
        error = errno;
        return Readiness::waitError;
    }
    if (ready == 0)
        return Readiness::timedOut;
    // A peer that closed makes the socket readable as well: the receive
    // that follows tells the end from an error.
    if ((watched.revents & POLLERR) || (writable && (watched.revents & POLLHUP)))
        return Readiness::socketError;
    return Readiness::ready;
}

int pendingError(SocketHandle socket) {
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return errno;
    return error;
}

long sendSome(SocketHandle socket, const char* data, std::size_t size, int& error) {
    const ssize_t sent = ::send(static_cast<int>(socket), data, size, MSG_NOSIGNAL);
    if (sent < 0)
        error = errno;
    return static_cast<long>(sent);
}

long receiveSome(SocketHandle socket, char* buffer, std::size_t size, int& error) {
    const ssize_t received = ::recv(static_cast<int>(socket), buffer, size, 0);
    if (received < 0)
        error = errno;
    return static_cast<long>(received);
}

void sendWithoutDelay(SocketHandle socket) {
    const int on = 1;
    setsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void closeSocket(SocketHandle socket) { ::close(static_cast<int>(socket)); }

// The GNU strerror_r, as the toolkit calls it: it may hand out a text of
// its own instead of filling the buffer. Its text for an unknown code
// already names the number.
const char* socketErrorText(int error, char* buffer, std::size_t size) {
    const char* text = strerror_r(error, buffer, size);
    if (text && *text)
        return text;
    std::snprintf(buffer, size, "error %d", error);
    return buffer;
}

void toolkitErrorTextToUtf8(char*, std::size_t) {}

}  // namespace valdrin::platform
