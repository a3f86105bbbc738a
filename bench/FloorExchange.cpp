/*
 * Carries one request over a fresh loopback TCP connection and collects the answer up to the
 * moment the peer closes. A thin layer of aliases lets the same code run on Winsock and on POSIX
 * sockets. startSockets has to succeed before the first exchange, because Winsock refuses calls
 * until it is started. floorCall wraps floorExchange and adds the check of the answer's content.
 */
#include "FloorExchange.h"

#include "CapturedRequest.h"

#if defined(_WIN32)
#  include <winsock2.h>
#  include <ws2tcpip.h>
using Socket = SOCKET;
const Socket noSocket = INVALID_SOCKET;
int closeSocket(Socket socket) { return closesocket(socket); }
int lastSocketError() { return WSAGetLastError(); }
#else
#  include <arpa/inet.h>
#  include <netinet/in.h>
#  include <sys/socket.h>
#  include <unistd.h>
#  include <cerrno>
using Socket = int;
const Socket noSocket = -1;
int closeSocket(Socket socket) { return close(socket); }
int lastSocketError() { return errno; }
#endif

namespace bench {

namespace {

constexpr unsigned short servicePort = 3738;

// Reads the system's last error, so it has to run before closeSocket, which may overwrite that
// value. It returns false so that callers can return its result directly.
bool fail(const char* what, std::string& error) {
    error = std::string(what) + " failed (error " + std::to_string(lastSocketError()) + ")";
    return false;
}

}  // namespace

bool startSockets(std::string& error) {
#if defined(_WIN32)
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        error = "WSAStartup failed";
        return false;
    }
#endif
    (void)error;
    return true;
}

bool floorExchange(const std::string& request, std::string& answer, std::string& error) {
    sockaddr_in service{};
    service.sin_family = AF_INET;
    service.sin_port = htons(servicePort);
    service.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const Socket socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == noSocket)
        return fail("socket", error);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&service), sizeof service) != 0) {
        fail("connect", error);
        closeSocket(socket);
        return false;
    }
    // send may take only part of the data. If it takes 4096 of 5000 bytes, the next round offers
    // the remaining 904 from offset 4096.
    for (std::size_t sent = 0; sent < request.size();) {
        const int n = send(socket, request.data() + sent, static_cast<int>(request.size() - sent), 0);
        if (n <= 0) {
            fail("send", error);
            closeSocket(socket);
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    // Callers pass the same string for call after call, so the previous answer has to go first.
    answer.clear();
    char buffer[4096];
    for (;;) {
        const int n = recv(socket, buffer, sizeof buffer, 0);
        // Zero means that the peer has closed its side, which is the only end of the answer known
        // here. Content-Length is not consulted, so a peer that keeps the connection open holds
        // this loop in recv.
        if (n == 0)
            break;
        if (n < 0) {
            fail("recv", error);
            closeSocket(socket);
            return false;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    closeSocket(socket);
    return true;
}

bool floorCall(const std::string& request, const std::string& expected, std::string& answer, std::string& error) {
    if (!floorExchange(request, answer, error))
        return false;
    if (isExpectedAnswer(answer, expected))
        return true;
    // Quotes at most the first 200 bytes, to keep the message short.
    error = "unexpected answer: " + answer.substr(0, 200);
    return false;
}

}  // namespace bench
