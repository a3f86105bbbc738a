// valdrin-bench-curl: what a program would write instead of the library,
// with libcurl's easy interface: one handle per call, so one fresh
// connection per call, posting the captured envelope with the captured
// header lines (curl writes the request line, Host and Content-Length).
//
//   valdrin-bench-curl --request FILE [--expect TEXT]
//                      [--calls N] [--warmup N] [--untimed] [--latencies FILE]

#include "CapturedRequest.h"
#include "Measurement.h"

#include <curl/curl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool isLine(const std::string& line, const char* name) {
    return line.compare(0, std::char_traits<char>::length(name), name) == 0;
}

// The head lines curl is told to send: the captured ones but those it writes
// itself, and an empty Accept, which removes the one it would add.
std::vector<std::string> extraHeaders(const bench::CapturedRequest& request) {
    std::vector<std::string> headers;
    for (const std::string& line : request.headLines)
        if (!isLine(line, "Host:") && !isLine(line, "Content-Length:"))
            headers.push_back(line);
    headers.emplace_back("Accept:");
    return headers;
}

size_t collect(char* data, size_t size, size_t count, void* answer) {
    static_cast<std::string*>(answer)->append(data, size * count);
    return size * count;
}

struct Target {
    std::string url;
    std::vector<std::string> headers;
    const std::string* body;
    std::string expected;
};

bool post(const Target& target, std::string& error) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        error = "curl_easy_init failed";
        return false;
    }
    curl_slist* headers = nullptr;
    for (const std::string& header : target.headers)
        headers = curl_slist_append(headers, header.c_str());
    std::string answer;
    curl_easy_setopt(curl, CURLOPT_URL, target.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, target.body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(target.body->size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);

    if (code != CURLE_OK) {
        error = curl_easy_strerror(code);
        return false;
    }
    if (status != 200 || answer.find(target.expected) == std::string::npos) {
        error = "status " + std::to_string(status) + ", answer " + answer.substr(0, 200);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bench::RunOptions options;
    std::vector<std::string> rest;
    if (!bench::parseRunOptions("valdrin-bench-curl", argc, argv, options, rest))
        return 2;
    Target target;
    bench::CapturedRequest request;
    if (!bench::readRequestArguments("valdrin-bench-curl", rest, request, target.expected))
        return 2;
    // "POST /path HTTP/1.1": the path is the second word.
    const std::size_t pathStart = request.requestLine.find(' ') + 1;
    const std::string path = request.requestLine.substr(pathStart, request.requestLine.rfind(' ') - pathStart);
    target.url = "http://" + bench::headerValue(request, "Host") + path;
    target.headers = extraHeaders(request);
    target.body = &request.body;

    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fprintf(stderr, "valdrin-bench-curl: curl_global_init failed\n");
        return 2;
    }
    const int status = bench::runAndReport("curl", options, [&](std::string& callError) { return post(target, callError); });
    curl_global_cleanup();
    return status;
}
