#include "AnswerHead.h"

#include "stdsoap2.h"

#include <cstring>

namespace valdrin {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr HeadRefusal invalidLength{SOAP_HTTP_ERROR, "HTTP Error", "invalid Content-Length"};
constexpr HeadRefusal differingLengths{SOAP_HTTP_ERROR, "HTTP Error", "differing Content-Length values"};
constexpr HeadRefusal twoFramings{SOAP_HTTP_ERROR, "HTTP Error", "both Content-Length and Transfer-Encoding"};
constexpr HeadRefusal unknownCoding{SOAP_HTTP_ERROR, "HTTP Error", "a Transfer-Encoding other than chunked"};
constexpr HeadRefusal codingAfterChunked{SOAP_HTTP_ERROR, "HTTP Error", "a transfer coding after chunked"};
constexpr HeadRefusal codingInHttp10{SOAP_HTTP_ERROR, "HTTP Error", "a Transfer-Encoding in an HTTP/1.0 answer"};
constexpr HeadRefusal spaceInName{SOAP_HTTP_ERROR, "HTTP Error", "white space before a header's colon"};
constexpr HeadRefusal controlInHead{SOAP_HTTP_ERROR, "HTTP Error", "a control character in the HTTP head"};
constexpr HeadRefusal tooLong{SOAP_LENGTH, "Answer too long", nullptr};

// A Content-Length (1*DIGIT) into `length`, which stops growing past
// `limit`; false when `text` is none.
bool readLength(const char* text, std::size_t limit, std::size_t& length) {
    if (!isDigit(*text))
        return false;
    length = 0;
    for (; isDigit(*text); ++text)
        if (length <= limit)
            length = length * 10 + static_cast<std::size_t>(*text - '0');
    return *text == '\0';
}

}  // namespace

const HeadRefusal dimeAttachments{SOAP_DIME_ERROR, "Attachments are not accepted",
                                  "the answer carries a DIME attachment"};
const HeadRefusal mimeAttachments{SOAP_MIME_ERROR, "Attachments are not accepted",
                                  "the answer carries a MIME attachment"};

int statusCode(const char* line) {
    // HTTP-version SP 3DIGIT, then SP and a reason, or nothing.
    if (std::strncmp(line, "HTTP/1.", 7) != 0 || !isDigit(line[7]) || line[8] != ' ')
        return -1;
    const char* code = line + 9;
    if (!isDigit(code[0]) || !isDigit(code[1]) || !isDigit(code[2]) || (code[3] != ' ' && code[3] != '\0'))
        return -1;
    return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

bool readsAsSoap(int status) { return (status >= 200 && status <= 299) || status == 400 || status == 500; }

bool isInterimStatusLine(const char* line) {
    const int status = statusCode(line);
    return status >= 100 && status <= 199;
}

void HeadBytes::take(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (lineEnded_) {
            lineEnded_ = false;
            lineEmpty_ = true;
        }
        if (afterCr_ && byte != '\n')
            faulty_ = true;
        afterCr_ = byte == '\r';
        if (byte == '\n')
            lineEnded_ = true;
        else if (byte != '\r')
            lineEmpty_ = false;
        if ((byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F)
            faulty_ = true;
    }
}

const HeadRefusal* HeadBytes::refusal() const { return faulty_ ? &controlInHead : nullptr; }

// Names are matched as the toolkit matches them.
const HeadRefusal* BodyFraming::take(const FieldLine& line, const char* statusLine) {
    if (std::strpbrk(line.name, " \t"))
        return &spaceInName;
    if (!soap_tag_cmp(line.name, "Content-Length")) {
        std::size_t length;
        if (line.quoted || !readLength(line.value, limit_, length))
            return &invalidLength;
        if (announced_ && length != length_)
            return &differingLengths;
        if (chunked_)
            return &twoFramings;
        if (length > limit_)
            return &tooLong;
        announced_ = true;
        length_ = length;
    } else if (!soap_tag_cmp(line.name, "Transfer-Encoding")) {
        if (std::strncmp(statusLine, "HTTP/1.0", 8) == 0)
            return &codingInHttp10;
        if (chunked_)
            return &codingAfterChunked;
        if (line.quoted || soap_tag_cmp(line.value, "chunked"))
            return &unknownCoding;
        if (announced_)
            return &twoFramings;
        chunked_ = true;
    }
    return nullptr;
}

const HeadRefusal* attachmentsRefusal(soap& context, const FieldLine& line) {
    if (soap_tag_cmp(line.name, "Content-Type"))
        return nullptr;
    if (soap_http_header_attribute(&context, line.value, "application/dime"))
        return &dimeAttachments;
    if (soap_http_header_attribute(&context, line.value, "multipart/related") ||
        soap_http_header_attribute(&context, line.value, "multipart/form-data"))
        return &mimeAttachments;
    return nullptr;
}

}  // namespace valdrin
