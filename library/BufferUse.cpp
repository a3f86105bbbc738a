/*
 * Puts a pair of noting callbacks in front of the context's own send and receive, and keeps the
 * furthest offset in its buffer that either touched. The original callbacks and that mark live in
 * the plug-in data, where the wrappers find them on each call. A callback assigned to the context
 * after watching begins replaces the wrapper, and its traffic goes unnoted.
 */
#include "BufferUse.h"

#include "Plugin.h"

#include <algorithm>
#include <functional>

namespace valdrin {
namespace {

constexpr const char pluginId[] = "valdrin-buffer-use";

struct Use {
    int (*send)(soap*, const char*, std::size_t);
    std::size_t (*receive)(soap*, char*, std::size_t);
    std::size_t used;
};

Use& useOf(soap* context) { return *pluginData<Use>(context, pluginId); }

// Bytes at `data` and after, up to `size`, taken from the context's buffer.
void note(soap* context, const char* data, std::size_t size) {
    const char* buffer = context->buf;
    // The function objects give a defined order even for pointers into unrelated memory, such as a
    // caller's separate block.
    if (std::less_equal<const char*>()(buffer, data) && std::less<const char*>()(data, buffer + sizeof context->buf)) {
        Use& use = useOf(context);
        use.used = std::max(use.used, std::min<std::size_t>(sizeof context->buf, (data - buffer) + size));
    }
}

int sendNoted(soap* context, const char* data, std::size_t size) {
    note(context, data, size);
    return useOf(context).send(context, data, size);
}

std::size_t receiveNoted(soap* context, char* buffer, std::size_t size) {
    const std::size_t received = useOf(context).receive(context, buffer, size);
    note(context, buffer, received);
    return received;
}

}  // namespace

int watchBufferUse(soap& context) {
    // Wrapping twice would save sendNoted as the callback to forward to, and it would then call
    // itself without end.
    if (!pluginData<Use>(&context, pluginId)) {
        if (registerPlugin(context, pluginId, Use{context.fsend, context.frecv, 0}))
            return context.error;
        context.fsend = sendNoted;
        context.frecv = receiveNoted;
    }
    return SOAP_OK;
}

std::size_t usedBufferBytes(soap& context) {
    const Use* use = pluginData<Use>(&context, pluginId);
    // Unwatched, the whole buffer counts as used, so a wipe leaves nothing out.
    return use ? use->used : sizeof context.buf;
}

}  // namespace valdrin
