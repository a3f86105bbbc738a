#include "ProfileFormat.h"

#include <cstring>

namespace valdrin::platform {
namespace {

// White space as the profile functions see it, the old end-of-file mark included.
bool isProfileSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isProfileSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isProfileSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Names and values end at a NUL byte, once their line has been trimmed.
std::string_view cutAtNul(std::string_view text) { return text.substr(0, text.find('\0')); }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Letter case is ignored for A to Z only, whatever the process's locale.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// Where the first line of `text` ends: at its first CR or LF. Two scans of
// one character each, where find_first_of would test the set once a byte.
std::size_t lineEnd(std::string_view text) {
    const auto* start = text.data();
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', text.size()));
    const std::size_t before = lf ? static_cast<std::size_t>(lf - start) : text.size();
    const auto* cr = static_cast<const char*>(std::memchr(start, '\r', before));
    if (cr)
        return static_cast<std::size_t>(cr - start);
    return lf ? before : std::string_view::npos;
}

// Calls `visit(line)` for each line, split at any run of CR and LF.
template <typename Visit>
void forEachLine(std::string_view contents, Visit visit) {
    while (!contents.empty()) {
        const auto end = lineEnd(contents);
        visit(contents.substr(0, end));
        if (end == std::string_view::npos)
            break;
        contents.remove_prefix(end);
        const auto next = contents.find_first_not_of("\r\n");
        contents.remove_prefix(next == std::string_view::npos ? contents.size() : next);
    }
}

}  // namespace

std::vector<ProfileEntry> profileEntries(std::string_view contents, std::string_view section) {
    section = trimmed(section);
    // Lines before the first header form a section without a name.
    enum { before, inside, after } state = section.empty() ? inside : before;
    std::vector<ProfileEntry> entries;
    entries.reserve(8);  // a settings file's section: a few keys
    forEachLine(contents, [&](std::string_view raw) {
        if (state == after)
            return;
        const std::string_view line = trimmed(raw);
        if (line.empty())
            return;
        if (line.front() == '[') {
            if (const auto close = line.rfind(']'); close != std::string_view::npos) {
                // The name runs to the last "]"; the rest of the line is dropped.
                if (state == inside)
                    state = after;  // only the first section of that name counts
                else if (sameName(cutAtNul(trimmed(line.substr(1, close - 1))), section))
                    state = inside;
                return;
            }
            // No "]": an ordinary entry of the current section.
        }
        if (state != inside)
            return;
        const auto equals = line.find('=');
        ProfileEntry entry{cutAtNul(trimmed(line.substr(0, equals))), std::nullopt};
        if (equals != std::string_view::npos)
            entry.value = cutAtNul(trimmed(line.substr(equals + 1)));
        entries.push_back(entry);
    });
    return entries;
}

std::optional<std::string_view> findProfileValue(const std::vector<ProfileEntry>& entries, std::string_view key) {
    key = trimmed(key);
    for (const ProfileEntry& entry : entries)
        if (sameName(entry.name, key))
            return entry.value;  // the first line of that name decides, with or without a value
    return std::nullopt;
}

}  // namespace valdrin::platform
