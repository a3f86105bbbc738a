// The library's one export: one synchronous sessionclose exchange.

#include "Valdrin.h"

#include "Base64.h"
#include "FaultReport.h"
#include "ModuleLocation.h"
#include "Settings.h"

#include "soapscloseSOAPProxy.h"

#include <cstdio>

namespace {

// A real answer is well under a kilobyte; a peer may not make the host read
// and hold more than this.
constexpr ULONG64 maxAnswerBytes = 1 << 20;

// TIMEOUT as the toolkit's limit on one whole transfer, which takes whole
// seconds: a microsecond value is rounded up to the next second.
int transferSeconds(int timeout) {
    if (timeout >= 0)
        return timeout;
    return static_cast<int>((-static_cast<long long>(timeout) + 999999) / 1000000);
}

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

    proxy.recv_timeout = settings.timeout;
    proxy.send_timeout = settings.timeout;
    // Each wait is bounded by TIMEOUT; so is sending the request and receiving
    // the answer as a whole, lest a trickling peer stretch the call at will.
    proxy.transfer_timeout = transferSeconds(settings.timeout);
    proxy.recv_maxlength = maxAnswerBytes;
    request.userName = settings.user;
    request.encodedPassword = encodedPassword;

    if (proxy.sessionclose(&request, &response) == SOAP_OK) {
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
