/*
 * Valdrin: closes the user's session on the local session service.
 *
 * Usable from C and C++. On Windows the function is exported by Valdrin.dll
 * (32-bit and 64-bit) under its plain name with the cdecl calling convention,
 * as Valdrin.def lists it; on Linux by libValdrin.so.
 */
#ifndef VALDRIN_H
#define VALDRIN_H

/*
 * The version of this header and of the library built with it (written only
 * here: the build takes it from these lines). A library of the same major
 * version keeps the function and its meaning.
 */
#define VALDRIN_VERSION_MAJOR 1
#define VALDRIN_VERSION_MINOR 2
#define VALDRIN_VERSION_PATCH 0
#define VALDRIN_VERSION "1.2.0"

#if defined(_WIN32)
#  define VALDRIN_CALL __cdecl
#  if defined(VALDRIN_BUILDING)
#    define VALDRIN_API /* exported through Valdrin.def */
#  else
#    define VALDRIN_API __declspec(dllimport)
#  endif
#else
#  define VALDRIN_CALL
#  define VALDRIN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Asks the session service to close the current session, with the TIMEOUT,
 * USER and PASSWORD of section [CFG] of Valdrin.ini beside the library.
 *
 * Returns 0 when the service answered; *returnCode then holds its result.
 * Returns 1 when the exchange failed (or returnCode is null); the reason has
 * been written to stderr and *returnCode is left as it was.
 */
VALDRIN_API int VALDRIN_CALL Valdrin_API_closeTramok(int *returnCode);

#ifdef __cplusplus
}
#endif

#endif /* VALDRIN_H */
