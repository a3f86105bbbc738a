#include "../Platform.h"

#include <fcntl.h>
#include <sys/socket.h>

namespace valdrin::platform {

void keepFromChildProcesses(std::uintptr_t socket) {
    const int descriptor = static_cast<int>(socket);
    const int flags = fcntl(descriptor, F_GETFD);
    if (flags != -1)
        fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
}

int quietSocketFlags() { return MSG_NOSIGNAL; }

}  // namespace valdrin::platform
