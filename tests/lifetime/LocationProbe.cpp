// A test library with the real load hooks and one export that shows what
// they recorded, so that a test can watch the record's lifetime from outside.

#include "ModuleLocation.h"

#include <cstring>

#ifdef _WIN32
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Copies the recorded directory into `buffer`; returns 0 when there is no record.
PROBE_EXPORT int probeRecordedDirectory(char* buffer, std::size_t size) {
    if (!valdrin::hasModuleLocation() || size == 0)
        return 0;
    const std::string& directory = valdrin::getModuleLocation(nullptr).directory;
    std::strncpy(buffer, directory.c_str(), size - 1);
    buffer[size - 1] = '\0';
    return 1;
}
