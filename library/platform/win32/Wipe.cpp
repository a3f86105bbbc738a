#include "../Platform.h"

#include <windows.h>

namespace valdrin::platform {

void wipeMemory(void* data, std::size_t size) { SecureZeroMemory(data, size); }

}  // namespace valdrin::platform
