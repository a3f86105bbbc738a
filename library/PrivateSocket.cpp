#include "PrivateSocket.h"

#include "Plugin.h"
#include "platform/Connect.h"
#include "platform/Platform.h"

#include <cstdint>
#include <optional>

namespace valdrin {
namespace {

constexpr const char pluginId[] = "valdrin-private-socket";

using Open = SOAP_SOCKET (*)(soap*, const char*, const char*, int);

struct Wrapped {
    Open open;
};

// Where the runtime makes the socket and connects it in one step, the mark
// comes right after: a child started by another thread in between, while
// connecting, may still inherit the connection.
SOAP_SOCKET openPrivately(soap* context, const char* endpoint, const char* host, int port) {
    if (const std::optional<SOAP_SOCKET> own = platform::connectWithinTimeout(*context, endpoint, host, port))
        return *own;
    const SOAP_SOCKET socket = pluginData<Wrapped>(context, pluginId)->open(context, endpoint, host, port);
    if (soap_valid_socket(socket))
        platform::keepFromChildProcesses(static_cast<std::uintptr_t>(socket));
    return socket;
}

}  // namespace

int keepSocketPrivate(soap& context) {
    context.socket_flags = platform::quietSocketFlags();
    if (pluginData<Wrapped>(&context, pluginId))
        return SOAP_OK;
    if (registerPlugin(context, pluginId, Wrapped{context.fopen}))
        return context.error;
    context.fopen = openPrivately;
    return SOAP_OK;
}

}  // namespace valdrin
