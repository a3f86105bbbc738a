/*
 * Converts paths by editing the string alone, without consulting the file system.
 */
#include "DrivePath.h"

#include <algorithm>

namespace valdrin::platform {

std::string toDrivePath(const std::string& posixPath) {
    std::string path = posixPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    // Tested after the replacement, so a leading "/" is already a backslash here.
    if (!path.empty() && path[0] == '\\')
        path.insert(0, "Z:");
    return path;
}

std::string toPosixPath(const std::string& drivePath) {
    std::string path = drivePath;
    if (path.size() >= 2 && path[1] == ':') {
        if (path[0] != 'Z' && path[0] != 'z')
            return {};
        // A bare "Z:" becomes empty too, like a foreign drive.
        path.erase(0, 2);
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace valdrin::platform
