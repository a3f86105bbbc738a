#include "../Sockets.h"

#include "WideText.h"
#include "../../Utf8.h"

#include <winsock2.h>
#include <mstcpip.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace valdrin::platform {
namespace {

SOCKET asSocket(SocketHandle socket) { return static_cast<SOCKET>(socket); }

// `units` of UTF-16 at `wide` as UTF-8 into `buffer`, zero-terminated and
// cut at a whole character to fit its `size` bytes.
void putUtf8(const wchar_t* wide, std::size_t units, char* buffer, std::size_t size) {
    std::size_t length = 0;
    for (std::size_t at = 0; at < units;) {
        const bool pair = isHighSurrogate(static_cast<unsigned>(wide[at]) & 0xFFFF) && at + 1 < units &&
                          isLowSurrogate(static_cast<unsigned>(wide[at + 1]) & 0xFFFF);
        const std::size_t count = pair ? 2 : 1;
        char character[4];
        const std::size_t bytes = charactersToUtf8(wide + at, count, character);
        if (length + bytes >= size)
            break;
        std::memcpy(buffer + length, character, bytes);
        length += bytes;
        at += count;
    }
    buffer[length] = '\0';
}

// The library keeps one start of the socket library of its own from the first
// exchange on, so that each exchange's start and end only count
// (docs/performance.md); should a host end it once too often, they still work.
void keepSocketLibraryStarted() {
    static std::atomic<bool> kept{false};
    if (kept.load(std::memory_order_relaxed) || kept.exchange(true))
        return;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        kept = false;
}

}  // namespace

int startSockets() {
    WSADATA data;
    const int error = WSAStartup(MAKEWORD(2, 2), &data);
    if (error == 0)
        keepSocketLibraryStarted();
    return error;
}

void stopSockets() { WSACleanup(); }

// Not inheritable from the start where the system can make it so (Windows 7
// SP1 and later, Wine); older systems mark it at once.
SocketHandle openSocket(int& error) {
    SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET && WSAGetLastError() == WSAEINVAL) {
        socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
        if (socket != INVALID_SOCKET)
            SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    }
    if (socket == INVALID_SOCKET) {
        error = WSAGetLastError();
        return invalidSocket;
    }
    u_long nonBlocking = 1;
    if (ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        error = WSAGetLastError();
        closesocket(socket);
        return invalidSocket;
    }
    return static_cast<SocketHandle>(socket);
}

// Windows answers a reset to its SYN by sending the SYN again, so that a
// refused connection is told only after about 2 s. On the loopback
// interface no SYN is lost, and the first reset is the answer: without
// retransmissions the refusal comes at once (Windows 8 and later). Older
// systems, and Wine, do not know the request, which changes nothing else;
// once refused so, it is not made again (under Wine it costs a call of the
// server, about as much as a tenth of the exchange).
void refuseAtOnceOnLoopback(SOCKET socket, std::uint32_t address) {
    static std::atomic<bool> unknown{false};
    if ((ntohl(address) >> 24) != 127 || unknown.load(std::memory_order_relaxed))
        return;
    TCP_INITIAL_RTO_PARAMETERS parameters{TCP_INITIAL_RTO_UNSPECIFIED_RTT, TCP_INITIAL_RTO_NO_SYN_RETRANSMISSIONS};
    DWORD returned = 0;
    if (WSAIoctl(socket, SIO_TCP_INITIAL_RTO, &parameters, sizeof parameters, nullptr, 0, &returned, nullptr,
                 nullptr) != 0) {
        const int error = WSAGetLastError();
        if (error == WSAEOPNOTSUPP || error == WSAEINVAL)
            unknown = true;
    }
}

