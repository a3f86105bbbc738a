// One sessionclose exchange: the toolkit's proxy with the library's own
// callbacks in place of its transport and of parts of its HTTP reading.
// What goes out is the toolkit's request, gathered and sent whole; what comes
// in is counted, cut at maxAnswerBytes and at the end its head announces,
// and an answer that is not HTTP, holds no response, or ends before its
// framing says it does, fails.

#include "Exchange.h"

#include "Base64.h"
#include "ExchangeTimeouts.h"
#include "FaultReport.h"
#include "Wipe.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace valdrin {

// No allocation of the runtime exceeds this size, whatever size a peer
// announces (a record, a body, a string). Twice the answer limit: a string
// of the whole answer must fit in a buffer that grows by doubling.
static_assert(SOAP_MAXALLOCSIZE == 2 * maxAnswerBytes, "the runtime's allocation cap follows the answer limit");

Exchange::Exchange(const Settings& settings) {
    // The proxy's construction makes the working copy of its namespace
    // table before the record can be attached: a missing copy is that
    // allocation failed.
    if (!allocations_.attach(proxy_) || !proxy_.local_namespaces)
        throw std::bad_alloc();
    try {
        request_.userName = settings.user;
        password_ = settings.password;
        encodeBase64(password_, request_.encodedPassword);
    } catch (...) {
        wipe(password_);
        throw;
    }
    // Only once nothing can fail any more: until then the context's own
    // callbacks are in force, which its teardown may call.
    setExchangeTimeouts(proxy_, settings.timeout);
    proxy_.user = this;
    proxy_.fopen = open;
    proxy_.fsend = send;
    proxy_.fpreparefinalsend = sendGathered;
    proxy_.frecv = receive;
    proxy_.fpreparerecv = noteBodyPiece;
    proxy_.fclose = close;
    proxy_.fclosesocket = closeSocket;
    proxy_.fpreparefinalrecv = noteAnswerEnded;
    defaultParse_ = proxy_.fparse;
    proxy_.fparse = parseHead;
    defaultParseHeader_ = proxy_.fparsehdr;
    proxy_.fparsehdr = parseHeader;
    proxy_.fdimewriteopen = refuseDimeAttachment;
    proxy_.fmimewriteopen = refuseMimeAttachment;
}

Exchange::~Exchange() {
    wipe(password_);
    wipeMemory(gathered_, bufferMost_);
    // Before the members go: the toolkit's teardown must find nothing left
    // to close in them.
    close(&proxy_);
    proxy_.fclose = nullptr;
}

void* Exchange::operator new(std::size_t size) { return ::operator new(size); }

// Also when making the exchange failed, before anything was gathered.
void Exchange::operator delete(void* block, std::size_t size) {
    wipeMemory(block, size - sizeof gathered_);
    ::operator delete(block);
}

