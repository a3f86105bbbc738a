#pragma once

// The little of the socket interface the test peers need, the same on
// POSIX and Winsock.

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

// A listening socket on 127.0.0.1:`port` (0: a free port); throws on failure.
SocketHandle listenOnLoopback(std::uint16_t port);
std::uint16_t localPort(SocketHandle socket);

// Waits up to `timeoutMs` for `socket` to become readable.
bool waitReadable(SocketHandle socket, int timeoutMs);

// One send or receive; the result of the system call (negative on error).
long sendSome(SocketHandle socket, const char* data, std::size_t size);
long receiveSome(SocketHandle socket, char* data, std::size_t size);
bool sendAll(SocketHandle socket, const std::string& data);

void shutdownBoth(SocketHandle socket);
void closeSocket(SocketHandle socket);
// Closes with a reset (RST) instead of an orderly FIN.
void resetSocket(SocketHandle socket);

}  // namespace valdrin::test
