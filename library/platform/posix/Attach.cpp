// Load and unload hooks of the shared library, standing in for DllMain:
// loading records where the library lies, unloading forgets it.

#include "../../ModuleLocation.h"

namespace {

__attribute__((constructor)) void attach() {
    try {
        valdrin::getModuleLocation(reinterpret_cast<const void*>(&attach));
    } catch (...) {
        // Out of memory at load: the record stays absent.
    }
}

__attribute__((destructor)) void detach() { valdrin::releaseModuleLocation(); }

}  // namespace
