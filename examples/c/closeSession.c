/*
 * Closes the session, from C: the library linked at build time (on Windows
 * through Valdrin.lib, on Linux with -lValdrin).
 */
#include "Valdrin.h"

#include <stdio.h>

int main(void)
{
    int returnCode = 0;
    if (Valdrin_API_closeTramok(&returnCode) != 0) {
        fprintf(stderr, "the call failed: the library has written its report to stderr\n");
        return 1;
    }
    printf("returnCode: %d\n", returnCode);
    return 0;
}
