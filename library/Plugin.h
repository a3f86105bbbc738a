#pragma once

// A toolkit plugin that owns one value of type Data: made when the plugin is
// registered, copied when the context is copied (each copy owns its own),
// deleted with the context.

#include "stdsoap2.h"

#include <new>

namespace valdrin {

template <class Data>
Data* pluginData(soap* context, const char* id) {
    return static_cast<Data*>(soap_lookup_plugin(context, id));
}

// Registers the plugin `id` on `context` with a copy of `initial`, unless it
// is registered already. Returns the toolkit's error code: non-zero only when
// out of memory.
template <class Data>
int registerPlugin(soap& context, const char* id, const Data& initial) {
    struct Start {
        const char* id;
        const Data* initial;
    };
    struct Hooks {
        static void remove(soap*, soap_plugin* plugin) { delete static_cast<Data*>(plugin->data); }
        static int copy(soap*, soap_plugin* to, soap_plugin* from) {
            to->data = new (std::nothrow) Data(*static_cast<const Data*>(from->data));
            return to->data ? SOAP_OK : SOAP_EOM;
        }
        static int create(soap*, soap_plugin* plugin, void* argument) {
            const Start& start = *static_cast<const Start*>(argument);
            plugin->data = new (std::nothrow) Data(*start.initial);
            if (!plugin->data)
                return SOAP_EOM;
            plugin->id = start.id;
            plugin->fdelete = remove;
            plugin->fcopy = copy;
            return SOAP_OK;
        }
    };
    if (pluginData<Data>(&context, id))
        return SOAP_OK;
    Start start{id, &initial};
    return soap_register_plugin_arg(&context, Hooks::create, &start);
}

}  // namespace valdrin
