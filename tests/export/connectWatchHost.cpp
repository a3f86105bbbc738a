// A Windows host that watches how the library connects: it points the
// library's imports of WSAIoctl and connect at its own, which note what they
// are asked and pass it on to the system, calls the export twice and writes
// one line of what it saw to stdout:
//
//   initial-rto=N    how many SIO_TCP_INITIAL_RTO requests the library made
//   rtt=R syn=S      the parameters of the first one
//   result=R error=E what the system answered the first (0, or
//                    SOCKET_ERROR and WSAGetLastError())
//   own-result=R own-error=E  what the system answers the same request on a
//                    socket of the host's own, before connecting
//   before-connect=1 the request came before the first connect, on its socket
//   connects=N
//
// Exit status: the calls' result when both gave the same, else 3; 2 when the
// library cannot be used.
//
// usage: connectWatchHost <library>

#include <winsock2.h>
#include <mstcpip.h>

#include "ImportPatch.h"
#include "LoadedExport.h"

#include <cstdio>

namespace {

using Ioctl = int(WSAAPI*)(SOCKET, DWORD, void*, DWORD, void*, DWORD, DWORD*, WSAOVERLAPPED*,
                           LPWSAOVERLAPPED_COMPLETION_ROUTINE);
using Connect = int(WSAAPI*)(SOCKET, const sockaddr*, int);

Ioctl realIoctl;
Connect realConnect;
int initialRtoRequests = 0, rtt = -1, syn = -1, result = 0, error = 0, connects = 0;
SOCKET askedFor = INVALID_SOCKET;
bool beforeConnect = false;

int WSAAPI watchedIoctl(SOCKET socket, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                        WSAOVERLAPPED* overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion) {
    const int answer = realIoctl(socket, code, in, inSize, out, outSize, returned, overlapped, completion);
    if (code == SIO_TCP_INITIAL_RTO && initialRtoRequests++ == 0) {
        const int lastError = WSAGetLastError();
        askedFor = socket;
        if (in && inSize == sizeof(TCP_INITIAL_RTO_PARAMETERS)) {
            rtt = static_cast<const TCP_INITIAL_RTO_PARAMETERS*>(in)->Rtt;
            syn = static_cast<const TCP_INITIAL_RTO_PARAMETERS*>(in)->MaxSynRetransmissions;
        }
        result = answer;
        error = answer == 0 ? 0 : lastError;
        WSASetLastError(lastError);
    }
    return answer;
}

int WSAAPI watchedConnect(SOCKET socket, const sockaddr* peer, int size) {
    if (connects++ == 0)
        beforeConnect = initialRtoRequests > 0 && socket == askedFor;
    return realConnect(socket, peer, size);
}

// The same request on a socket of the host's own: what this system makes of it.
void askTheSystem(int& ownResult, int& ownError) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    TCP_INITIAL_RTO_PARAMETERS parameters{TCP_INITIAL_RTO_UNSPECIFIED_RTT, TCP_INITIAL_RTO_NO_SYN_RETRANSMISSIONS};
    DWORD returned = 0;
    ownResult = WSAIoctl(socket, SIO_TCP_INITIAL_RTO, &parameters, sizeof parameters, nullptr, 0, &returned, nullptr,
                         nullptr);
    ownError = ownResult == 0 ? 0 : WSAGetLastError();
    closesocket(socket);
    WSACleanup();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const valdrin::test::CloseTramok closeTramok = valdrin::test::loadExport(argv[1]);
    const HMODULE library = GetModuleHandleA(argv[1]);
    if (!closeTramok || !library)
        return 2;
    using valdrin::test::replaceImport;
    realIoctl = reinterpret_cast<Ioctl>(replaceImport(library, "ws2_32.dll", "WSAIoctl",
                                                      reinterpret_cast<void*>(watchedIoctl)));
    realConnect = reinterpret_cast<Connect>(replaceImport(library, "ws2_32.dll", "connect",
                                                          reinterpret_cast<void*>(watchedConnect)));
    if (!realIoctl || !realConnect)
        return 2;
    int ownResult = 0, ownError = 0;
    askTheSystem(ownResult, ownError);
    int returnCode = 4242;
    const int first = closeTramok(&returnCode);
    const int callResult = closeTramok(&returnCode) == first ? first : 3;
    std::printf("initial-rto=%d rtt=%d syn=%d result=%d error=%d own-result=%d own-error=%d before-connect=%d "
                "connects=%d\n",
                initialRtoRequests, rtt, syn, result, error, ownResult, ownError, beforeConnect ? 1 : 0, connects);
    return callResult;
}
