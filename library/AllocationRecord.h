#pragma once

// Whether the runtime failed to allocate memory for a context: a plug-in of
// the context that the runtime's allocations (SOAP_MALLOC) report to. A
// context without it records nothing.

#include "stdsoap2.h"

namespace valdrin {

class AllocationRecord {
  public:
    // Registers the record with `context`, which must not outlive it; false
    // when that failed for want of memory.
    bool attach(soap& context);
    bool failed() const { return failed_; }
    void noteFailure() { failed_ = true; }

    // The record of `context`, if it has one.
    static AllocationRecord* of(soap& context);

  private:
    static int create(soap* context, soap_plugin* plugin, void* record);
    static void detach(soap* context, soap_plugin* plugin);

    bool failed_ = false;
};

}  // namespace valdrin
