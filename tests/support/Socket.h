#pragma once

// The little of the socket interface the test peers need, the same on
// POSIX and Winsock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace valdrin::test {

#ifdef _WIN32
using SocketHandle = SOCKET;
inline constexpr SocketHandle invalidSocket = INVALID_SOCKET;
#else
using SocketHandle = int;
inline constexpr SocketHandle invalidSocket = -1;
#endif

// Starts the socket library once per process (a no-op on POSIX).
void startSockets();

// A listening socket on 127.0.0.1:`port` (0: a free port) with room for
// `backlog` connections not yet accepted; throws on failure.
SocketHandle listenOnLoopback(std::uint16_t port, int backlog = 128);
// A connection to 127.0.0.1:`port`, begun without waiting for it to be made.
SocketHandle connectWithoutWaiting(std::uint16_t port);
// The port at the other end of a connected socket; 0 when not connected.
std::uint16_t peerPort(SocketHandle socket);
std::uint16_t localPort(SocketHandle socket);

// Sends and receives on `socket` return at once instead of waiting.
void setNonBlocking(SocketHandle socket);
// Waits up to `timeoutMs` for `socket` to become readable, or writable.
bool waitReadable(SocketHandle socket, int timeoutMs);
bool waitWritable(SocketHandle socket, int timeoutMs);

// One send or receive; the result of the system call (negative on error).
long sendSome(SocketHandle socket, const char* data, std::size_t size);
long receiveSome(SocketHandle socket, char* data, std::size_t size);
// True when the last failed call on a non-blocking socket only had to wait.
bool lastCallWouldBlock();
// Sends the whole of `data` on a non-blocking socket; false when the
// connection fails or `stop` is set before the client has taken it all.
bool sendAll(SocketHandle socket, const std::string& data, const std::atomic<bool>& stop);
// Sends `data` as out-of-band (urgent) data; false when it cannot.
bool sendUrgent(SocketHandle socket, const std::string& data);

void shutdownBoth(SocketHandle socket);
void closeSocket(SocketHandle socket);
// Closes with a reset (RST) instead of an orderly FIN.
void resetSocket(SocketHandle socket);

}  // namespace valdrin::test
