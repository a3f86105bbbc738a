/* The chief header, included from C with nothing before it. */
#include "Valdrin.h"

typedef int (VALDRIN_CALL *CloseFunction)(int *);

CloseFunction header_test_function(void) { return Valdrin_API_closeTramok; }
