// As the runtime is built: the hook ahead of the toolkit's header.
#include "RecordingMalloc.h"

#include "AllocationRecord.h"

#include <cstdlib>

namespace valdrin {
namespace {

const char pluginId[] = "valdrin-allocation-record";

}  // namespace

bool AllocationRecord::attach(soap& context) {
    // The lookup confirms that allocations on this context will reach this very record, not
    // another one under the same id.
    return soap_register_plugin_arg(&context, create, this) == SOAP_OK && of(context) == this;
}

AllocationRecord* AllocationRecord::of(soap& context) {
    return static_cast<AllocationRecord*>(soap_lookup_plugin(&context, pluginId));
}

int AllocationRecord::create(soap*, soap_plugin* plugin, void* record) {
    plugin->id = pluginId;
    plugin->data = record;
    plugin->fdelete = detach;
    return SOAP_OK;
}

// Nothing to free: the plug-in's data is the caller's own record, which attach only lent to the
// context.
void AllocationRecord::detach(soap*, soap_plugin*) {}

void* allocateRecorded(soap* context, std::size_t size) {
    void* block = std::malloc(size);
    // malloc may return null for zero bytes without having failed, so that case is not recorded.
    if (!block && size && context)
        if (AllocationRecord* record = AllocationRecord::of(*context))
            record->noteFailure();
    return block;
}

}  // namespace valdrin
