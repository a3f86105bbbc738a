/*
 * Where a Windows host can catch the library's report in its own process,
 * with nothing listening on the service's port (each call fails at once):
 * SetStdHandle(STD_ERROR_HANDLE) after loading it reaches it, and so does
 * descriptor 2 of msvcrt.dll pointed at a file with that runtime's own
 * _open and _dup2 (taken from msvcrt.dll, as a host on another C runtime
 * would). Exits 0 when both hold.
 */
#include "Valdrin.h"

#include <windows.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>

typedef int(__cdecl *CrtOpen)(const char *path, int flags, ...);
typedef int(__cdecl *CrtDescriptor)(int descriptor);
typedef int(__cdecl *CrtDup2)(int from, int to);

static const char reportLine[] = "Detail: connect failed in tcp_connect()";

static int fileHoldsReport(const char *path)
{
    char text[4096];
    size_t length;
    FILE *file = fopen(path, "rb");
    if (!file)
        return 0;
    length = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[length] = '\0';
    return strstr(text, reportLine) != NULL;
}

int main(void)
{
    HMODULE crt = GetModuleHandleW(L"msvcrt.dll");
    CrtOpen crtOpen = (CrtOpen)(void *)GetProcAddress(crt, "_open");
    CrtDescriptor crtDup = (CrtDescriptor)(void *)GetProcAddress(crt, "_dup");
    CrtDescriptor crtClose = (CrtDescriptor)(void *)GetProcAddress(crt, "_close");
    CrtDup2 crtDup2 = (CrtDup2)(void *)GetProcAddress(crt, "_dup2");
    HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE handleFile;
    int returnCode = 0, saved, descriptor, failures = 0;

    if (!crtOpen || !crtDup || !crtClose || !crtDup2) {
        fprintf(stderr, "msvcrt.dll lacks _open, _dup, _close or _dup2\n");
        return 2;
    }

    handleFile = CreateFileW(L"report-handle.txt", GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    SetStdHandle(STD_ERROR_HANDLE, handleFile);
    if (Valdrin_API_closeTramok(&returnCode) != 1) {
        fprintf(stderr, "the call did not fail\n");
        return 2;
    }
    SetStdHandle(STD_ERROR_HANDLE, standardError);
    CloseHandle(handleFile);
    if (!fileHoldsReport("report-handle.txt")) {
        printf("SetStdHandle: the report did not reach the new handle\n");
        failures++;
    }

    descriptor = crtOpen("report-descriptor.txt", _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
    saved = crtDup(2);
    crtDup2(descriptor, 2);
    crtClose(descriptor);
    Valdrin_API_closeTramok(&returnCode);
    crtDup2(saved, 2);
    crtClose(saved);
    if (!fileHoldsReport("report-descriptor.txt")) {
        printf("_dup2: the report did not reach msvcrt.dll's descriptor 2\n");
        failures++;
    }

    if (failures == 0)
        printf("the report: at SetStdHandle's handle, and at msvcrt.dll's descriptor 2 after _dup2\n");
    return failures == 0 ? 0 : 1;
}
