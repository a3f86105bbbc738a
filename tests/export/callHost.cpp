// A host that loads the library, calls the export once and exits with the
// call's result: 0 answered, 1 failed; 2 when the library cannot be used.
// On Windows, --cleanup-too-often makes it a host that starts the socket
// library for itself, calls once, ends the socket library once more than it
// started it, and calls again: the exit status is then the second call's
// result, or 3 when the first failed. On Windows, --stderr-to makes it a
// host that, once the library is loaded, sets its standard error handle to
// <file> (a new file) with SetStdHandle alone, as a host on another C
// runtime redirects its stderr: this C runtime's stderr stays where it was.
//
// usage: callHost <library> [--cleanup-too-often | --stderr-to <file>]

#ifdef _WIN32
#include <winsock2.h>  // before the windows.h that LoadedExport.h brings
#endif

#include "LoadedExport.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool cleanupTooOften = argc == 3 && std::strcmp(argv[2], "--cleanup-too-often") == 0;
    const bool stderrToFile = argc == 4 && std::strcmp(argv[2], "--stderr-to") == 0;
    if (argc != 2 && !cleanupTooOften && !stderrToFile) {
        std::fprintf(stderr, "usage: %s <library> [--cleanup-too-often | --stderr-to <file>]\n", argv[0]);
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
    if (stderrToFile) {
        const HANDLE file =
            CreateFileA(argv[3], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE || !SetStdHandle(STD_ERROR_HANDLE, file))
            return 2;
    }
#endif
    return closeTramok(&returnCode);
}
