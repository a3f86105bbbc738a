#pragma once

// A generated proxy as the toolkit makes it, with none of the library's
// set-up, calling one scripted peer.

#include "Messages.h"
#include "ScriptedPeer.h"

#include "soapscloseSOAPProxy.h"

#include <string>

namespace valdrin::test {

struct BareProxy {
    BareProxy();  // a fresh peer on a free port; the proxy is pointed at it

    // Enqueues `reply` and calls sessionclose; the pointers are passed as
    // they are, null included.
    int call(Reply reply);
    int call(Reply reply, _ns1__sessionclose* request, _ns1__sessioncloseResponse* response);

    HttpRequest sent() const;  // the request the peer read last

    ScriptedPeer peer;  // declared first: outlives the proxy
    std::string endpoint;
    scloseSOAPProxy proxy;
    _ns1__sessionclose request;
    _ns1__sessioncloseResponse response;
};

}  // namespace valdrin::test
