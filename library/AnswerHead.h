#pragma once

// What the library holds the answer's HTTP head to, beside what the toolkit
// reads of it: a status line it reads an answer under, and a body framed as
// HTTP/1.1 frames one (one length, or chunks, never both).

#include <cstddef>

namespace valdrin {

// The status code of an HTTP/1.x status line ("HTTP/1.1 200 OK"), or -1 when
// `line` is no such line: a request line, another version, a code of other
// than three digits.
int statusCode(const char* line);

// Whether an answer of `status` is read as SOAP: 2xx, and 400 and 500, which
// carry the service's faults.
bool readsAsSoap(int status);

// Why a head is refused, in the toolkit's terms.
struct HeadRefusal {
    int error;
    const char* reason;  // the fault string
    const char* detail;  // null for none
};

// The framing headers of one answer's head, taken one by one as they come.
class BodyFraming {
  public:
    // `limit`: the longest body the library would read.
    explicit BodyFraming(std::size_t limit) : limit_(limit) {}

    // Takes the header `name` with `value` (as the toolkit trimmed it):
    // null when it may stand, else why the answer is refused.
    const HeadRefusal* take(const char* name, const char* value);

    bool announcesLength() const { return announced_; }
    std::size_t length() const { return length_; }

  private:
    std::size_t limit_;
    std::size_t length_ = 0;
    bool announced_ = false;
    bool chunked_ = false;
};

}  // namespace valdrin
