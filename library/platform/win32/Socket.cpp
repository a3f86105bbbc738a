#include "../Platform.h"

#include <winsock2.h>
#include <windows.h>

namespace valdrin::platform {

void keepFromChildProcesses(std::uintptr_t socket) {
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

int quietSocketFlags() { return 0; }  // Windows raises no signal for a closed connection

}  // namespace valdrin::platform
