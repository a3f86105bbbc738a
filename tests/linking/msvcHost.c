/*
 * A host as an MSVC-style toolchain builds it: linked at build time through
 * Valdrin.lib, without any C runtime. It calls the export once and reports
 * what it got as its exit code:
 *   100 + returnCode   the call returned 0 (the service answered)
 *   1                  the call returned 1 and left returnCode as it was
 *   2                  anything else
 */
#include "Valdrin.h"

__declspec(dllimport) void __stdcall ExitProcess(unsigned int exitCode);

enum { untouched = -4242 };

void hostMain(void)
{
    int returnCode = untouched;
    const int result = Valdrin_API_closeTramok(&returnCode);
    if (result == 0 && returnCode >= 0 && returnCode < 100)
        ExitProcess(100u + (unsigned int)returnCode);
    ExitProcess(result == 1 && returnCode == untouched ? 1u : 2u);
}
