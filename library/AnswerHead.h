#pragma once

// What the library holds the answer's HTTP head to, beside what the toolkit
// reads of it: a status line it reads an answer under, lines as HTTP/1.1
// writes them, and a body framed as HTTP/1.1 frames one (one length, or
// chunks, never both), as the head came and not as the toolkit cleaned it.

#include "stdsoap2.h"

#include <cstddef>

namespace valdrin {

// The status code of an HTTP/1.x status line ("HTTP/1.1 200 OK"), or -1 when
// `line` is no such line: a request line, another version, a code of other
// than three digits.
int statusCode(const char* line);

// Whether an answer of `status` is read as SOAP: 2xx, and 400 and 500, which
// carry the service's faults.
bool readsAsSoap(int status);

// Whether `line` is the status line of an interim (1xx) answer.
bool isInterimStatusLine(const char* line);

// Why a head is refused, in the toolkit's terms.
struct HeadRefusal {
    int error;
    const char* reason;  // the fault string
    const char* detail;  // null for none
};

// The refusals of an answer that carries attachments (DIME or MIME), which
// the library never reads.
extern const HeadRefusal dimeAttachments;
extern const HeadRefusal mimeAttachments;

// The bytes of an answer's head, taken as they come: no control character
// but HTAB in a line, and a CR only before its LF. It follows where lines
// end, so that its owner can hand the toolkit one head at a time and tell
// when the toolkit goes on to the status line of another.
class HeadBytes {
  public:
    // Takes `text` up to the end of the head it is of: returns how many bytes,
    // through the LF of the empty line that ends it, or all `size`.
    std::size_t take(const char* text, std::size_t size);
    // Null while every byte may stand.
    const HeadRefusal* refusal() const;
    // Whether the bytes taken so far end with an empty line.
    bool endWithEmptyLine() const { return lineEmpty_ && lineEnded_; }

  private:
    bool faulty_ = false;
    bool afterCr_ = false;
    bool lineEnded_ = false;
    bool lineEmpty_ = true;  // of the line being taken, or the last one ended
};

// One header of the head as the toolkit's HTTP reader hands it to its
// header callback: the name as it came (all of the line before its first
// colon) and the value without the white space around it, and without the
// quotes around it when `quoted`; `spacedName` when white space ended the
// name, before its colon.
struct FieldLine {
    const char* name;
    const char* value;
    bool quoted;
    bool spacedName;
};

// The line of the header `name` with `value` that the toolkit's header
// callback was given. Its reader hands a header over in the line it read it
// into: the colon it found first, now the name's end, and after it the
// white space and the quote it skipped before the value. So the line as it
// came is seen there: a quote just before the value is one it took off, and
// the byte before the colon ends the name.
FieldLine fieldLine(const char* name, const char* value);

// Whether the header `name` is `field`, matched as the toolkit matches
// header names (soap_tag_cmp: letter case aside, a "-" in `field` stands for
// any character). `field` begins with a letter, which is looked at first:
// most names differ there.
inline bool isHeader(const char* name, const char* field) {
    return (*name | 0x20) == (*field | 0x20) && !soap_tag_cmp(name, field);
}

// The framing headers of one answer's head, taken one by one as they come.
class BodyFraming {
  public:
    // `limit`: the longest body the library would read.
    explicit BodyFraming(std::size_t limit) : limit_(limit) {}

    // Takes `line` of an answer whose status line is `statusLine`: null when
    // it may stand, else why the answer is refused.
    const HeadRefusal* take(const FieldLine& line, const char* statusLine);

    bool announcesLength() const { return announced_; }
    std::size_t length() const { return length_; }

  private:
    std::size_t limit_;
    std::size_t length_ = 0;
    bool announced_ = false;
    bool chunked_ = false;
};

// The refusal of an answer whose head makes the toolkit read it as
// attachments, by the input mode `imode` its header reader set (DIME or
// MIME): null otherwise.
inline const HeadRefusal* attachmentsRefusal(soap_mode imode) {
    return imode & SOAP_ENC_DIME ? &dimeAttachments : imode & SOAP_ENC_MIME ? &mimeAttachments : nullptr;
}

}  // namespace valdrin
