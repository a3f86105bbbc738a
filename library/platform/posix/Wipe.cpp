#include "../Platform.h"

#include <string.h>

namespace valdrin::platform {

void wipeMemory(void* data, std::size_t size) { explicit_bzero(data, size); }

}  // namespace valdrin::platform
