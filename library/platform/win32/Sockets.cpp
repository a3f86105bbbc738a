#include "../Sockets.h"

#include "WideText.h"

#include <winsock2.h>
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
// cut at a whole character to fit its `size` bytes; `scratch` holds three
// bytes a unit.
void putUtf8(const wchar_t* wide, std::size_t units, char* scratch, char* buffer, std::size_t size) {
    std::size_t length = charactersToUtf8(wide, units, scratch);
    if (length >= size) {
        length = size - 1;
        while (length > 0 && (static_cast<unsigned char>(scratch[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(buffer, scratch, length);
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

int beginConnect(SocketHandle socket, std::uint32_t address, std::uint16_t port) {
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

// The system's text in the language it has for the user; under Wine and on
// Windows it ends in CR LF.
const char* socketErrorText(int error, char* buffer, std::size_t size) {
    wchar_t text[256];  // a socket error's text is one sentence
    const DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                       static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                                       sizeof text / sizeof *text, nullptr);
    char scratch[3 * sizeof text / sizeof *text];
    putUtf8(text, units, scratch, buffer, size);
    if (!buffer[0])
        std::snprintf(buffer, size, "error %d", error);
    return buffer;
}

void toolkitErrorTextToUtf8(char* text, std::size_t size) {
    const std::size_t length = strnlen(text, size);
    const std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[length]);
    const std::unique_ptr<char[]> scratch(new (std::nothrow) char[3 * length]);
    if (length == 0 || !wide || !scratch)
        return;
    const int units =
        MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide.get(), static_cast<int>(length));
    if (units > 0)
        putUtf8(wide.get(), static_cast<std::size_t>(units), scratch.get(), text, size);
}

}  // namespace valdrin::platform
