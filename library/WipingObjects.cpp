#include "WipingObjects.h"
#include "RecordingMalloc.h"

namespace valdrin::platform {

// Recorded as the runtime's own allocations are: an object the toolkit
// could not make fails the call, whatever the toolkit makes of it.
void* allocateObjects(soap* context, std::size_t size) { return allocateRecorded(context, size); }

}  // namespace valdrin::platform
