#pragma once

// The seam for the library's one TCP connection: the few socket operations
// it makes, the same on both platforms. A socket is the system's handle held
// in an integer; errors are the system's own codes.

#include <cstddef>
#include <cstdint>

namespace valdrin::platform {

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle invalidSocket = -1;

// Starts the system's socket library for one exchange (Windows counts the
// starts and ends; elsewhere there is nothing to start). Returns 0 or the
// system's error code. Every start that succeeded is ended by stopSockets.
int startSockets();
void stopSockets();

// A TCP socket that never blocks and that no child process inherits, both
// from its creation; invalidSocket with `error` set on failure.
SocketHandle openSocket(int& error);

// Begins connecting to the IPv4 `address` (network byte order) and `port`:
// 0 when connected at once, else the system's error code, for which
// isInProgress tells a connection that goes on from one that failed. To a
// loopback address a refused connection is told at once (Windows: where the
// system takes the socket's request for no SYN retransmissions).
int beginConnect(SocketHandle socket, std::uint32_t address, std::uint16_t port);
bool isInProgress(int error);
bool isWouldBlock(int error);
bool isInterrupted(int error);

enum class Readiness {
    ready,        // data can be sent (`writable`) or received
    socketError,  // the socket reports an error of its own: pendingError() tells it
    timedOut,     // `milliseconds` passed
    waitError,    // the wait itself failed, with `error` set (isInterrupted: a signal came)
};
// What a wait is for.
enum class Awaited {
    connection,  // the connection that beginConnect began: made, or failed
    sending,     // room to send
    receiving,   // data to receive, or the peer's end
};
// Waits at most `milliseconds` (negative: without limit) for `socket`.
Readiness waitFor(SocketHandle socket, Awaited awaited, int milliseconds, int& error);
int pendingError(SocketHandle socket);

// Whether an exchange's first receive waits for the answer before it reads;
// otherwise it reads first and waits only when nothing is there.
extern const bool waitBeforeFirstReceive;

// One send or receive without waiting: the number of bytes, or -1 with
// `error` set. Sending never raises a signal in the host.
long sendSome(SocketHandle socket, const char* data, std::size_t size, int& error);
long receiveSome(SocketHandle socket, char* buffer, std::size_t size, int& error);

// Sends small pieces at once instead of waiting to gather more.
void sendWithoutDelay(SocketHandle socket);
void closeSocket(SocketHandle socket);

// The system's text for the socket error `error` in `buffer` (or in memory
// of its own, whose address is returned), as the toolkit writes it into its
// reports, whole or cut at a character to fit; where the system has none,
// "error N".
const char* socketErrorText(int error, char* buffer, std::size_t size);

// The text of `size` bytes at `text` that the toolkit composed itself for
// the socket error it holds, in place, in UTF-8 as socketErrorText gives
// it: on Windows the toolkit takes the system's text in the ANSI code page
// (left as it was when memory is out); elsewhere it is the same already.
void toolkitErrorTextToUtf8(char* text, std::size_t size);

}  // namespace valdrin::platform
