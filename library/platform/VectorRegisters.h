#pragma once

namespace valdrin::platform {

// Clears the vector registers that the library and the C library may have
// carried data in and that a host need not preserve across a call: on x86
// all of xmm, ymm and zmm that the processor has and the system enabled
// (zmm16-31 and the mask registers k0-k7 too), except the low halves of
// xmm6-15 on 64-bit Windows, which belong to the caller. What the processor
// has is looked up once. The last thing the export does, so that nothing
// the compiler writes after it can fill them again.
void clearVectorRegisters();

}  // namespace valdrin::platform
