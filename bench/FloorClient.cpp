// valdrin-bench-floor: the least a client can do for one exchange. Opens a
// fresh TCP connection to 127.0.0.1:3738, sends the captured request bytes,
// reads the answer until the service closes, and closes.
//
//   valdrin-bench-floor --request FILE [--expect TEXT]
//                       [--calls N] [--warmup N] [--untimed] [--latencies FILE]
//
// Every answer must be HTTP 200 and carry TEXT (default <returnCode>7</returnCode>).

#include "CapturedRequest.h"
#include "Measurement.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

namespace {

constexpr unsigned short servicePort = 3738;

bool fail(const char* what, std::string& error) {
    error = std::string(what) + " failed (error " + std::to_string(lastSocketError()) + ")";
    return false;
}

bool exchange(const sockaddr_in& service, const std::string& request, std::string& answer, std::string& error) {
    const Socket socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == noSocket)
        return fail("socket", error);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&service), sizeof service) != 0) {
        fail("connect", error);
        closeSocket(socket);
        return false;
    }
    for (std::size_t sent = 0; sent < request.size();) {
        const int n = send(socket, request.data() + sent, static_cast<int>(request.size() - sent), 0);
        if (n <= 0) {
            fail("send", error);
            closeSocket(socket);
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    answer.clear();
    char buffer[4096];
    for (;;) {
        const int n = recv(socket, buffer, sizeof buffer, 0);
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

}  // namespace

int main(int argc, char** argv) {
    bench::RunOptions options;
    std::vector<std::string> rest;
    if (!bench::parseRunOptions("valdrin-bench-floor", argc, argv, options, rest))
        return 2;
    bench::CapturedRequest request;
    std::string expected;
    if (!bench::readRequestArguments("valdrin-bench-floor", rest, request, expected))
        return 2;

#if defined(_WIN32)
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        std::fprintf(stderr, "valdrin-bench-floor: WSAStartup failed\n");
        return 2;
    }
#endif
    sockaddr_in service{};
    service.sin_family = AF_INET;
    service.sin_port = htons(servicePort);
    service.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    std::string answer;
    return bench::runAndReport("floor", options, [&](std::string& callError) {
        if (!exchange(service, request.bytes, answer, callError))
            return false;
        if (bench::isExpectedAnswer(answer, expected))
            return true;
        callError = "unexpected answer: " + answer.substr(0, 200);
        return false;
    });
}
