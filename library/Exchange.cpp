#include "Exchange.h"

#include "Base64.h"
#include "BufferUse.h"
#include "ExchangeLimits.h"
#include "FaultReport.h"
#include "PrivateSocket.h"
#include "Secret.h"
#include "WholeAnswer.h"
#include "platform/Platform.h"

#include <new>

namespace valdrin {

Exchange::Exchange(const Settings& settings) : timeout_(settings.timeout) {
    // On the toolkit's own connect, before a caller may give its own; and
    // before the secrets are copied, which only the destructor wipes.
    if (keepSocketPrivate(proxy_))
        throw std::bad_alloc();
    // The system's socket buffers are ample for one small exchange; sizing
    // them would cost two more socket calls per call, each a round trip to
    // the Wine server under Wine.
    proxy_.sndbuf = 0;
    proxy_.rcvbuf = 0;
    request_.userName = settings.user;
    password_ = settings.password;
    encodeBase64(password_, request_.encodedPassword);
}

Exchange::~Exchange() {
    wipe(password_);
    wipe(request_.encodedPassword);
    // The request went out through the context's buffer, and an answer may
    // have repeated the secrets.
    platform::wipeMemory(proxy_.buf, usedBufferBytes(proxy_));
    platform::wipeMemory(proxy_.tmpbuf, sizeof proxy_.tmpbuf);
    platform::wipeMemory(proxy_.msgbuf, sizeof proxy_.msgbuf);
}

// After the caller's own set-up, so that the limits wrap its transport.
int Exchange::prepare() {
    if (limitExchange(proxy_, timeout_) || watchForWholeAnswer(proxy_) || watchBufferUse(proxy_))
        return proxy_.error;
    return SOAP_OK;
}

int Exchange::run(int& returnCode) {
    if (prepare() || proxy_.sessionclose(&request_, &response_))
        return proxy_.error;
    if (!gotWholeAnswer(proxy_)) {
        // A Body without the response and without a fault: no answer to the
        // request, whatever the toolkit makes of it.
        soap_closesock(&proxy_);
        return proxy_.error = SOAP_NO_TAG;
    }
    returnCode = response_.returnCode;
    return SOAP_OK;
}

void Exchange::printReport(std::FILE* out) {
    printFaultReport(proxy_, {password_, request_.encodedPassword}, out);
}

}  // namespace valdrin
