#pragma once

// The library's load and unload hooks (posix/LoadHooks.cpp: a constructor and
// a destructor; win32/LoadHooks.cpp: DllMain). Nothing calls them but the
// system; this is their contract:
//
// - Loading records where the library lies (recordModuleLocation) and never
//   fails on the library's account: out of memory, there is no record, and
//   every call fails.
// - Unloading forgets it (releaseModuleLocation), except at the end of a
//   Windows process, where DLLs told of the end later may still call.
// - On Windows, loading also pins the DLL: it stays loaded until the process
//   ends, and loading it again gives the same module (docs/performance.md).

namespace valdrin {

// What the hooks call, on the library's portable side (ModuleLocation.cpp):
// loaded records where the module lies (and may throw std::bad_alloc, which
// the hook catches); unloaded forgets it.
void libraryLoaded(const void* module);
void libraryUnloaded();

}  // namespace valdrin
