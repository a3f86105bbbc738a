#include "ToolkitReport.h"

#include "OutputCapture.h"

#include "soapscloseSOAPProxy.h"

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
    char report[4096];
    proxy.soap_sprint_fault(report, sizeof report);
    return withUnixLineEnds(report);
}

}  // namespace valdrin::test
