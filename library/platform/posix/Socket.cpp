#include "../Connect.h"
#include "../Platform.h"

#include <fcntl.h>
#include <sys/socket.h>

namespace valdrin::platform {

// FD_CLOEXEC is the only descriptor flag there is: set, not added.
void keepFromChildProcesses(std::uintptr_t socket) { fcntl(static_cast<int>(socket), F_SETFD, FD_CLOEXEC); }

int quietSocketFlags() { return MSG_NOSIGNAL; }

// The toolkit's own wait is right here: a failed connection makes the
// socket writable.
std::optional<SOAP_SOCKET> connectWithinTimeout(soap&, const char*, const char*, int) { return std::nullopt; }

}  // namespace valdrin::platform
