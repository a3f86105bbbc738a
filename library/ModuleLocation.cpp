#include "ModuleLocation.h"

#include "platform/Platform.h"

namespace valdrin {
namespace {

// Plain pointer, constant-initialised: created at attach, freed at detach.
ModuleLocation* current = nullptr;

bool isDriveAbsolute(const std::string& path) {
    return path.size() > 2 && path[1] == ':' && path[2] == '\\';
}

}  // namespace

ModuleLocation makeModuleLocation(const std::string& modulePath) {
    ModuleLocation location;
    const auto last = modulePath.rfind('\\');
    if (last == std::string::npos || modulePath.find('\\') != 2)
        return location;  // not "X:\...": UNC, long-path prefix or relative
    location.directory = modulePath.substr(0, last + 1);
    location.fileName = modulePath.substr(last + 1);
    location.drive = modulePath.substr(0, 2);
    return location;
}

const ModuleLocation& getModuleLocation(const void* module) {
    if (!current)
        current = new ModuleLocation(makeModuleLocation(platform::moduleFileName(module)));
    return *current;
}

void releaseModuleLocation() {
    delete current;
    current = nullptr;
}

bool hasModuleLocation() { return current != nullptr; }

std::string resolvePath(const std::string& path, const ModuleLocation& location) {
    if (path.empty())
        return path;
    if (path[0] == '.')
        return location.directory + path;
    if (path[0] == '\\')
        return location.drive + path;
    if (isDriveAbsolute(path))
        return path;
    return location.directory + path;
}

}  // namespace valdrin
