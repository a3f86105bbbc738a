#pragma once

// The export's type, as a host holds a pointer to it.

#include "Valdrin.h"

namespace valdrin::test {

using CloseTramokFunction = int VALDRIN_CALL(int*);
using CloseTramok = CloseTramokFunction*;

}  // namespace valdrin::test
