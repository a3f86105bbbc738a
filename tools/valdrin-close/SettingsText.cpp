#include "SettingsText.h"

#include <cctype>
#include <cstdio>

namespace tool {
namespace {

std::string trimmed(const std::string& text) {
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && space(text[begin]))
        ++begin;
    while (end > begin && space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool isDigitOf(char c, int base) {
    const int lower = std::tolower(static_cast<unsigned char>(c));
    const int digit = std::isdigit(lower) ? lower - '0' : (lower >= 'a' && lower <= 'f') ? lower - 'a' + 10 : 99;
    return digit < base;
}

// The forms the library reads whole: an optional sign, then decimal digits,
// or 0x, 0o or 0b and digits of that base.
bool isWholeNumber(const std::string& text) {
    std::size_t at = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    int base = 10;
    if (text.size() > at + 2 && text[at] == '0') {
        const char prefix = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at + 1])));
        base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 10;
        if (base != 10)
            at += 2;
    }
    if (at == text.size())
        return false;
    for (; at < text.size(); ++at)
        if (!isDigitOf(text[at], base))
            return false;
    return true;
}

bool startsWithNumber(const std::string& text) {
    const std::size_t at = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
}

std::string limitText(int value) {
    if (value > 0)
        return "connecting, each wait, and the sending and the receiving as a whole take at most " +
               std::to_string(value) + (value == 1 ? " second" : " seconds") + " each";
    if (value < 0) {
        const long long micro = -static_cast<long long>(value);
        const long long seconds = (micro + 999999) / 1000000;
        return "connecting and each wait take at most " + std::to_string(micro) +
               " microseconds, the sending and the receiving as a whole at most " + std::to_string(seconds) +
               (seconds == 1 ? " second" : " seconds") + " each";
    }
    return "no limit";
}

const char noLimitWarning[] =
    "no limit: a service that takes the connection but never answers holds the call, and the host's "
    "thread, until the connection drops; set a TIMEOUT in seconds, e.g. TIMEOUT=10";

}  // namespace

TimeoutMeaning timeoutMeaning(bool found, const std::string& written, int value) {
    if (!found)
        return {"not set: 0, " + limitText(0), noLimitWarning};
    const std::string text = trimmed(written);
    const std::string shown = "\"" + printable(written) + "\"";
    if (!startsWithNumber(text))
        return {shown + " is not a number: read as 0, " + limitText(0),
                "TIMEOUT " + shown + " is not a number, so there is " + noLimitWarning};
    if (!isWholeNumber(text))
        return {shown + " is read as " + std::to_string(value) + ": " + limitText(value),
                "TIMEOUT " + shown + " is not wholly a number: only its leading number counts (" +
                    std::to_string(value) + ")" + (value == 0 ? std::string("; ") + noLimitWarning : std::string())};
    TimeoutMeaning meaning{std::to_string(value) + ": " + limitText(value), {}};
    if (value == 0)
        meaning.warning = noLimitWarning;
    return meaning;
}

std::string printable(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            shown += "\\\\";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

std::size_t characterCount(const std::string& text) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++characters) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || at + length > text.size())
            return text.size();
        for (std::size_t follow = 1; follow < length; ++follow)
            if ((static_cast<unsigned char>(text[at + follow]) >> 6) != 0x2)
                return text.size();
        at += length;
    }
    return characters;
}

}  // namespace tool
