/*
 * Judges an HTTP answer's head in two parts: the status line, by statusCode and readsAsSoap, and
 * the framing headers, by BodyFraming. The exchange passes each header to take as it arrives; what
 * one call accepts is remembered and constrains the next, so a conflict is caught in whichever
 * order the headers come. Refusals are constants, so the returned pointers stay valid.
 */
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
constexpr HeadRefusal tooLong{SOAP_LENGTH, "Answer too long", nullptr};

// A Content-Length (1*DIGIT) into `length`, which stops growing past
// `limit`; false when `text` is none.
bool readLength(const char* text, std::size_t limit, std::size_t& length) {
    if (!isDigit(*text))
        return false;
    length = 0;
    // Digits past the limit are still checked but no longer added, which bounds the value at ten
    // times the limit plus 9. With a limit of 100, "12345" stops at 123, still enough to be
    // refused as too long.
    for (; isDigit(*text); ++text)
        if (length <= limit)
            length = length * 10 + static_cast<std::size_t>(*text - '0');
    return *text == '\0';
}

}  // namespace

int statusCode(const char* line) {
    // HTTP-version SP 3DIGIT, then SP and a reason, or nothing.
    if (std::strncmp(line, "HTTP/1.", 7) != 0 || !isDigit(line[7]) || line[8] != ' ')
        return -1;
    const char* code = line + 9;
    // The tests run left to right and stop at the first mismatch, so a line that ends early is not
    // read past its NUL.
    if (!isDigit(code[0]) || !isDigit(code[1]) || !isDigit(code[2]) || (code[3] != ' ' && code[3] != '\0'))
        return -1;
    return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

bool readsAsSoap(int status) { return (status >= 200 && status <= 299) || status == 400 || status == 500; }

// Names are matched as the toolkit matches them.
const HeadRefusal* BodyFraming::take(const char* name, const char* value) {
    if (!soap_tag_cmp(name, "Content-Length")) {
        std::size_t length;
        if (!readLength(value, limit_, length))
            return &invalidLength;
        // A repeated header with the same value may stand; "5" followed by "7" may not.
        if (announced_ && length != length_)
            return &differingLengths;
        if (chunked_)
            return &twoFramings;
        // Checked before anything is stored, so length_ never exceeds the limit.
        if (length > limit_)
            return &tooLong;
        announced_ = true;
        length_ = length;
    } else if (!soap_tag_cmp(name, "Transfer-Encoding")) {
        if (soap_tag_cmp(value, "chunked"))
            return &unknownCoding;
        if (announced_)
            return &twoFramings;
        chunked_ = true;
    }
    return nullptr;
}

}  // namespace valdrin