int beginConnect(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
    refuseAtOnceOnLoopback(asSocket(socket), address);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    peer.sin_port = htons(port);
    return connect(asSocket(socket), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 ? 0
                                                                                                 : WSAGetLastError();
}

// Every socket call is a round trip to the Wine server, and the answer is
// there more often than not by the time the request has gone out.
const bool waitBeforeFirstReceive = false;

bool isInProgress(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }
bool isWouldBlock(int error) { return error == WSAEWOULDBLOCK; }
bool isInterrupted(int error) { return error == WSAEINTR; }

// Each wait has an event of its own, chosen for what is awaited and given
// back after it: under Wine a select() or WSAPoll() is answered late when the
// processors are busy (several milliseconds, on about one call in ten), a
// wait for an event is not (docs/performance.md). What already happened when
// the event is chosen (a connection made or refused, data or the peer's end
// there) is recorded at once. A connection already made needs no event.
Readiness waitFor(SocketHandle socket, Awaited awaited, int milliseconds, int& error) {
    if (awaited == Awaited::connection) {
        sockaddr_in peer{};
        int size = sizeof peer;
        if (getpeername(asSocket(socket), reinterpret_cast<sockaddr*>(&peer), &size) == 0)
            return Readiness::ready;
    }
    const long awaitedEvents = awaited == Awaited::connection ? FD_CONNECT
                               : awaited == Awaited::sending  ? FD_WRITE | FD_CLOSE
                                                              : FD_READ | FD_CLOSE;
    const WSAEVENT event = WSACreateEvent();
    if (event == WSA_INVALID_EVENT) {
        error = WSAGetLastError();
        return Readiness::waitError;
    }
    Readiness readiness = Readiness::waitError;
    if (WSAEventSelect(asSocket(socket), event, awaitedEvents) != 0) {
        error = WSAGetLastError();
    } else {
        const DWORD limit = milliseconds < 0 ? WSA_INFINITE : static_cast<DWORD>(milliseconds);
        WSANETWORKEVENTS happened{};
        const DWORD woken = WSAWaitForMultipleEvents(1, &event, FALSE, limit, FALSE);
        if (woken == WSA_WAIT_TIMEOUT)
            readiness = Readiness::timedOut;
        else if (woken != WSA_WAIT_EVENT_0 || WSAEnumNetworkEvents(asSocket(socket), event, &happened) != 0)
            error = WSAGetLastError();
        else if ((happened.lNetworkEvents & FD_CONNECT) && happened.iErrorCode[FD_CONNECT_BIT] != 0)
            readiness = Readiness::socketError;
        else
            readiness = Readiness::ready;
        WSAEventSelect(asSocket(socket), nullptr, 0);  // the socket stays non-blocking
    }
    WSACloseEvent(event);
    return readiness;
}

int pendingError(SocketHandle socket) {
    int error = 0;
    int size = sizeof error;
    if (getsockopt(asSocket(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0)
        return WSAGetLastError();
    return error;
}

long sendSome(SocketHandle socket, const char* data, std::size_t size, int& error) {
    const int sent = send(asSocket(socket), data, static_cast<int>(size), 0);
    if (sent == SOCKET_ERROR)
        error = WSAGetLastError();
    return sent;
}

long receiveSome(SocketHandle socket, char* buffer, std::size_t size, int& error) {
    const int received = recv(asSocket(socket), buffer, static_cast<int>(size), 0);
    if (received == SOCKET_ERROR)
        error = WSAGetLastError();
    return received;
}

void sendWithoutDelay(SocketHandle socket) {
    const BOOL on = TRUE;
    setsockopt(asSocket(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

void closeSocket(SocketHandle socket) { closesocket(asSocket(socket)); }

// The system's text in the language it has for the user, however long
// (the system makes room for it); under Wine and on Windows it ends in CR LF.
const char* socketErrorText(int error, char* buffer, std::size_t size) {
    wchar_t* text = nullptr;
    const DWORD units = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0,
        nullptr);
    putUtf8(text, text ? units : 0, buffer, size);
    LocalFree(text);
    if (!buffer[0])
        std::snprintf(buffer, size, "error %d", error);
    return buffer;
}

void toolkitErrorTextToUtf8(char* text, std::size_t size) {
    const std::size_t length = strnlen(text, size);
    const std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[length]);
    if (length == 0 || !wide)
        return;
    const int units =
        MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide.get(), static_cast<int>(length));
    if (units > 0)
        putUtf8(wide.get(), static_cast<std::size_t>(units), text, size);
}

}  // namespace valdrin::platform
