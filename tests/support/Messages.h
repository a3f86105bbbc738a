#pragma once

// Building the answers a scripted peer sends, and taking requests apart.

#include <string>
#include <vector>

namespace valdrin::test {

// The service namespace of the build and the envelope namespaces.
extern const char* const serviceNamespace;
inline constexpr const char* soap11Namespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* soap12Namespace = "http://www.w3.org/2003/05/soap-envelope";

// "HTTP/1.1 <status>" with a text/xml body, its Content-Length and
// Connection: close; `extraHeaders` are whole lines ending in CRLF.
std::string httpResponse(const std::string& status, const std::string& body, const std::string& extraHeaders = "");

// An envelope binding SOAP-ENV to `envelopeNamespace` and ns1 to the service
// namespace, with `body` in its Body and, when given, `header` in a Header.
std::string envelope(const std::string& body, const std::string& header = "",
                     const char* envelopeNamespace = soap11Namespace);

// A 200 answer whose Body holds <ns1:sessioncloseResponse>`children`</...>.
std::string sessioncloseAnswer(const std::string& children);

// A 200 answer carrying <returnCode>`code`</returnCode>.
std::string returnCodeAnswer(int code);

// A SOAP 1.1 SOAP-ENV:Fault element; `detail`, when given, is the content
// of its detail element.
std::string soap11Fault(const std::string& code, const std::string& string, const std::string& detail = "");

// A SOAP 1.2 SOAP-ENV:Fault element; `subcode` and `detail` are left out
// when empty.
std::string soap12Fault(const std::string& code, const std::string& subcode, const std::string& reason,
                        const std::string& detail = "");

// The body of a request as the library writes it, its Body holding
// `children`. The runtime (2.8) ends the message with CRLF after the
// envelope's end tag.
std::string requestBody(const std::string& children);

struct HttpRequest {
    std::vector<std::string> headLines;  // without their CRLF; the request line first
    std::string body;
    bool complete = false;               // a head ending in an empty line was found
};
HttpRequest parseRequest(const std::string& bytes);

}  // namespace valdrin::test
