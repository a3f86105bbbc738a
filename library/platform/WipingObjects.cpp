/*
 * Takes object memory from malloc, so free must release it.
 */
#include "WipingObjects.h"

#include <cstdlib>

namespace valdrin::platform {

void* allocateObjects(soap*, std::size_t size) { return std::malloc(size); }

}  // namespace valdrin::platform
