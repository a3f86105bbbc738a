/*
 * A 32-bit host as VB6 or 32-bit VBA calls a DLL: stdcall, by the plain
 * name. It loads the stdcall wrapper of the README (ValdrinStd.dll, beside
 * itself) and calls it once.
 */
#include <windows.h>

#include <stdio.h>

typedef int(__stdcall *StdcallClose)(int *returnCode);

int main(void)
{
    HMODULE wrapper = LoadLibraryW(L"ValdrinStd.dll");
    StdcallClose closeTramok;
    int returnCode = 0;
    if (!wrapper) {
        fprintf(stderr, "cannot load ValdrinStd.dll: error %lu\n", GetLastError());
        return 2;
    }
    closeTramok = (StdcallClose)(void *)GetProcAddress(wrapper, "ValdrinStd_closeTramok");
    if (!closeTramok) {
        fprintf(stderr, "ValdrinStd.dll has no ValdrinStd_closeTramok\n");
        return 2;
    }
    if (closeTramok(&returnCode) != 0) {
        fprintf(stderr, "the call failed: the library has written its report to stderr\n");
        return 1;
    }
    printf("returnCode: %d\n", returnCode);
    return 0;
}
