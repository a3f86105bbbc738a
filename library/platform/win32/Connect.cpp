#include "../Connect.h"
#include "../Platform.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <atomic>
#include <cstring>

namespace valdrin::platform {
namespace {

constexpr const char connectFailed[] = "connect failed in tcp_connect()";

// The toolkit starts the socket library at its first connect and never
// stops it; a connection made here starts it the same way, once for as long
// as the library is loaded.
bool startSocketLibrary() {
    static std::atomic<bool> started{false};
    if (started.load())
        return true;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    if (started.exchange(true))
        WSACleanup();  // another thread came first
    return true;
}

// Only the plain TCP connection the library makes; whatever else a context
// asks for stays the toolkit's.
bool isLibrarysOwnKind(const soap& context, const char* endpoint) {
    return context.connect_timeout != 0 && !context.proxy_host && !(context.omode & SOAP_IO_UDP) &&
           !(endpoint && !soap_tag_cmp(endpoint, "https:*")) && !context.connect_flags && !context.tcp_keep_alive &&
           context.sndbuf <= 0 && context.rcvbuf <= 0 && context.client_port < 0;
}

// The fault the toolkit makes for the socket error `error`: the system's
// text, made as its soap_strerror makes it, in the context's message buffer.
SOAP_SOCKET fail(soap& context, SOCKET socket, int error, const char* detail) {
    context.errnum = error;
    context.msgbuf[0] = '\0';
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(error),
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), context.msgbuf, sizeof context.msgbuf, nullptr);
    soap_set_receiver_error(&context, context.msgbuf, detail, SOAP_TCP_ERROR);
    if (socket != INVALID_SOCKET)
        context.fclosesocket(&context, socket);
    return context.socket = SOAP_INVALID_SOCKET;
}

// Not inheritable from the start where the system can make it so (Windows 7
// SP1 and later, Wine); else marked at once.
SOCKET privateSocket() {
    SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET && WSAGetLastError() == WSAEINVAL) {
        socket = WSASocketW(AF_INET, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_OVERLAPPED);
        if (socket != INVALID_SOCKET)
            keepFromChildProcesses(socket);
    }
    return socket;
}

void setBlocking(SOCKET socket, bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    ioctlsocket(socket, FIONBIO, &nonBlocking);
}

// Waits for a connection begun without blocking to be made or to fail, as
// the toolkit waits: `timeout` seconds if positive, in one-second steps,
// -`timeout` microseconds if negative. select's result: 0 when out of time.
int waitForConnection(SOCKET socket, int timeout) {
    int steps = timeout > 0 ? timeout : 1;
    const timeval step = timeout > 0 ? timeval{1, 0} : timeval{-timeout / 1000000, -timeout % 1000000};
    int ready;
    do {
        fd_set made, failed;
        FD_ZERO(&made);
        FD_ZERO(&failed);
        FD_SET(socket, &made);
        FD_SET(socket, &failed);
        timeval limit = step;
        ready = select(0, nullptr, &made, &failed, &limit);
    } while (ready == 0 && --steps > 0);
    return ready;
}

}  // namespace

std::optional<SOAP_SOCKET> connectWithinTimeout(soap& context, const char* endpoint, const char* host, int port) {
    in_addr address;
    if (!isLibrarysOwnKind(context, endpoint) || inet_pton(AF_INET, host, &address) != 1)
        return std::nullopt;
    context.errnum = 0;
    context.errmode = 0;
    if (soap_valid_socket(context.socket)) {
        context.fclosesocket(&context, context.socket);
        context.socket = SOAP_INVALID_SOCKET;
    }
    if (!startSocketLibrary()) {
        soap_set_receiver_error(&context, "WSAStartup failed", "TCP init failed in tcp_connect()", SOAP_TCP_ERROR);
        return SOAP_INVALID_SOCKET;
    }
    const SOCKET socket = context.socket = privateSocket();
    if (socket == INVALID_SOCKET)
        return fail(context, socket, WSAGetLastError(), "socket failed in tcp_connect()");
    const int on = 1;
    if (setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on))
        return fail(context, socket, WSAGetLastError(), "setsockopt TCP_NODELAY failed in tcp_connect()");

    context.peerlen = sizeof context.peer.in;
    std::memset(&context.peer.in, 0, sizeof context.peer.in);
    context.peer.in.sin_family = AF_INET;
    context.peer.in.sin_addr = address;
    context.peer.in.sin_port = htons(static_cast<u_short>(port));
    setBlocking(socket, false);
    if (connect(socket, &context.peer.addr, sizeof context.peer.in)) {
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK && error != WSAEINPROGRESS)
            return fail(context, socket, error, connectFailed);
        const int ready = waitForConnection(socket, context.connect_timeout);
        if (ready == 0) {
            soap_set_receiver_error(&context, "Timeout", connectFailed, SOAP_TCP_ERROR);
            context.fclosesocket(&context, socket);
            return context.socket = SOAP_INVALID_SOCKET;
        }
        if (ready < 0)
            return fail(context, socket, WSAGetLastError(), connectFailed);
        int result = 0;
        int size = sizeof result;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result), &size))
            result = WSAGetLastError();
        if (result)
            return fail(context, socket, result, connectFailed);
    }
    // As the toolkit leaves its own: without blocking when sending or
    // receiving has a time-out.
    setBlocking(socket, !context.recv_timeout && !context.send_timeout);
    context.imode &= ~SOAP_ENC_SSL;
    context.omode &= ~SOAP_ENC_SSL;
    return socket;
}

}  // namespace valdrin::platform
