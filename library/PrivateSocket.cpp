#include "PrivateSocket.h"

#include "Plugin.h"
#include "platform/Platform.h"

#include <cstdint>

namespace valdrin {
namespace {

constexpr const char pluginId[] = "valdrin-private-socket";

struct Wrapped {
    SOAP_SOCKET (*open)(soap*, const char*, const char*, int);
};

// The runtime makes the socket and connects it in one step, so the mark
// comes right after: a child started by another thread in between, while
// connecting, may still inherit the connection.
SOAP_SOCKET openPrivately(soap* context, const char* endpoint, const char* host, int port) {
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
