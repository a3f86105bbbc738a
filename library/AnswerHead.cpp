/*
 * Judges an HTTP answer's head by its status line, its raw bytes and its framing headers.
 * HeadBytes::take scans the bytes as they arrive, in pieces of whatever size, keeping line state
 * between calls and remembering a fault rather than stopping at it. fieldLine turns a header's
 * name and value into a FieldLine, which BodyFraming::take checks against the framing headers
 * accepted before it. Both classes give a refusal as a pointer to a constant with static storage,
 * so nobody has to free it.
 */
#include "AnswerHead.h"

#include "stdsoap2.h"

#include <cstdint>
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
    // Without this test an empty value would pass as length 0.
    if (!isDigit(*text))
        return false;
    length = 0;
    // With a limit of 65536, "99999999999" stops growing at 99999, so further digits cannot
    // overflow it; they are still checked to be digits.
    for (; isDigit(*text); ++text)
        if (length <= limit)
            length = length * 10 + static_cast<std::size_t>(*text - '0');
    return *text == '\0';
}

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// A bit at the top of each byte of `word` that is a control character
// (below 0x20, or 0x7F); exact for each byte, no carry crossing between them.
std::uint64_t controlBytes(std::uint64_t word) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu, highs = 0x8080808080808080u;
    // Adding 0x60 to a byte's low seven bits sets its top bit from 0x20 up: 0x0A gives 0x6A and is
    // marked, 0x20 gives 0x80 and is not. The OR with the word keeps bytes from 0x80 up unmarked.
    const std::uint64_t below20 = ~(((word & low7) + 0x6060606060606060u) | word) & highs;
    const std::uint64_t del = word ^ low7;  // 0 where the byte is 0x7F
    return (below20 | (~(((del & low7) + low7) | del) & highs));
}

// The first control character of `bytes` from `at` on, eight bytes at a
// time; `size` when there is none.
std::size_t nextControl(const unsigned char* bytes, std::size_t at, std::size_t size) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte of a word is its lowest");
    for (std::uint64_t word; size - at >= sizeof word; at += sizeof word) {
        std::memcpy(&word, bytes + at, sizeof word);
        // The lowest marked bit belongs to the first control character: for the third byte it is
        // bit 23, and 23 / 8 = 2.
        if (const std::uint64_t controls = controlBytes(word))
            return at + static_cast<std::size_t>(__builtin_ctzll(controls)) / 8;
    }
    while (at < size && !isControl(bytes[at]))
        ++at;
    return at;
}

}  // namespace

const HeadRefusal dimeAttachments{SOAP_DIME_ERROR, "Attachments are not accepted",
                                  "the answer carries a DIME attachment"};
const HeadRefusal mimeAttachments{SOAP_MIME_ERROR, "Attachments are not accepted",
                                  "the answer carries a MIME attachment"};

// Each test runs only if those before it passed, so a short line stops at its terminating NUL and
// nothing beyond is read.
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

// For "A: b\r\n\r\nbody" this returns 8 and leaves "body" untaken. A bare LF ends a line as CR LF
// does.
std::size_t HeadBytes::take(const char* text, std::size_t size) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text);
    // The state in locals while the bytes are read: they may alias it.
    bool faulty = faulty_, afterCr = afterCr_, lineEnded = lineEnded_, lineEmpty = lineEmpty_;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t control = nextControl(bytes, at, size);
        // Reset only when another byte comes, so that between calls endWithEmptyLine() still sees
        // the line just ended.
        if (lineEnded) {  // a line begins
            lineEnded = false;
            lineEmpty = true;
        }
        if (control > at) {
            faulty = faulty || afterCr;
            afterCr = false;
            lineEmpty = false;
        }
        if (control == size) {
            at = size;
            break;
        }
        const unsigned char byte = bytes[control];
        faulty = faulty || (afterCr && byte != '\n');
        afterCr = false;
        at = control + 1;
        if (byte == '\r') {
            if (at < size && bytes[at] == '\n') {  // and its LF, as most lines end
                ++at;
                lineEnded = true;
            } else {
                // A CR that ends this piece is judged by the first byte of the next one, through
                // afterCr_.
                afterCr = true;
            }
        } else if (byte == '\n') {
            lineEnded = true;
        } else {
            faulty = faulty || byte != '\t';
            lineEmpty = false;
        }
        if (lineEnded && lineEmpty)
            break;  // the head is whole: what follows is another's, or the body
    }
    faulty_ = faulty;
    afterCr_ = afterCr;
    lineEnded_ = lineEnded;
    lineEmpty_ = lineEmpty;
    return at;
}

const HeadRefusal* HeadBytes::refusal() const { return faulty_ ? &controlInHead : nullptr; }

FieldLine fieldLine(const char* name, const char* value) {
    // A NUL stands where the colon was, and the walk back from the value stops there; name and
    // value must therefore lie in the same line buffer.
    const char* colon = value - 1;
    while (*colon)
        --colon;
    // Comparing with name first keeps an empty name from being read before its start.
    return {name, value, value[-1] == '"', colon > name && (colon[-1] == ' ' || colon[-1] == '\t')};
}

const HeadRefusal* BodyFraming::take(const FieldLine& line, const char* statusLine) {
    if (line.spacedName)
        return &spaceInName;
    if (isHeader(line.name, "Content-Length")) {
        std::size_t length;
        if (line.quoted || !readLength(line.value, limit_, length))
            return &invalidLength;
        // The same length repeated may stand. announced_ tells whether one came, since 0 is itself
        // a valid length.
        if (announced_ && length != length_)
            return &differingLengths;
        if (chunked_)
            return &twoFramings;
        if (length > limit_)
            return &tooLong;
        announced_ = true;
        length_ = length;
    } else if (isHeader(line.name, "Transfer-Encoding")) {
        if (std::strncmp(statusLine, "HTTP/1.0", 8) == 0)
            return &codingInHttp10;
        if (chunked_)
            return &codingAfterChunked;
        // The whole value must match, so "gzip, chunked" is refused too.
        if (line.quoted || soap_tag_cmp(line.value, "chunked"))
            return &unknownCoding;
        if (announced_)
            return &twoFramings;
        chunked_ = true;
    }
    return nullptr;
}

}  // namespace valdrin
