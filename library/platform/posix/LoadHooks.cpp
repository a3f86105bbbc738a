// A constructor and a destructor, by the contract of ../LoadHooks.h.

#include "../LoadHooks.h"

namespace {

__attribute__((constructor)) void attach() {
    try {
        valdrin::libraryLoaded(reinterpret_cast<const void*>(&attach));
    } catch (...) {
        // Out of memory at load: no record, and every call fails.
    }
}

__attribute__((destructor)) void detach() { valdrin::libraryUnloaded(); }

}  // namespace
