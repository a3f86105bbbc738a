#include "ExchangeLimits.h"

#include "soapH.h"

#include <cstdlib>

namespace valdrin {
namespace {

constexpr const char pluginId[] = "valdrin-exchange-limits";

// The context's own callbacks, which the limits wrap.
struct Wrapped {
    int (*parseHeader)(soap*, const char*, const char*);
    std::size_t (*receive)(soap*, char*, std::size_t);
};

const Wrapped& wrapped(soap* context) {
    return *static_cast<const Wrapped*>(soap_lookup_plugin(context, pluginId));
}

// The runtime sizes a buffer by an error answer's Content-Length before
// reading it (and keeps it for the call), so a large one is refused first.
// The status is dropped with it, or the runtime would read that body after
// all to report the status instead.
int parseHeaderWithinLimit(soap* context, const char* key, const char* value) {
    if (!soap_tag_cmp(key, "Content-Length") && std::strtoull(value, nullptr, 10) > maxAnswerBytes) {
        context->status = 0;
        return soap_set_receiver_error(context, "Answer too long", value, SOAP_LENGTH);
    }
    return wrapped(context).parseHeader(context, key, value);
}

// The runtime's own length limit ends the input in a way that can let a cut
// answer pass for a whole one; an answer that reaches the limit ends here
// instead, as if the peer had closed the connection, which always fails.
std::size_t receiveWithinLimit(soap* context, char* buffer, std::size_t size) {
    if (context->count >= maxAnswerBytes) {
        soap_set_receiver_error(context, "Answer too long", nullptr, SOAP_LENGTH);
        return 0;
    }
    if (size > maxAnswerBytes - context->count)
        size = static_cast<std::size_t>(maxAnswerBytes - context->count);
    return wrapped(context).receive(context, buffer, size);
}

void deletePlugin(soap*, soap_plugin* plugin) { delete static_cast<Wrapped*>(plugin->data); }

int createPlugin(soap* context, soap_plugin* plugin, void*) {
    auto* saved = new (std::nothrow) Wrapped{context->fparsehdr, context->frecv};
    if (!saved)
        return SOAP_EOM;
    plugin->id = pluginId;
    plugin->data = saved;
    plugin->fdelete = deletePlugin;
    context->fparsehdr = parseHeaderWithinLimit;
    context->frecv = receiveWithinLimit;
    return SOAP_OK;
}

// TIMEOUT as a limit on one whole transfer, which the runtime takes in whole
// seconds only: a microsecond value is rounded up to the next second.
int transferSeconds(int timeout) {
    if (timeout >= 0)
        return timeout;
    return static_cast<int>((-static_cast<long long>(timeout) + 999999) / 1000000);
}

}  // namespace

int limitExchange(soap& context, int timeout) {
    context.recv_timeout = timeout;
    context.send_timeout = timeout;
    context.transfer_timeout = transferSeconds(timeout);
    context.recv_maxlength = maxAnswerBytes;
    if (soap_lookup_plugin(&context, pluginId))
        return SOAP_OK;
    return soap_register_plugin(&context, createPlugin);
}

}  // namespace valdrin
