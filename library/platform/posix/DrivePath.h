#pragma once

// POSIX paths in the drive-letter form the library's rules work on: the root
// "/" is drive "Z:" and every "/" a backslash, as Wine maps them.

#include <string>

namespace valdrin::platform {

// "/srv/app/libValdrin.so" -> "Z:\srv\app\libValdrin.so"; a relative path
// keeps its form with backslashes.
std::string toDrivePath(const std::string& posixPath);

// The reverse: "Z:\srv\x.ini" -> "/srv/x.ini", ".\x.ini" -> "./x.ini".
// A path on any other drive names no POSIX file: the result is empty.
std::string toPosixPath(const std::string& drivePath);

}  // namespace valdrin::platform
