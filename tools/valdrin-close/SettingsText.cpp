/*
 * Puts a TIMEOUT setting into words, with warnings where its effect may surprise, and offers small
 * tests and escapes for settings text. timeoutMeaning takes the text as written, how it was read
 * and the value that results, and leaves the wording of the limit itself to limitText. The text
 * functions work on bytes and keep no state; the two that need whole characters step through them
 * with decodeUtf8.
 */
#include "SettingsText.h"

#include "Timeout.h"
#include "platform/ProfileRules.h"
#include "Utf8.h"

#include <algorithm>
#include <cstdio>

namespace tool {
namespace {

std::string plural(long long count, const char* unit) {
    return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

// The sign picks the unit: 10 is ten seconds, a negative value counts microseconds, 0 is no limit.
// For a negative value the transfer as a whole has a bound of its own, in seconds, so two
// durations are named.
std::string limitText(int value) {
    if (value > 0)
        return "connecting, each wait, and the sending and the receiving as a whole take at most " +
               plural(value, "second") + " each";
    if (value < 0) {
        const long long micro = valdrin::timeoutDuration(value).count();
        const int seconds = valdrin::transferSeconds(value);
        return "connecting and each wait take at most " + plural(micro, "microsecond") +
               ", the sending and the receiving as a whole at most " + plural(seconds, "second") + " each";
    }
    return "no limit";
}

// Starts with "no limit" in lower case because it also serves as the end of a sentence, after "so
// there is ".
const char noLimitWarning[] =
    "no limit: a service that takes the connection but never answers holds the call, and the host's "
    "thread, until the connection drops; set a TIMEOUT in seconds, e.g. TIMEOUT=10";

}  // namespace

TimeoutMeaning timeoutMeaning(const std::string& written, const std::optional<valdrin::platform::ProfileInteger>& reading,
                              int value) {
    // No reading means that TIMEOUT is not in the settings. This and the next two cases return at
    // once with 0, without consulting value.
    if (!reading)
        return {"not set: 0, " + limitText(0), {noLimitWarning}};
    const std::string shown = "\"" + printable(written) + "\"";
    if (reading->empty)
        return {"empty: 0, " + limitText(0), {noLimitWarning}};
    if (!reading->number)
        return {shown + " is not a number: read as 0, " + limitText(0),
                {"TIMEOUT " + shown + " is not a number, so there is " + noLimitWarning}};
    TimeoutMeaning meaning;
    // A value read just as written is shown alone, "10: ..."; otherwise the written text comes
    // first, so that "10s" gives "10s" is read as 10.
    const bool asWritten = reading->whole && reading->inRange && !reading->cut;
    meaning.text = (asWritten ? std::string() : shown + " is read as ") + std::to_string(value) + ": " + limitText(value);
    // A cut value gets only the warning about its length, even if what is left is not wholly a
    // number. Range, sign and zero are tested separately, so one value can collect several
    // warnings: 4294967296 wraps round to 0 and is told both that and that there is no limit.
    if (reading->cut)
        meaning.warnings.push_back("TIMEOUT " + shown + " is longer than the " +
                                   std::to_string(valdrin::platform::integerCapacity - 1) +
                                   " characters a call reads of it: only they count (" + std::to_string(value) + ")");
    else if (!reading->whole)
        meaning.warnings.push_back("TIMEOUT " + shown + " is not wholly a number: only its leading number counts (" +
                                   std::to_string(value) + ")");
    if (!reading->inRange)
        meaning.warnings.push_back("TIMEOUT " + shown + " is beyond the 32-bit range (-2147483648 to 2147483647), " +
                                   "so it is read wrapped round, as " + std::to_string(value));
    if (value < 0)
        meaning.warnings.push_back(
            "TIMEOUT " + std::to_string(value) + " is negative, so it counts microseconds: each wait may last " +
            plural(valdrin::timeoutDuration(value).count(), "microsecond") +
            ", and a service slower than that fails the call; for seconds write a positive number (TIMEOUT=10), "
            "for no limit 0");
    if (value == 0)
        meaning.warnings.push_back(noLimitWarning);
    return meaning;
}

std::string printable(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Backslashes are doubled so that the result stays unambiguous: a line feed shows as \x0a,
        // while those four characters written out show as \\x0a.
        if (c == '\\') {
            shown += "\\\\";
        } else if (byte < 0x20 || byte == 0x7f) {
            // Room for the backslash, the x, two hex digits and the terminating NUL.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            // Bytes from 0x80 up pass unchanged, which keeps UTF-8 characters whole.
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
        // A size of 0 marks bytes that do not decode. The count then falls back to bytes for the
        // whole text, not just the rest: "a" followed by the byte FF counts as 2.
        if (size == 0)
            return text.size();
        at += size;
    }
    return characters;
}

// Unlike characterCount, this does not ask for surrogates to be allowed. Empty text passes.
bool isUtf8(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t size = valdrin::decodeUtf8(std::string_view(bytes).substr(at)).size;
        if (size == 0)
            return false;
        at += size;
    }
    return true;
}

bool hasNonAscii(const std::string& text) {
    // Without the cast, a signed char would hold such bytes as negative numbers and the test would
    // never be true.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
}

}  // namespace tool
