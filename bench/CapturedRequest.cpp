/*
 * Turns a recorded HTTP request file into its parts and judges the answers that replays of it
 * receive. readRequestArguments picks the file name out of the command line and hands it to
 * readCapturedRequest, which keeps the raw bytes and cuts them into request line, header lines and
 * body. headerValue then searches those header lines, so it needs a request that has been read.
 * isExpectedAnswer stands apart and works on the answer text alone.
 */
#include "CapturedRequest.h"

#include <cstdio>

#include <cctype>
#include <fstream>
#include <iterator>

namespace bench {

namespace {

// Compares character by character after a length check. The casts matter because tolower is
// undefined for negative char values.
bool sameLetters(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool readCapturedRequest(const std::string& path, CapturedRequest& request, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    request.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // The first blank line ends the head, so a body that itself holds CRLF CRLF stays whole.
    const std::size_t headEnd = request.bytes.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        error = path + " holds no HTTP head";
        return false;
    }
    request.body = request.bytes.substr(headEnd + 4);
    request.headLines.clear();
    std::size_t start = 0;
    while (start < headEnd) {
        // This search always succeeds, since a CRLF also stands at headEnd. For "POST / HTTP/1.1",
        // CRLF, "Host: a" and the blank line, headEnd is 24: the lines run from 0 to 15 and from
        // 17 to 24, then start becomes 26 and the loop ends.
        const std::size_t end = request.bytes.find("\r\n", start);
        const std::string line = request.bytes.substr(start, end - start);
        if (start == 0)
            request.requestLine = line;
        else
            request.headLines.push_back(line);
        start = end + 2;
    }
    return true;
}

std::string headerValue(const CapturedRequest& request, const std::string& name) {
    for (const std::string& line : request.headLines) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || !sameLetters(line.substr(0, colon), name))
            continue;
        // Skips spaces only, and the first matching line wins. A header with nothing after the
        // colon gives "", the same as an absent one.
        const std::size_t value = line.find_first_not_of(' ', colon + 1);
        return value == std::string::npos ? "" : line.substr(value);
    }
    return "";
}

bool isExpectedAnswer(const std::string& answer, const std::string& expected) {
    // The prefix is 13 characters long, its closing space included. A shorter answer compares
    // unequal, so an empty one is simply refused.
    return answer.compare(0, 13, "HTTP/1.1 200 ") == 0 && answer.find(expected) != std::string::npos;
}

bool readRequestArguments(const char* program, const std::vector<std::string>& arguments,
                          CapturedRequest& request, std::string& expected) {
    std::string file;
    expected = "<returnCode>7</returnCode>";
    // Walks name and value pairs. The bound i + 1 keeps a lone last word from being read past the
    // end, and the odd count is refused after the loop.
    for (std::size_t i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--request")
            file = arguments[i + 1];
        else if (arguments[i] == "--expect")
            expected = arguments[i + 1];
    }
    if (file.empty() || arguments.size() % 2 != 0) {
        std::fprintf(stderr, "usage: %s --request FILE [--expect TEXT] [--calls N] [--warmup N]\n", program);
        return false;
    }
    std::string error;
    if (!readCapturedRequest(file, request, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return false;
    }
    return true;
}

}  // namespace bench
