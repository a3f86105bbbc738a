#include "RequestLog.h"

#include <cstdio>

namespace demo {
namespace {

// Names come from the network: no control bytes reach the log, and no
// request can spread over several lines.
std::string printable(const std::string& text) {
    constexpr std::size_t longest = 400;
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < longest; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    if (text.size() > longest)
        shown += "...";
    return shown;
}

void writeLine(const std::string& line) {
    flockfile(stdout);
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

}  // namespace

void logAnswer(const std::string& user, const Verdict& verdict) {
    std::string line = "sessionclose user=\"" + printable(user) + "\" ";
    switch (verdict.kind) {
    case Verdict::Accepted: line += "returnCode " + std::to_string(verdict.returnCode); break;
    case Verdict::Denied:
        line += "returnCode " + std::to_string(verdict.returnCode) + " (denied: " + verdict.why + ")";
        break;
    case Verdict::Fault: line += "fault"; break;
    }
    writeLine(line + "\n");
}

void logNotFound(const char* path) {
    writeLine("not found: " + printable(path) + " (404)\n");
}

void logRefusal(int error, const std::string& reason) {
    writeLine("refused (error " + std::to_string(error) + "): " + printable(reason) + "\n");
}

}  // namespace demo
