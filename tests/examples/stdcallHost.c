/*
 * A 32-bit host as VB6 or 32-bit VBA calls a DLL: by its full path, in
 * another folder than the host's, stdcall, by the plain name.
 *
 *   stdcallHost PATH-OF-ValdrinStd.dll
 */
#include <windows.h>

#include <stdio.h>

typedef int(__stdcall *StdcallClose)(int *returnCode);

int main(int argc, char **argv)
{
    HMODULE wrapper = argc == 2 ? LoadLibraryA(argv[1]) : NULL;
    StdcallClose closeTramok;
    int returnCode = 0;
    if (!wrapper) {
        fprintf(stderr, "cannot load %s: error %lu\n", argc == 2 ? argv[1] : "(no path given)", GetLastError());
        return 2;
    }
    closeTramok = (StdcallClose)(void *)GetProcAddress(wrapper, "ValdrinStd_closeTramok");
    if (!closeTramok) {
        fprintf(stderr, "%s has no ValdrinStd_closeTramok\n", argv[1]);
        return 2;
    }
    if (closeTramok(&returnCode) != 0) {
        fprintf(stderr, "the call failed: the library has written its report to stderr\n");
        return 1;
    }
    printf("returnCode: %d\n", returnCode);
    return 0;
}
