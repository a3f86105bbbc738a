#include "ExchangeLimits.h"

#include "Plugin.h"

#include <climits>
#include <cstdlib>

namespace valdrin {
namespace {

constexpr const char pluginId[] = "valdrin-exchange-limits";

// The context's own callbacks, which the limits wrap.
struct Wrapped {
    int (*parseHeader)(soap*, const char*, const char*);
    std::size_t (*receive)(soap*, char*, std::size_t);
};

const Wrapped& wrapped(soap* context) { return *pluginData<Wrapped>(context, pluginId); }

// The runtime sizes a buffer by an error answer's Content-Length before
// reading it (and keeps it for the call), so a large one is refused first.
// The status is dropped with it, or the runtime would read that body after
// all to report the status instead. The fault keeps the pointer it is given,
// and `value` lies in the runtime's header buffer on the stack: the detail
// is a copy in the context's memory.
int parseHeaderWithinLimit(soap* context, const char* key, const char* value) {
    if (!soap_tag_cmp(key, "Content-Length") && std::strtoull(value, nullptr, 10) > maxAnswerBytes) {
        context->status = 0;
        return soap_set_receiver_error(context, "Answer too long", soap_strdup(context, value), SOAP_LENGTH);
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

// The runtime negates a negative (microsecond) limit, which INT_MIN does not
// survive; one microsecond less is the same limit for any purpose.
int representable(int timeout) { return timeout == INT_MIN ? INT_MIN + 1 : timeout; }

// TIMEOUT as a limit on one whole transfer, which the runtime takes in whole
// seconds only: a microsecond value is rounded up to the next second.
int transferSeconds(int timeout) {
    if (timeout >= 0)
        return timeout;
    return static_cast<int>((-static_cast<long long>(timeout) + 999999) / 1000000);
}

}  // namespace

int limitExchange(soap& context, int timeout) {
    timeout = representable(timeout);
    context.connect_timeout = timeout;
    context.recv_timeout = timeout;
    context.send_timeout = timeout;
    context.transfer_timeout = transferSeconds(timeout);
    context.recv_maxlength = maxAnswerBytes;
    if (pluginData<Wrapped>(&context, pluginId))
        return SOAP_OK;
    if (registerPlugin(context, pluginId, Wrapped{context.fparsehdr, context.frecv}))
        return context.error;
    context.fparsehdr = parseHeaderWithinLimit;
    context.frecv = receiveWithinLimit;
    return SOAP_OK;
}

}  // namespace valdrin
