#include "Exchange.h"

#include "Base64.h"
#include "ExchangeLimits.h"
#include "FaultReport.h"
#include "Secret.h"
#include "platform/Platform.h"

#include <cstring>
#include <new>

namespace valdrin {

// The runtime caps every allocation at this size, so that no size a peer
// announces (a record, a body, a string) is ever taken on trust: twice the
// answer limit, as the runtime's look-aside buffer for a string grows by
// doubling.
static_assert(SOAP_MAXALLOCSIZE == 2 * maxAnswerBytes, "the runtime's allocation cap follows the answer limit");

Exchange::Exchange(const Settings& settings) {
    try {
        request_.userName = settings.user;
        password_ = settings.password;
        encodeBase64(password_, request_.encodedPassword);
    } catch (...) {
        wipeSecrets();
        throw;
    }
    // Only once nothing can fail any more: until then the context's own
    // callbacks are in force, which its teardown may call.
    limitExchange(proxy_, settings.timeout);
    proxy_.user = this;
    proxy_.fopen = open;
    proxy_.fsend = send;
    proxy_.fpreparefinalsend = sendGathered;
    proxy_.frecv = receive;
    proxy_.fclose = close;
    proxy_.fclosesocket = closeSocket;
    proxy_.fpreparefinalrecv = noteAnswerEnded;
    proxy_.fdimewriteopen = refuseDimeAttachment;
    proxy_.fmimewriteopen = refuseMimeAttachment;
}

Exchange::~Exchange() {
    wipeSecrets();
    // Before the members go: the toolkit's teardown must find nothing left
    // to close in them.
    close(&proxy_);
    proxy_.fclose = nullptr;
}

void* Exchange::operator new(std::size_t size) { return ::operator new(size); }

void Exchange::operator delete(void* block, std::size_t size) {
    platform::wipeMemory(block, size);
    ::operator delete(block);
}

void Exchange::wipeSecrets() {
    wipe(password_);
    wipe(request_.encodedPassword);
}

int Exchange::run(int& returnCode) {
    received_ = 0;
    answerEnded_ = false;
    // The request is made once, in the context's memory, and sized from
    // there, where the default mode writes it twice, to count its bytes
    // before sending them.
    proxy_.omode = (proxy_.omode & ~SOAP_IO) | SOAP_IO_STORE;
    const int error = proxy_.sessionclose(&request_, &response_);
    if (received_ > maxAnswerBytes) {
        // Whatever the toolkit made of the input cut short there.
        soap_closesock(&proxy_);
        return proxy_.error = SOAP_LENGTH;
    }
    if (error)
        return error;
    if (!answerEnded_) {
        // A Body without the response and without a fault, which the
        // toolkit takes for success without reading on: no answer to the
        // request.
        soap_closesock(&proxy_);
        return proxy_.error = SOAP_NO_TAG;
    }
    returnCode = response_.returnCode;
    return SOAP_OK;
}

std::string Exchange::report() { return faultReport(proxy_, {password_, request_.encodedPassword}); }

Exchange& Exchange::of(soap* context) { return *static_cast<Exchange*>(context->user); }

SOAP_SOCKET Exchange::open(soap* context, const char*, const char* host, int port) {
    return of(context).connection_->open(*context, host, port);
}

// While the toolkit hands over a stored request (head, then body, then the
// final callback), its pieces are gathered to go out together.
int Exchange::send(soap* context, const char* data, std::size_t size) {
    Exchange& self = of(context);
    if ((context->omode & SOAP_IO) == SOAP_IO_STORE && size <= sizeof self.gathered_ - self.gatheredBytes_) {
        std::memcpy(self.gathered_ + self.gatheredBytes_, data, size);
        self.gatheredBytes_ += size;
        return SOAP_OK;
    }
    if (const int error = self.flushGathered(*context))
        return error;
    return self.connection_->send(*context, data, size);
}

int Exchange::sendGathered(soap* context) { return of(context).flushGathered(*context); }

int Exchange::flushGathered(soap& context) {
    const std::size_t size = gatheredBytes_;
    gatheredBytes_ = 0;
    return size ? connection_->send(context, gathered_, size) : SOAP_OK;
}

// An answer longer than the limit ends at the byte that makes it so, as if
// the peer had closed the connection there, with the reason recorded.
std::size_t Exchange::receive(soap* context, char* buffer, std::size_t size) {
    Exchange& self = of(context);
    if (self.received_ > maxAnswerBytes)
        return 0;
    const std::size_t received = self.connection_->receive(*context, buffer, size);
    self.received_ += received;
    if (self.received_ <= maxAnswerBytes)
        return received;
    setReceiverError(*context, "Answer too long", nullptr, SOAP_LENGTH);
    return 0;
}

int Exchange::close(soap* context) {
    of(context).connection_->close(*context);
    return SOAP_OK;
}

int Exchange::closeSocket(soap* context, SOAP_SOCKET) { return close(context); }

int Exchange::noteAnswerEnded(soap* context) {
    of(context).answerEnded_ = true;
    return SOAP_OK;
}

// The library reads no attachments: an answer that carries one fails when
// the toolkit meets it, before anything is stored for it.
void* Exchange::refuseDimeAttachment(soap* context, const char*, const char*, const char*) {
    setReceiverError(*context, "Attachments are not accepted", "the answer carries a DIME attachment",
                     SOAP_DIME_ERROR);
    return nullptr;
}

void* Exchange::refuseMimeAttachment(soap* context, void*, const char*, const char*, const char*,
                                     soap_mime_encoding) {
    setReceiverError(*context, "Attachments are not accepted", "the answer carries a MIME attachment",
                     SOAP_MIME_ERROR);
    return nullptr;
}

}  // namespace valdrin
