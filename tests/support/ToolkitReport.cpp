/*
 * Makes one sessionclose call through a plain proxy and returns the toolkit's own fault report for
 * it, or an empty string on success.
 */
#include "ToolkitReport.h"

#include "soapscloseSOAPProxy.h"

#include <cstring>

namespace valdrin::test {

std::string toolkitReport(const std::string& endpoint, int timeout) {
    scloseSOAPProxy proxy;
    proxy.soap_endpoint = endpoint.c_str();
    proxy.recv_timeout = timeout;
    proxy.send_timeout = timeout;
    proxy.transfer_timeout = timeout;  // as the library sets them
    _ns1__sessionclose request;
    _ns1__sessioncloseResponse response;
    if (proxy.sessionclose(&request, &response) == SOAP_OK)
        return {};
    if (!*soap_faultcode(&proxy))
        soap_set_fault(&proxy);  // as soap_sprint_fault would: the texts are then in place
    // The fault string is trimmed only when it points into msgbuf itself; cutting the buffer in
    // place then shortens what soap_sprint_fault prints below.
    if (*soap_faultstring(&proxy) == proxy.msgbuf)
        for (std::size_t end = std::strlen(proxy.msgbuf);
             end > 0 && (proxy.msgbuf[end - 1] == '\n' || proxy.msgbuf[end - 1] == '\r');)
            proxy.msgbuf[--end] = '\0';
    char report[4096];
    return proxy.soap_sprint_fault(report, sizeof report);
}

}  // namespace valdrin::test
