// The library's one export: one synchronous sessionclose exchange.

#include "Valdrin.h"

#include "Base64.h"
#include "ExchangeLimits.h"
#include "FaultReport.h"
#include "ModuleLocation.h"
#include "Settings.h"

#include "soapscloseSOAPProxy.h"

#include <cstdio>

namespace {

// Everything of the call lives in this frame and is released, in reverse
// order, when it returns: the proxy's teardown frees what the toolkit read.
int closeSession(int& returnCode) {
    scloseSOAPProxy proxy;
    _ns1__sessionclose request;
    _ns1__sessioncloseResponse response;

    const std::string configPath = valdrin::resolvePath(".\\Valdrin.ini", valdrin::getModuleLocation(nullptr));
    const valdrin::Settings settings = valdrin::readSettings(configPath);
    std::string encodedPassword;
    valdrin::encodeBase64(settings.password, encodedPassword);

    // The system's socket buffers are ample for one small exchange; sizing
    // them would cost two more socket calls per call, each a round trip to
    // the Wine server under Wine.
    proxy.sndbuf = 0;
    proxy.rcvbuf = 0;
    request.userName = settings.user;
    request.encodedPassword = encodedPassword;

    if (valdrin::limitExchange(proxy, settings.timeout) == SOAP_OK &&
        proxy.sessionclose(&request, &response) == SOAP_OK) {
        returnCode = response.returnCode;
        return 0;
    }
    valdrin::printFaultReport(proxy, {settings.password, encodedPassword}, stderr);
    return 1;
}

}  // namespace

extern "C" VALDRIN_API int VALDRIN_CALL Valdrin_API_closeTramok(int* returnCode) {
    if (!returnCode) {
        std::fputs("Valdrin_API_closeTramok: returnCode is a null pointer; nothing was sent\n", stderr);
        return 1;
    }
    try {
        return closeSession(*returnCode);
    } catch (...) {  // out of memory: nothing may cross into the host
        std::fputs("Valdrin_API_closeTramok: out of memory\n", stderr);
        return 1;
    }
}
