#include "DescriptionRequest.h"

#include "ExchangeTimeouts.h"
#include "FaultReport.h"
#include "platform/Sockets.h"

#include "soapH.h"

#include <string_view>

namespace tool {
namespace {

// Deeper than any description's elements go (a WSDL's schema nests about
// ten); the DOM reader recurses once a level.
constexpr unsigned deepestElement = 100;

// A field of the toolkit's fault as one line: a message it composed itself
// without its trailing line end, control characters escaped, long ones cut.
std::string shown(const soap& context, const char* text) {
    std::string_view field = text;
    if (text == context.msgbuf)
        while (!field.empty() && (field.back() == '\n' || field.back() == '\r'))
            field.remove_suffix(1);
    char printed[valdrin::printedFieldCapacity];
    return std::string(printed, valdrin::printableField(field, {}, printed));
}

}  // namespace

DescriptionRequest::DescriptionRequest(int timeout) : root_(&context_) {
    // The DOM only: no objects made from what is read, text kept as UTF-8.
    soap_set_imode(&context_, SOAP_DOM_TREE | SOAP_C_UTFSTRING);
    context_.maxlevel = deepestElement;
    valdrin::setExchangeTimeouts(context_, timeout);
    context_.user = this;
    context_.fopen = open;
    context_.fsend = send;
    context_.frecv = receive;
    context_.fclose = close;
    context_.fclosesocket = closeSocket;
    defaultParse_ = context_.fparse;
    context_.fparse = parseHead;
    defaultParseHeader_ = context_.fparsehdr;
    context_.fparsehdr = parseHeader;
}

DescriptionRequest::~DescriptionRequest() {
    soap_destroy(&context_);
    soap_end(&context_);
    close(&context_);
    context_.fclose = nullptr;
}

DescriptionRequest::Outcome DescriptionRequest::fetch(const std::string& url) {
    received_ = 0;
    headRead_ = statusLine_ = false;
    refusal_ = nullptr;
    // Without a document to send, the toolkit's DOM call is a GET.
    const int error = soap_dom_call(&context_, url.c_str(), nullptr, nullptr, &root_);
    if (received_ > maxDescriptionBytes || (refusal_ && refusal_->error == SOAP_LENGTH))
        return Outcome::tooLong;
    if (refusal_)
        return Outcome::notHttp;
    // Bytes without an HTTP head the toolkit takes for a body: whatever it
    // made of them, they are no answer to a GET.
    if (received_ > 0 && (!headRead_ || !statusLine_) && error != SOAP_EOF)
        return Outcome::notHttp;
    if (error == SOAP_OK)
        return Outcome::read;
    if (error == SOAP_TCP_ERROR || error == SOAP_EOF)
        return Outcome::noAnswer;
    if (error == context_.status && error >= 100 && error < 600)
        return Outcome::httpStatus;
    return Outcome::notXml;
}

std::string DescriptionRequest::reason() {
    const char** code = soap_faultcode(&context_);
    if (!code)
        return "out of memory";
    if (!*code) {
        soap_set_fault(&context_);  // the toolkit names its own failure
        if (context_.errnum && *soap_faultstring(&context_) == context_.msgbuf)
            valdrin::platform::toolkitErrorTextToUtf8(context_.msgbuf, sizeof context_.msgbuf);
    }
    const char* string = *soap_faultstring(&context_);
    const char* const* detail = soap_faultdetail(&context_);
    std::string text = string ? shown(context_, string) : "error " + std::to_string(context_.error);
    if (detail && *detail && **detail)
        text += " (" + shown(context_, *detail) + ")";
    return text;
}

DescriptionRequest& DescriptionRequest::of(soap* context) { return *static_cast<DescriptionRequest*>(context->user); }

SOAP_SOCKET DescriptionRequest::open(soap* context, const char*, const char* host, int port) {
    return of(context).socket_.open(*context, host, port);
}

int DescriptionRequest::send(soap* context, const char* data, std::size_t size) {
    return of(context).socket_.send(*context, data, size);
}

// As the library's exchange does: the answer ends at the byte that makes
// it too long, as if the peer had closed the connection there.
std::size_t DescriptionRequest::receive(soap* context, char* buffer, std::size_t size) {
    DescriptionRequest& self = of(context);
    if (self.received_ > maxDescriptionBytes)
        return 0;
    const std::ptrdiff_t received = self.socket_.receive(*context, buffer, size);
    if (received <= 0)
        return 0;  // the end, a failure or a wait run out: the toolkit tells them by errnum
    self.received_ += static_cast<std::size_t>(received);
    return self.received_ > maxDescriptionBytes ? 0 : static_cast<std::size_t>(received);
}

int DescriptionRequest::close(soap* context) {
    of(context).socket_.close(*context);
    return SOAP_OK;
}

int DescriptionRequest::closeSocket(soap* context, SOAP_SOCKET) { return close(context); }

// The toolkit reads the head, its status line into msgbuf and each header
// through parseHeader.
int DescriptionRequest::parseHead(soap* context) {
    DescriptionRequest& self = of(context);
    self.headRead_ = true;
    self.framing_ = valdrin::BodyFraming(maxDescriptionBytes);
    const int error = self.defaultParse_(context);
    if (self.refusal_)
        return soap_set_receiver_error(context, self.refusal_->reason, self.refusal_->detail, self.refusal_->error);
    if (error == SOAP_EOF && context->status == 0)
        return error;  // the answer ended, or a wait ran out, inside its first line
    self.statusLine_ = valdrin::statusCode(context->msgbuf) >= 0;
    if (!self.statusLine_)
        return soap_set_receiver_error(context, "HTTP Error", "no HTTP status line", SOAP_HTTP_ERROR);
    return error;
}

// As the library's exchange takes them: the headers of an interim (100)
// answer are none of the answer's, a challenge the probe never answers is
// not read, and the body's framing must be HTTP/1.1's, within the limit.
int DescriptionRequest::parseHeader(soap* context, const char* name, const char* value) {
    DescriptionRequest& self = of(context);
    if (context->status == 100 || !soap_tag_cmp(name, "WWW-Authenticate") ||
        !soap_tag_cmp(name, "Proxy-Authenticate"))
        return SOAP_OK;
    if ((self.refusal_ = self.framing_.take(valdrin::fieldLine(name, value), context->msgbuf)))
        return self.refusal_->error;
    return self.defaultParseHeader_(context, name, value);
}

}  // namespace tool
