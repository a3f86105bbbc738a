/*
 * Puts one set of TCP calls over Winsock and POSIX sockets, for IPv4 on the loopback address. The
 * two functions that open a socket start Winsock first where it is needed and throw on failure;
 * the others report through their return value or not at all. The send and receive wrappers do a
 * single call each, and a negative result is to be told apart with lastCallWouldBlock(). sendAll()
 * combines them with short waits into a complete send that can be stopped.
 */
#include "Socket.h"

#include <cstring>
#include <mutex>
#include <stdexcept>

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace valdrin::test {

void startSockets() {
#ifdef _WIN32
    static std::once_flag once;
    // Runs once for the process, even with several threads arriving together. If it throws, the
    // flag stays unset and the next call tries again.
    std::call_once(once, [] {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("WSAStartup failed");
    });
#endif
}

SocketHandle listenOnLoopback(std::uint16_t port, int backlog) {
    startSockets();
    const SocketHandle s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == invalidSocket)
        throw std::runtime_error("socket() failed");
    // On POSIX this lets a fixed port be bound again while connections of an earlier listener
    // still linger.
    int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 leaves the choice to the system; localPort() then tells which one it was.
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(s, backlog) != 0) {
        closeSocket(s);
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    return s;
}

SocketHandle connectWithoutWaiting(std::uint16_t port) {
    startSockets();
    const SocketHandle s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == invalidSocket)
        throw std::runtime_error("socket() failed");
    // Set before connecting, so that connect() returns at once instead of waiting for the
    // handshake. Its result is not looked at, and the caller learns the outcome from later use of
    // the socket.
    setNonBlocking(s);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);  // in progress, or made
    return s;
}

std::uint16_t peerPort(SocketHandle socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // An unconnected socket, or one that is not IPv4, yields 0.
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET)
        return 0;
    return ntohs(address.sin_port);
}

std::uint16_t localPort(SocketHandle socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

void setNonBlocking(SocketHandle socket) {
#ifdef _WIN32
    u_long on = 1;
    ::ioctlsocket(socket, FIONBIO, &on);
#else
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
#endif
}

namespace {

bool waitFor(SocketHandle socket, bool writable, int timeoutMs) {
#ifdef _WIN32
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    // Splits the milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // Winsock ignores the first argument. A timeout (0) and an error (negative) both count as not
    // ready.
    return ::select(0, writable ? nullptr : &set, writable ? &set : nullptr, nullptr, &timeout) > 0;
#else
    pollfd entry{socket, static_cast<short>(writable ? POLLOUT : POLLIN), 0};
    // poll() also counts an error or a hang-up as an event, so true may mean that the next call on
    // the socket reports the end of the connection.
    return ::poll(&entry, 1, timeoutMs) > 0;
#endif
}

}  // namespace

bool waitReadable(SocketHandle socket, int timeoutMs) { return waitFor(socket, false, timeoutMs); }
bool waitWritable(SocketHandle socket, int timeoutMs) { return waitFor(socket, true, timeoutMs); }

long sendSome(SocketHandle socket, const char* data, std::size_t size) {
#ifdef _WIN32
    return ::send(socket, data, static_cast<int>(size), 0);
#else
    // Without MSG_NOSIGNAL, sending to a peer that has closed could raise SIGPIPE and end the
    // whole test process.
    return ::send(socket, data, size, MSG_NOSIGNAL);
#endif
}

long receiveSome(SocketHandle socket, char* data, std::size_t size) {
#ifdef _WIN32
    return ::recv(socket, data, static_cast<int>(size), 0);
#else
    return ::recv(socket, data, size, 0);
#endif
}

// Reads the error of the latest socket call, so it has to come straight after the call that
// failed, before anything else can change it.
bool lastCallWouldBlock() {
#ifdef _WIN32
    return ::WSAGetLastError() == WSAEWOULDBLOCK;
#else
    return errno == EAGAIN || errno == EWOULDBLOCK;
#endif
}

// Expects a non-blocking socket: on a blocking one a send could wait inside the system, where
// `stop` is not seen. Empty data succeeds at once.
bool sendAll(SocketHandle socket, const std::string& data, const std::atomic<bool>& stop) {
    constexpr int pollMs = 20;
    std::size_t sent = 0;
    while (sent < data.size()) {
        if (stop)
            return false;
        const long n = sendSome(socket, data.data() + sent, data.size() - sent);
        if (n < 0 && lastCallWouldBlock()) {
            waitWritable(socket, pollMs);
            continue;
        }
        if (n <= 0)
            return false;
        // A send may take only part of the data, so the next one starts behind the bytes already
        // accepted.
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void shutdownBoth(SocketHandle socket) {
#ifdef _WIN32
    ::shutdown(socket, SD_BOTH);
#else
    ::shutdown(socket, SHUT_RDWR);
#endif
}

void closeSocket(SocketHandle socket) {
#ifdef _WIN32
    ::closesocket(socket);
#else
    ::close(socket);
#endif
}

bool sendUrgent(SocketHandle socket, const std::string& data) {
#ifdef _WIN32
    const int flags = MSG_OOB;
#else
    const int flags = MSG_OOB | MSG_NOSIGNAL;
#endif
    // One attempt only; a partial send counts as failure.
    return ::send(socket, data.data(), static_cast<int>(data.size()), flags) == static_cast<long>(data.size());
}

void resetSocket(SocketHandle socket) {
    linger hard{};
    // Lingering switched on with a time of zero makes the close drop unsent data and reset the
    // connection, instead of ending it in the orderly way.
    hard.l_onoff = 1;
    hard.l_linger = 0;
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
    closeSocket(socket);
}

}  // namespace valdrin::test
