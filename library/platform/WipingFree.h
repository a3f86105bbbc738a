#pragma once

// Built into the toolkit's runtime ahead of its own headers, as the way it
// frees memory: the blocks it frees held what it sent and read, which may
// include a secret the peer repeated, so each is wiped first.

namespace valdrin::platform {

void wipeAndFree(void* block);

}  // namespace valdrin::platform

#define SOAP_FREE(soap, ptr) ::valdrin::platform::wipeAndFree((void*)(ptr))
