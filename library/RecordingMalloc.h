#pragma once

// Built into the toolkit's runtime ahead of its own headers, as the way it
// allocates memory: an allocation it could not make is recorded in the
// context, also where the runtime carries on without it (as it does for
// some headers), so that the exchange never takes such a run for a good one.

#include <cstddef>

struct soap;

namespace valdrin {

void* allocateRecorded(soap* context, std::size_t size);

}  // namespace valdrin

#define SOAP_MALLOC(soap, size) ::valdrin::allocateRecorded((soap), (size))
