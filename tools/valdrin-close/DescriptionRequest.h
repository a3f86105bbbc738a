#pragma once

// The service's description, asked for as a host's call would reach the
// service: the toolkit's HTTP GET and its DOM reader, over the library's own
// connection, with the limits of a call (connecting, each wait, and the
// sending and the receiving as a whole, bounded by a TIMEOUT) and an answer
// cut at maxDescriptionBytes. Nothing but the GET is sent: no credentials,
// no SOAP message.

#include "AnswerHead.h"
#include "Exchange.h"
#include "SocketConnection.h"

#include "stdsoap2.h"

#include <cstddef>
#include <string>

namespace tool {

// A description of this one-operation service is a few kilobytes; more
// than an answer to a call may have, counted as it comes off the connection
// (HTTP head included), is no description the probe reads.
inline constexpr std::size_t maxDescriptionBytes = valdrin::maxAnswerBytes;

class DescriptionRequest {
  public:
    // The waits are bounded by `timeout`, a TIMEOUT value.
    explicit DescriptionRequest(int timeout);
    ~DescriptionRequest();
    DescriptionRequest(const DescriptionRequest&) = delete;
    DescriptionRequest& operator=(const DescriptionRequest&) = delete;

    enum class Outcome {
        read,        // an XML document: root()
        noAnswer,    // no connection, or no whole answer within the limits
        notHttp,     // no HTTP/1.x status line, or a head that frames no body as HTTP/1.1 does: why()
        httpStatus,  // answered with another status than 200, or 200 with no body: status()
        tooLong,     // the answer is longer than maxDescriptionBytes
        notXml,      // the body is not an XML document
    };

    // GETs `url` and reads the answer's body into the DOM.
    Outcome fetch(const std::string& url);
    // The document's root element, after Outcome::read.
    const soap_dom_element& root() const { return root_; }
    // The HTTP status of the answer, 0 when none was read.
    int status() const { return context_.status; }
    // After Outcome::notHttp, what is wrong with the head.
    const char* why() const { return refusal_ ? refusal_->detail : "no HTTP/1.x status line"; }
    // After a failed fetch, the toolkit's fault string and detail on one line,
    // made safe to print.
    std::string reason();

  private:
    static DescriptionRequest& of(soap* context);
    static SOAP_SOCKET open(soap* context, const char* endpoint, const char* host, int port);
    static int send(soap* context, const char* data, std::size_t size);
    static std::size_t receive(soap* context, char* buffer, std::size_t size);
    static int close(soap* context);
    static int closeSocket(soap* context, SOAP_SOCKET socket);
    static int parseHead(soap* context);
    static int parseHeader(soap* context, const char* name, const char* value);

    // Outlives the context, whose teardown may close it.
    valdrin::SocketConnection socket_;
    soap context_;
    soap_dom_element root_;
    std::size_t received_ = 0;
    bool headRead_ = false;   // the toolkit read an HTTP head, whose status line parseHead judged
    bool statusLine_ = false;  // and it was one
    // The toolkit's readers of the head and of each header, which parseHead
    // and parseHeader wrap.
    int (*defaultParse_)(soap*) = nullptr;
    int (*defaultParseHeader_)(soap*, const char*, const char*) = nullptr;
    valdrin::BodyFraming framing_{maxDescriptionBytes};
    const valdrin::HeadRefusal* refusal_ = nullptr;  // why the head was refused, if it was
};

}  // namespace tool
