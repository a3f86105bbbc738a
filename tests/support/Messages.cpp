/*
 * Builds HTTP, SOAP, DIME and MIME text byte by byte and splits a received request into head and
 * body. The answer builders nest: returnCodeAnswer() fills sessioncloseAnswer(), which puts an
 * envelope() inside an httpResponse(). Arguments are joined in as they stand, without XML escaping
 * or checks, so a test can produce malformed messages as easily as correct ones. The functions
 * keep no state between calls.
 */
#include "Messages.h"

#include <cstdio>

namespace valdrin::test {

const char* const serviceNamespace = VALDRIN_SERVICE_NAMESPACE;

std::string httpResponse(const std::string& status, const std::string& body, const std::string& extraHeaders) {
    // The length counts the bytes of the body, not its characters. Extra headers go in unchanged,
    // so one lacking its CRLF would run into the Connection line.
    return "HTTP/1.1 " + status + "\r\n" +
           "Content-Type: text/xml; charset=utf-8\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\n" +
           extraHeaders +
           "Connection: close\r\n\r\n" + body;
}

std::string envelope(const std::string& body, const std::string& header, const char* envelopeNamespace) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + std::string(envelopeNamespace) +
                      "\" xmlns:ns1=\"" + serviceNamespace + "\">";
    if (!header.empty())
        xml += "<SOAP-ENV:Header>" + header + "</SOAP-ENV:Header>";
    return xml + "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string sessioncloseAnswer(const std::string& children) {
    return httpResponse("200 OK", envelope("<ns1:sessioncloseResponse>" + children + "</ns1:sessioncloseResponse>"));
}

std::string returnCodeAnswer(int code) {
    return sessioncloseAnswer("<returnCode>" + std::to_string(code) + "</returnCode>");
}

std::string dimeRecord(unsigned flags, unsigned typeFormat, const std::string& type, const std::string& data,
                       std::size_t announcedSize) {
    const auto padded = [](std::string field) {
        // Rounds the length up to a multiple of 4 and fills with zero bytes: 5 gives (5 + 3) / 4 *
        // 4 = 8, while 0 and 8 stay as they are.
        field.resize((field.size() + 3) / 4 * 4, '\0');
        return field;
    };
    const std::size_t size = announcedSize == std::string::npos ? data.size() : announcedSize;
    std::string record;
    // The flags share this byte with the version: message begin and end together, 0x06, give 0x0E.
    record += static_cast<char>(0x08 | flags);  // version 1
    record += static_cast<char>(typeFormat);
    // Each length takes two bytes, high byte first, so a type of 300 characters is written as 0x01
    // 0x2C. Options and id announce zero and therefore have no bytes after the header.
    for (const std::size_t length : {std::size_t{0}, std::size_t{0}, type.size()}) {  // options, id, type
        record += static_cast<char>(length >> 8 & 0xFF);
        record += static_cast<char>(length & 0xFF);
    }
    // Four bytes, the most significant first: a size of 70000 becomes 00 01 11 70.
    for (const int shift : {24, 16, 8, 0})
        record += static_cast<char>(size >> shift & 0xFF);
    // With an announced size given, the data stays unpadded, so the record ends exactly where the
    // caller's bytes end, for instance 3 bytes after a promise of 100.
    return record + padded(type) + (announcedSize == std::string::npos ? padded(data) : data);
}

std::string mimeHead(const std::string& boundary) {
    return "HTTP/1.1 200 OK\r\nContent-Type: multipart/related; boundary=\"" + boundary +
           "\"; type=\"text/xml\"; start=\"<root>\"\r\nConnection: close\r\n\r\n";
}

std::string mimePart(const std::string& boundary, const std::string& type, const std::string& id,
                     const std::string& content) {
    return "--" + boundary + "\r\nContent-Type: " + type + "\r\nContent-ID: <" + id + ">\r\n\r\n" + content + "\r\n";
}

std::string soap11Fault(const std::string& code, const std::string& string, const std::string& detail) {
    std::string xml = "<SOAP-ENV:Fault><faultcode>" + code + "</faultcode><faultstring>" + string + "</faultstring>";
    if (!detail.empty())
        xml += "<detail>" + detail + "</detail>";
    return xml + "</SOAP-ENV:Fault>";
}

std::string soap12Fault(const std::string& code, const std::string& subcode, const std::string& reason,
                        const std::string& detail) {
    std::string xml = "<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>" + code + "</SOAP-ENV:Value>";
    if (!subcode.empty())
        xml += "<SOAP-ENV:Subcode><SOAP-ENV:Value>" + subcode + "</SOAP-ENV:Value></SOAP-ENV:Subcode>";
    xml += "</SOAP-ENV:Code><SOAP-ENV:Reason><SOAP-ENV:Text xml:lang=\"en\">" + reason + "</SOAP-ENV:Text></SOAP-ENV:Reason>";
    if (!detail.empty())
        xml += "<SOAP-ENV:Detail>" + detail + "</SOAP-ENV:Detail>";
    return xml + "</SOAP-ENV:Fault>";
}

std::string requestBody(const std::string& children) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
           "<SOAP-ENV:Envelope"
           " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
           " xmlns:ns1=\"" + std::string(serviceNamespace) + "\">"
           "<SOAP-ENV:Body>" + children + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
}

HttpRequest parseRequest(const std::string& bytes) {
    HttpRequest request;
    std::size_t at = 0;
    for (;;) {
        const auto end = bytes.find("\r\n", at);
        // No further CRLF: the lines found so far are kept, an unfinished last line is dropped,
        // and `complete` stays false with an empty body.
        if (end == std::string::npos)
            return request;
        // A CRLF right at the start of a line is the empty line that ends the head.
        if (end == at)
            break;
        request.headLines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    request.complete = true;
    // Skips the CRLF of the empty line. The rest is taken whole, without comparing it to any
    // Content-Length.
    request.body = bytes.substr(at + 2);
    return request;
}

std::string utf16File(const std::wstring& text) {
    std::string bytes = "\xff\xfe";
    for (const wchar_t unit : text) {
        // Low byte first: 0x20AC is written as AC 20. Only the low 16 bits of a unit survive, so a
        // character beyond 0xFFFF has to come as a surrogate pair.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace valdrin::test
