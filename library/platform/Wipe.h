#pragma once

// The toolkit's free hook, built into its runtime ahead of its own headers:
// the blocks it frees held what it sent and read, which may include a secret
// the peer repeated, so each is wiped whole (as large as the allocator made
// it) before it is freed.

namespace valdrin::platform {

void wipeAndFree(void* block);

}  // namespace valdrin::platform

#define SOAP_FREE(soap, ptr) ::valdrin::platform::wipeAndFree((void*)(ptr))
