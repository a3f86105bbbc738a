#pragma once

#include <string>

// Windows only, beside ../Paths.h: the plain form of a module path.

namespace valdrin::platform {

// A module's path as the system gives it, in the plain form the profile
// functions and the library's path rules take: "\\?\C:\..." and "\\.\C:\..."
// as "C:\...", "\\?\UNC\server\share\..." as "\\server\share\...". Wine
// names a module loaded from a share "UNC\server\share\..." (its NT name
// without the "\??\"), which no other module path can look like, since the
// system's are never relative: "\\server\share\..." too. Any other path
// comes back unchanged.
std::wstring plainModulePath(const std::wstring& path);

}  // namespace valdrin::platform
