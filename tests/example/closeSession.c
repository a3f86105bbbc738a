/* The README's example: a host linked against the library at build time. */
#include "Valdrin.h"

#include <stdio.h>

int main(void)
{
    int returnCode = 0;
    if (Valdrin_API_closeTramok(&returnCode) != 0)
        return 1; /* the library has written the reason to stderr */
    printf("session closed, the service answered %d\n", returnCode);
    return 0;
}
