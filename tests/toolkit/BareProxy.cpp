/*
 * Points a plain proxy at its own scripted peer and runs one sessionclose per call.
 */
#include "BareProxy.h"

namespace valdrin::test {

BareProxy::BareProxy() : endpoint(peer.endpoint()) {
    // The proxy holds only this pointer, so the string is a member.
    proxy.soap_endpoint = endpoint.c_str();
    request.userName = "alice";
    request.encodedPassword = "d22sIULheZCzLV==";
}

int BareProxy::call(Reply reply) { return call(std::move(reply), &request, &response); }

int BareProxy::call(Reply reply, _ns1__sessionclose* request, _ns1__sessioncloseResponse* response) {
    // Queued first, because sessionclose blocks until the exchange is over.
    peer.enqueue(std::move(reply));
    return proxy.sessionclose(request, response);
}

HttpRequest BareProxy::sent() const { return parseRequest(peer.lastRequest()); }

}  // namespace valdrin::test
