#include "ModuleLocation.h"

#include "platform/Platform.h"

namespace valdrin {
namespace {

// Plain pointer, constant-initialised: created at attach, freed at detach.
ModuleLocation* current = nullptr;

bool isDriveAbsolute(const std::string& path) {
    return path.size() > 2 && path[1] == ':' && path[2] == platform::pathSeparator;
}

}  // namespace

ModuleLocation makeModuleLocation(const std::string& modulePath) {
    ModuleLocation location;
    const auto root = platform::pathRoot(modulePath);
    const auto last = modulePath.rfind(platform::pathSeparator);
    if (!root || last == std::string::npos || last < root->size())
        return location;  // relative, or a share without a file in it
    location.directory = modulePath.substr(0, last + 1);
    location.fileName = modulePath.substr(last + 1);
    location.drive = *root;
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
    current = nullptr;
}

std::string resolvePath(const std::string& path, const ModuleLocation& location) {
    if (path.empty())
        return path;
    if (path[0] == '.')
        return location.directory + path;
    if (path[0] == platform::pathSeparator)
        return location.drive + path;
    if (isDriveAbsolute(path))
        return path;
    return location.directory + path;
}

std::string settingsPath(const ModuleLocation& location) {
    return resolvePath(platform::settingsFileName, location);
}

}  // namespace valdrin
