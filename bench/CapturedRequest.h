#pragma once

// A request as the library sent it, read back from the file the capture
// peer wrote: the exact bytes, and the same split into head and body.

#include <string>
#include <vector>

namespace bench {

struct CapturedRequest {
    std::string bytes;                  // head and body as they came
    std::string requestLine;            // "POST /path HTTP/1.1"
    std::vector<std::string> headLines; // the header lines after it, in order, without CRLF
    std::string body;
};

// False, with `error` set, when the file cannot be read or holds no HTTP head.
bool readCapturedRequest(const std::string& path, CapturedRequest& request, std::string& error);

// The arguments of the programs that replay a captured request:
// "--request FILE [--expect TEXT]" (the answer's expected text, by default
// the demo's returnCode 7). Reads the request; on a wrong argument or an
// unreadable file prints why, as `program`, and returns false.
bool readRequestArguments(const char* program, const std::vector<std::string>& arguments,
                          CapturedRequest& request, std::string& expected);

// The value of header `name` (compared without regard to case), "" if absent.
std::string headerValue(const CapturedRequest& request, const std::string& name);

// Whether an HTTP answer has status 200 and carries `expected` in its body.
bool isExpectedAnswer(const std::string& answer, const std::string& expected);

}  // namespace bench
