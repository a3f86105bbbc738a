#include "Service.h"

#include "Description.h"
#include "RequestLog.h"

#include <cstring>

namespace demo {

const char* serviceNamespace(const struct soap& context) {
    for (const Namespace* row = context.namespaces; row && row->id; ++row)
        if (std::strcmp(row->id, "ns1") == 0)
            return row->ns;
    return "";
}

// The namespace stack of the request is only there while it is read: the
// element that no operation takes is noted here, for the log.
int Service::dispatch() {
    const int error = scloseSOAPService::dispatch();
    if (error == SOAP_NO_METHOD) {
        const char* uri = soap_current_namespace_tag(this, tag);
        const char* colon = std::strchr(tag, ':');
        unknownElement_ = std::string("{") + (uri ? uri : "") + "}" + (colon ? colon + 1 : tag);
    }
    return error;
}

int Service::serve() {
    unknownElement_.clear();
    const std::string peer = peerOf(socket);  // the connection may be closed once served
    const int served = scloseSOAPService::serve();
    // A request that is not SOAP ends the service's reading with an error of
    // SOAP_STOP or above: the connection is closed without an answer.
    const int error = served ? served : this->error;
    // 404 is logged with its path as the request's head is read, a fault
    // (SOAP_FAULT: the operation's own answer) with the user it answers, and
    // the description as it is served.
    if (error == SOAP_OK || error == 404 || error == SOAP_FAULT || servedDescription(*this))
        return served;
    std::string reason;
    if (error >= SOAP_STOP) {
        reason = "not a SOAP request, closed without an answer";
    } else {
        const char** string = soap_faultstring(this);
        reason = string && *string ? *string : "error " + std::to_string(error);
    }
    if (!unknownElement_.empty())
        reason = "the request is " + unknownElement_ + ", not {" + serviceNamespace(*this) +
                 "}sessionclose (a client built with another service namespace?): " + reason;
    logRefusal(peer, error, reason);
    return served;
}

}  // namespace demo
