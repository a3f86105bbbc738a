#pragma once

/* Linux: this process's own definitions of the C library's allocation
   functions and of the system calls the library makes, in front of the C
   library's (the process exports them, so that a library it loads binds to
   them). While armed they count their calls on the arming thread, make one
   chosen call fail, and keep the blocks allocated meanwhile and not yet
   freed. */

#ifdef __cplusplus
extern "C" {
#endif

/* What is counted, each under its C library name; "allocation" stands for
   malloc, calloc and realloc (and so for operator new). */
#define VALDRIN_FAULTS_KINDS 18
extern const char* const valdrinFaultsCounted[VALDRIN_FAULTS_KINDS];

/* Counting starts on the calling thread. Call `nth` (from 0) of `function`
   fails with `error` (an allocation returns null); none when `function` is
   null. A send given VALDRIN_FAULTS_ONE_BYTE fails none: from call `nth` on,
   each send takes one byte, as a stream's send may take fewer than given. */
#define VALDRIN_FAULTS_ONE_BYTE (-1)
void valdrinFaultsArm(const char* function, long nth, int error);

/* Stops counting and fills `calls` (VALDRIN_FAULTS_KINDS of them) and
   `injected` (whether the chosen call came and failed). Returns the blocks
   allocated while armed and not freed; -1 when there were too many to keep. */
long valdrinFaultsDisarm(long* calls, int* injected);

#ifdef __cplusplus
}
#endif
