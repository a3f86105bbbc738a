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

// One DIME record: its flags (message begin 0x04, end 0x02), a type of
// `typeFormat` (0x10 a media type, 0x20 an absolute URI), and `data`,
// whose size the record announces as `announcedSize` (by default its own).
std::string dimeRecord(unsigned flags, unsigned typeFormat, const std::string& type, const std::string& data,
                       std::size_t announcedSize = std::string::npos);

// The head of a 200 answer whose body is a multipart/related message with
// `boundary` and root part `<root>`, without Content-Length.
std::string mimeHead(const std::string& boundary);
// One part of that message: its boundary line, its head and `content`.
std::string mimePart(const std::string& boundary, const std::string& type, const std::string& id,
                     const std::string& content);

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

// A settings file in UTF-16 (little-endian, with its byte-order mark), as
// Windows editors write one: each unit of `text` in two bytes.
std::string utf16File(const std::wstring& text);

}  // namespace valdrin::test
