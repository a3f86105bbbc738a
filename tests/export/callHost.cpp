// A host that loads the library, calls the export once and exits with the
// call's result: 0 answered, 1 failed; 2 when the library cannot be used.
// On Windows, --cleanup-too-often makes it a host that starts the socket
// library for itself, calls once, ends the socket library once more than it
// started it, and calls again: the exit status is then the second call's
// result, or 3 when the first failed.
//
// usage: callHost <library> [--cleanup-too-often]

#ifdef _WIN32
#include <winsock2.h>  // before the windows.h that LoadedExport.h brings
#endif

#include "LoadedExport.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool cleanupTooOften = argc == 3 && std::strcmp(argv[2], "--cleanup-too-often") == 0;
    if (argc != 2 && !cleanupTooOften) {
        std::fprintf(stderr, "usage: %s <library> [--cleanup-too-often]\n", argv[0]);
        return 2;
    }
    const valdrin::test::CloseTramok closeTramok = valdrin::test::loadExport(argv[1]);
    if (!closeTramok)
        return 2;
    int returnCode = 4242;
#ifdef _WIN32
    if (cleanupTooOften) {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0 || closeTramok(&returnCode) != 0)
            return 3;
        WSACleanup();
        WSACleanup();
    }
#endif
    return closeTramok(&returnCode);
}
