#include "ModuleLocation.h"

#include "platform/LoadHooks.h"
#include "platform/Paths.h"

#include <string_view>

namespace valdrin {
namespace {

// Plain pointer, constant-initialised: created at attach, freed at detach.
ModuleLocation* current = nullptr;

}  // namespace

ModuleLocation makeModuleLocation(const std::string& modulePath) {
    ModuleLocation location;
    const auto root = platform::pathRoot(modulePath);
    const auto last = modulePath.rfind(platform::pathSeparator);
    if (!root || last == std::string::npos || last < root->size())
        return location;  // relative, or a share without a file in it
    // The separator stays with the directory: where it is '/', "/opt/lib/x.so" has its last at 8
    // and gives "/opt/lib/" and "x.so".
    location.directory = modulePath.substr(0, last + 1);
    location.fileName = modulePath.substr(last + 1);
    return location;
}

void recordModuleLocation(const void* module) {
    if (current)
        return;
    ModuleLocation location = makeModuleLocation(platform::moduleFileName(module));
    if (!location.directory.empty())
        current = new ModuleLocation(std::move(location));
}

const ModuleLocation* getModuleLocation() { return current; }

void releaseModuleLocation() {
    delete current;
    // Without this reset a second release would delete twice, and a later load would keep the
    // dangling record.
    current = nullptr;
}

void libraryLoaded(const void* module) { recordModuleLocation(module); }
void libraryUnloaded() { releaseModuleLocation(); }

std::string settingsPath(const ModuleLocation& location) {
    const std::string_view name = platform::settingsFileName;
    std::string path;
    path.reserve(location.directory.size() + name.size());  // one allocation, not two
    path += location.directory;
    path += name;
    return path;
}

}  // namespace valdrin