int Exchange::run(int& returnCode) {
    gatheredBytes_ = 0;
    pendingBegin_ = pendingEnd_ = 0;
    received_ = delivered_ = 0;
    receiveFailed_ = lastChunkRead_ = answerEnded_ = false;
    headRead_ = headEnded_ = false;
    headBytes_ = HeadBytes();
    status_ = 0;
    statusLine_ = nullptr;
    answerEnd_ = SIZE_MAX;
    // The request is serialized once, into the context's memory, and its
    // length taken from there; send() gathers it while this mode holds.
    proxy_.omode = (proxy_.omode & ~SOAP_IO) | SOAP_IO_STORE;
    const int error = proxy_.sessionclose(&request_, &response_);
    if (lackedMemory()) {
        // Whatever the runtime went on to make without that memory.
        soap_closesock(&proxy_);
        return proxy_.error = SOAP_EOM;
    }
    if (received_ > maxAnswerBytes) {
        // Whatever the toolkit made of the input cut short there.
        soap_closesock(&proxy_);
        return proxy_.error = SOAP_LENGTH;
    }
    if (!headRead_ && received_ > 0) {
        // Not an HTTP answer, whatever the toolkit made of it; a fault it
        // may have read is none of the service's.
        soap_closesock(&proxy_);
        proxy_.version = 0;
        return soap_set_receiver_error(&proxy_, "HTTP Error", "the answer has no HTTP status line", SOAP_HTTP_ERROR);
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
    if (status_ == 400 || status_ == 500) {
        // These carry the service's faults: a response under one answers
        // nothing.
        setReceiverError(proxy_, "HTTP Error", statusLine_, status_);
        return lackedMemory() ? proxy_.error = SOAP_EOM : proxy_.error;
    }
    returnCode = response_.returnCode;
    return SOAP_OK;
}

std::string Exchange::report() {
    return faultReport(proxy_, {password_, {request_.encodedPassword, Secret::Kind::base64}});
}

Exchange& Exchange::of(soap* context) { return *static_cast<Exchange*>(context->user); }

SOAP_SOCKET Exchange::open(soap* context, const char*, const char* host, int port) {
    return of(context).connection_->open(*context, host, port);
}

// Gathers the request's pieces to go out together, in the order they come.
// This relies on the order in which the toolkit hands over a stored
// request: the HTTP head, then the body's blocks, each through fsend, then
// fpreparefinalsend (sendGathered); its output mode (omode) stays
// SOAP_IO_STORE until after that. A piece that does not fit, or comes outside
// that mode, first sends what is gathered, so that the bytes leave in order.
int Exchange::send(soap* context, const char* data, std::size_t size) {
    Exchange& self = of(context);
    if (self.lackedMemory())
        return SOAP_EOM;  // the request may lack what could not be allocated
    if ((context->omode & SOAP_IO) == SOAP_IO_STORE && size <= sizeof self.gathered_ - self.gatheredBytes_) {
        std::memcpy(self.gathered_ + self.gatheredBytes_, data, size);
        self.gatheredBytes_ += size;
        self.bufferMost_ = std::max(self.bufferMost_, self.gatheredBytes_);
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
    if (lackedMemory())
        return SOAP_EOM;
    return size ? connection_->send(context, gathered_, size) : SOAP_OK;
}

// The answer reaches the toolkit a head at most at a time, and chunked
// bodies a line at most at a time, so that where the toolkit stops reading
// (after a head, after the last chunk) nothing of what follows is in its
// buffer yet. It ends at the byte that makes it longer than the limit, as
// if the peer had closed the connection there, with the reason recorded;
// and where its head says it does: what the peer sends after that is none
// of it.
std::size_t Exchange::receive(soap* context, char* buffer, std::size_t size) {
    Exchange& self = of(context);
    if (self.received_ > maxAnswerBytes || self.delivered_ >= self.answerEnd_)
        return 0;
    if (self.headRead_ && !self.headEnded_ && !self.interimStatusLineHolds(*context))
        return 0;
    if (self.pendingBegin_ == self.pendingEnd_ && !self.receivePending(*context))
        return 0;
    const char* bytes = self.pending_ + self.pendingBegin_;
    size = std::min({size, self.pendingEnd_ - self.pendingBegin_, self.answerEnd_ - self.delivered_});
    if (!self.headEnded_) {
        size = self.headBytes_.take(bytes, size);
    } else if ((context->mode & SOAP_IO) == SOAP_IO_CHUNK) {
        if (const void* lineEnd = std::memchr(bytes, '\n', size))
            size = static_cast<std::size_t>(static_cast<const char*>(lineEnd) - bytes) + 1;
    }
    std::memcpy(buffer, bytes, size);
    self.pendingBegin_ += size;
    self.delivered_ += size;
    return size;
}

bool Exchange::receivePending(soap& context) {
    pendingBegin_ = pendingEnd_ = 0;
    const std::ptrdiff_t received =
        connection_->receive(context, pending_, std::min(sizeof pending_, answerEnd_ - delivered_));
    if (received <= 0) {
        receiveFailed_ = receiveFailed_ || received < 0;
        return false;
    }
    bufferMost_ = std::max(bufferMost_, static_cast<std::size_t>(received));
    received_ += static_cast<std::size_t>(received);
    if (received_ > maxAnswerBytes) {
        setReceiverError(context, "Answer too long", nullptr, SOAP_LENGTH);
        return false;
    }
    pendingEnd_ = static_cast<std::size_t>(received);
    return true;
}

// The toolkit reads on after an empty line in the head only to pass over an
// interim answer: that answer's status line, still in msgbuf, is held to
// what any status line is. False, with the refusal noted, when it fails.
bool Exchange::interimStatusLineHolds(soap& context) {
    if (!headBytes_.endWithEmptyLine() || isInterimStatusLine(context.msgbuf))
        return true;
    interimRefusal_ = {SOAP_HTTP_ERROR, "HTTP Error", soap_strdup(&context, context.msgbuf)};
    headRefusal_ = &interimRefusal_;
    return false;
}

// In chunked mode the toolkit hands over an empty piece of the body only
// once it has read the last chunk (in other modes, at the peer's close).
int Exchange::noteBodyPiece(soap* context, const char*, std::size_t size) {
    if (size == 0 && (context->mode & SOAP_IO) == SOAP_IO_CHUNK)
        of(context).lastChunkRead_ = true;
    return SOAP_OK;
}

int Exchange::close(soap* context) {
    of(context).connection_->close(*context);
    return SOAP_OK;
}

int Exchange::closeSocket(soap* context, SOAP_SOCKET) { return close(context); }

// The runtime stores what this returns as its error: one already pending
// (a status it is still to report) must stand.
int Exchange::noteAnswerEnded(soap* context) {
    Exchange& self = of(context);
    if (context->error == SOAP_OK && (context->error = self.awaitAnswerEnd(*context)) == SOAP_OK)
        self.answerEnded_ = true;
    return context->error;
}

// Whether the answer came whole, as its framing tells where it ends: at its
// last chunk and the end of the trailer after it; after all the bytes its
// length announces; or else at the peer's close, however much of the body
// the toolkit took for all of it. An answer cut short fails as the toolkit
// fails one that ends before its body, by its status; one whose wait ran
// out, as a time-out, which never ends in success.
int Exchange::awaitAnswerEnd(soap& context) {
    bool whole;
    if ((context.mode & SOAP_IO) == SOAP_IO_CHUNK) {
        whole = lastChunkRead_ && readTrailer(context);
    } else {
        while (delivered_ < answerEnd_ && receive(&context, context.buf, sizeof context.buf) > 0)
            continue;
        if (context.error)
            return context.error;  // too long
        whole = !framing_.announcesLength() || delivered_ >= answerEnd_;
    }
    if (receiveFailed_)
        return SOAP_EOF;
    if (whole)
        return SOAP_OK;
    return status_ ? status_ : SOAP_EOF;
}

// The trailer section after the last chunk, to its empty line, which the
// toolkit's chunk reader leaves unread: read with the toolkit's line
// reader, as plain input (none of it is in its buffer yet: see receive).
bool Exchange::readTrailer(soap& context) {
    context.mode = (context.mode & ~SOAP_IO) | SOAP_IO_BUFFER;
    context.ahead = 0;
    context.bufidx = context.buflen = 0;
    do {
        if (soap_getline(&context, context.tmpbuf, sizeof context.tmpbuf)) {
            context.error = SOAP_OK;
            return false;
        }
    } while (context.tmpbuf[0]);
    return true;
}

// The toolkit reads the head (the status line into msgbuf, each header
// through parseHeader); the status line is judged here, and the body's
// framing set from what the headers said.
int Exchange::parseHead(soap* context) {
    Exchange& self = of(context);
    self.headRead_ = true;
    self.framing_ = BodyFraming(maxAnswerBytes);
    self.headRefusal_ = nullptr;
    const int error = self.defaultParse_(context);
    self.headEnded_ = true;
    if (self.headRefusal_)
        return self.refuseHead(*context, *self.headRefusal_);
    if (const HeadRefusal* refusal = self.headBytes_.refusal())
        return self.refuseHead(*context, *refusal);
    // The toolkit's own error, before a status line was whole: the answer
    // ended, or its first line is too long.
    if (context->status == 0 && (error == SOAP_EOF || error == 414))
        return error;
    const int status = statusCode(context->msgbuf);
    if (status < 0)
        return self.refuseHead(*context, {SOAP_HTTP_ERROR, "HTTP Error", context->msgbuf});
    if (!readsAsSoap(status)) {
        // The toolkit reports these itself, with the body as detail.
        if (error == status && status >= 200 && status < 600) {
            self.frameBody(*context, status);
            return error;
        }
        return self.refuseHead(*context, {status, "HTTP Error", context->msgbuf});
    }
    self.status_ = status;
    if (status == 400 || status == 500)
        self.statusLine_ = soap_strdup(context, context->msgbuf);
    // Any error now is the toolkit's own in a header (a line too long, a
    // content coding it lacks), which it reports under the status.
    self.frameBody(*context, status);
    return error;
}

// The headers of an interim (100) answer are none of the answer's; an
// authentication challenge the library never answers is not read.
int Exchange::parseHeader(soap* context, const char* name, const char* value) {
    Exchange& self = of(context);
    if (context->status == 100)
        return SOAP_OK;
    if ((self.headRefusal_ = self.framing_.take(fieldLine(name, value), context->msgbuf)))
        return self.headRefusal_->error;
    if (isHeader(name, "WWW-Authenticate") || isHeader(name, "Proxy-Authenticate"))
        return SOAP_OK;
    const int error = self.defaultParseHeader_(context, name, value);
    // A type it reads as attachments: refused before it reads any part.
    if ((self.headRefusal_ = attachmentsRefusal(context->imode)))
        return self.headRefusal_->error;
    return error;
}

// A refusal of the head itself: no status of the toolkit's stands, so that
// no body is read for one.
int Exchange::refuseHead(soap& context, const HeadRefusal& refusal) {
    context.status = 0;
    const char* detail = refusal.detail ? soap_strdup(&context, refusal.detail) : nullptr;
    return soap_set_receiver_error(&context, refusal.reason, detail, refusal.error);
}

// With a length announced (none for a 204), the answer ends after that
// many bytes of body, and what the toolkit's buffer already holds past them
// is cut. Chunks are framed by the toolkit's own chunk reading.
void Exchange::frameBody(soap& context, int status) {
    std::size_t length;
    if (status == 204) {
        context.body = 0;
        length = 0;
    } else if (framing_.announcesLength()) {
        length = framing_.length();
    } else {
        return;
    }
    const std::size_t unread = context.buflen - context.bufidx;
    answerEnd_ = delivered_ - unread + length;
    if (unread > length)
        context.buflen = context.bufidx + length;
}

// The library reads no attachments: an answer whose head announces them is
// refused there; one that carries them anyway fails when the toolkit meets
// them, before anything is stored for them.
void* Exchange::refuseDimeAttachment(soap* context, const char*, const char*, const char*) {
    setReceiverError(*context, dimeAttachments.reason, dimeAttachments.detail, dimeAttachments.error);
    return nullptr;
}

void* Exchange::refuseMimeAttachment(soap* context, void*, const char*, const char*, const char*,
                                     soap_mime_encoding) {
    setReceiverError(*context, mimeAttachments.reason, mimeAttachments.detail, mimeAttachments.error);
    return nullptr;
}

}  // namespace valdrin
