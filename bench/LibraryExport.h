#pragma once

// The library's export, loaded at run time as a host loads it. The library
// stays loaded until the process ends.

#include "Valdrin.h"

#include <string>

namespace bench {

using CloseTramok = decltype(&Valdrin_API_closeTramok);

// The library in this program's own folder, which reads Valdrin.ini beside it.
std::string defaultLibrary();

// The export of the library at `path`; null with `error` set.
CloseTramok loadExport(const std::string& path, std::string& error);

// One call of the export: true when it succeeds with `expectedCode`, else
// false with `error` set.
bool callExport(CloseTramok closeTramok, int expectedCode, std::string& error);

}  // namespace bench
