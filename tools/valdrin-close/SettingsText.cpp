/*
 * Puts the TIMEOUT setting into words: what it does to a call and, where it asks for attention, a
 * warning. The written text is trimmed and parsed again here only to choose the wording, while the
 * figures come from the value passed in, so both must stem from the same setting. Text quoted from
 * the file is escaped first. Nothing is kept between calls.
 */
#include "SettingsText.h"

#include "Timeout.h"
#include "platform/ProfileRules.h"
#include "Utf8.h"

#include <cstdio>

namespace tool {
namespace {

// Text of blanks only gives an empty string: the first loop moves begin up to end, and the second
// then has nothing to do.
std::string trimmed(const std::string& text) {
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && space(text[begin]))
        ++begin;
    while (end > begin && space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string limitText(int value) {
    if (value > 0)
        return "connecting, each wait, and the sending and the receiving as a whole take at most " +
               std::to_string(value) + (value == 1 ? " second" : " seconds") + " each";
    // A negative value gives two different limits, so both are taken from the library's own
    // conversions instead of being worked out again here.
    if (value < 0) {
        const long long micro = valdrin::timeoutDuration(value).count();
        const int seconds = valdrin::transferSeconds(value);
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

// The cases go from least to most readable, and each relies on the earlier ones having returned.
// With "10s" and value 10 the text reads "is read as 10" and the warning says only the leading
// number counts; had the value been 0, the no-limit warning would be added to it.
TimeoutMeaning timeoutMeaning(bool found, const std::string& written, int value) {
    if (!found)
        return {"not set: 0, " + limitText(0), noLimitWarning};
    const std::string text = trimmed(written);
    const valdrin::platform::ProfileInteger read = valdrin::platform::readProfileInteger(std::string_view(text));
    // Quotes the untrimmed text, so that blanks around the value stay visible.
    const std::string shown = "\"" + printable(written) + "\"";
    if (!read.number)
        return {shown + " is not a number: read as 0, " + limitText(0),
                "TIMEOUT " + shown + " is not a number, so there is " + noLimitWarning};
    if (!read.whole)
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
        // Where char is signed, bytes from 0x80 up would compare as below 0x20 and be escaped; as
        // unsigned they pass through and UTF-8 letters stay whole.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            // Doubled so that a backslash in the text can't be mistaken for the start of an
            // escape.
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
    // The library's texts hold a Windows file's unpaired surrogates as
    // such (generalised UTF-8): each counts as one.
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++characters) {
        const std::size_t size =
            valdrin::decodeUtf8(std::string_view(text).substr(at), valdrin::Surrogates::allowed).size;
        // One undecodable byte makes the whole text count as bytes, dropping the count so far:
        // "j", 0xF6, "r", "g" gives 4.
        if (size == 0)
            return text.size();
        at += size;
    }
    return characters;
}

}  // namespace tool
