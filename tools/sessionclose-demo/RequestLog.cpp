#include "RequestLog.h"

#include "Platform.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace demo {
namespace {

// Counts bytes of the input, not of the result: 400 control characters come out as 1600 characters
// of escapes.
constexpr std::size_t longestShown = 400;

// The length of the well-formed UTF-8 sequence at text[at], or 0: no
// overlong forms, surrogates or code points beyond U+10FFFF.
std::size_t utf8SequenceLength(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // The narrower second byte rules out E0 80 80, an overlong NUL, and ED A0 80, the
        // surrogate U+D800.
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // F0 80 80 80 would be overlong again, and F4 90 80 80 would be U+110000, one past the
        // last code point.
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    // The size is compared first, so that a sequence cut off by the end of the text is refused
    // before its missing bytes are looked at.
    if (text.size() - at < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    return length;
}

void appendEscaped(std::string& shown, unsigned char c) {
    // Room for the four characters of an escape such as \x0a and the terminating NUL.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
    shown += escaped;
}

std::string timestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto milliseconds = duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::tm utc = platform::utcTime(seconds);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(milliseconds));
    return text;
}

// The workers log at once: each line is written whole.
std::mutex outputLock;

void writeLine(const std::string& peer, const std::string& text) {
    const std::string line = timestamp() + " " + peer + " " + text + "\n";
    const std::lock_guard<std::mutex> lock(outputLock);
    platform::writeOut(line);
}

// Names come from the network: valid UTF-8 is shown as itself; control
// characters (C0, DEL, C1), invalid bytes, '\' and '"' are escaped C-style,
// so that no request can spread over several lines, drive the terminal or end
// a quoted field early. At most 400 bytes, cut between characters.
std::string printable(const std::string& text) {
    std::string shown;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : utf8SequenceLength(text, i);
        // An invalid byte counts as one. After 399 ASCII bytes a two-byte character would end at
        // 401, so it is left out whole.
        if (i + (length ? length : 1) > longestShown)
            break;
        if (length == 0) {
            appendEscaped(shown, c);
            // Only the one bad byte is passed over; the next may start a valid sequence.
            ++i;
            continue;
        }
        if (c == '\\' || c == '"') {
            shown += '\\';
            shown += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            // C1 controls, U+0080 to U+009F, are C2 80 to C2 9F in UTF-8. The length was found to
            // be 2, so the second byte is there.
            appendEscaped(shown, c);
        } else if (c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            appendEscaped(shown, c);
            appendEscaped(shown, static_cast<unsigned char>(text[i + 1]));
        } else {
            shown.append(text, i, length);
        }
        i += length;
    }
    if (i < text.size())
        shown += "...";
    return shown;
}

}  // namespace

std::string peerOf(SOAP_SOCKET socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    char host[NI_MAXHOST], port[NI_MAXSERV];
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "-";
    if (address.ss_family == AF_INET6)
        return std::string("[") + host + "]:" + port;
    return std::string(host) + ":" + port;
}

// A Denied verdict must carry its `why`: it is appended as it stands, and its default is null.
void logAnswer(const std::string& peer, const std::string& user, const Verdict& verdict) {
    std::string line = "sessionclose user=\"" + printable(user) + "\" ";
    switch (verdict.kind) {
    case Verdict::Accepted: line += "returnCode " + std::to_string(verdict.returnCode); break;
    case Verdict::Denied:
        line += "returnCode " + std::to_string(verdict.returnCode) + " (denied: " + verdict.why + ")";
        break;
    case Verdict::Fault: line += "fault"; break;
    }
    writeLine(peer, line);
}

void logNotFound(const std::string& peer, const char* path) {
    writeLine(peer, "not found: " + printable(path) + " (404)");
}

void logDescription(const std::string& peer) { writeLine(peer, "description served (GET ?wsdl)"); }

void logRefusal(const std::string& peer, int error, const std::string& reason) {
    writeLine(peer, "refused (error " + std::to_string(error) + "): " + printable(reason));
}

}  // namespace demo
