// A constructor and a destructor, by the contract of ../LoadHooks.h.

#include "../../ModuleLocation.h"

namespace {

__attribute__((constructor)) void attach() {
    try {
        valdrin::recordModuleLocation(reinterpret_cast<const void*>(&attach));
    } catch (...) {
        // Out of memory at load: no record, and every call fails.
    }
}

__attribute__((destructor)) void detach() { valdrin::releaseModuleLocation(); }

}  // namespace
