// A test library with the real load hooks and the real export, and two
// exports of its own that show and drop what the hooks recorded, so that a
// test can watch the record's lifetime, and a call without one, from outside.

#include "ModuleLocation.h"
#include "Valdrin.h"

#include <cstring>

#ifdef _WIN32
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Copies the recorded directory into `buffer`; returns 0 when there is no record.
PROBE_EXPORT int probeRecordedDirectory(char* buffer, std::size_t size) {
    const valdrin::ModuleLocation* location = valdrin::getModuleLocation();
    if (!location || size == 0)
        return 0;
    std::strncpy(buffer, location->directory.c_str(), size - 1);
    buffer[size - 1] = '\0';
    return 1;
}

// Drops the record, as when attach could not make one.
PROBE_EXPORT void probeDropRecord() { valdrin::releaseModuleLocation(); }

// The library's export, under a name the probe exports on every platform.
PROBE_EXPORT int probeCloseTramok(int* returnCode) { return Valdrin_API_closeTramok(returnCode); }
