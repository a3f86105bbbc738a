#include "ProfileFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace valdrin::platform {
namespace {

// Whether `c` is one of the characters of `set`, a mask of the first 64.
constexpr bool isIn(std::uint64_t set, char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 64 && (set >> code & 1);
}

constexpr std::uint64_t lineEnds = 1ull << '\n' | 1ull << '\r';
// White space inside a line as the profile functions see it, the old
// end-of-file mark included.
constexpr std::uint64_t blanks = 1ull << ' ' | 1ull << '\t' | 1ull << '\v' | 1ull << '\f' | 1ull << '\x1a';

bool isProfileSpace(char c) { return isIn(blanks | lineEnds, c); }
bool isLineEnd(char c) { return isIn(lineEnds, c); }
bool isBlank(char c) { return isIn(blanks, c); }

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

// Where lines end (at a CR or an LF), asked for further and further into
// the text: each of the two characters is looked for with memchr, and its
// next place kept until a line beyond it is asked for, so that the text is
// gone through once for each whatever its line ends.
class LineEnds {
  public:
    explicit LineEnds(std::string_view text) : text_(text) {}

    // The first CR or LF at or after `at` (never less than the last `at`
    // asked for), or the text's size.
    std::size_t from(std::size_t at) { return std::min(next('\n', lf_, at), next('\r', cr_, at)); }

  private:
    static constexpr std::size_t unknown = std::string_view::npos;

    std::size_t next(char c, std::size_t& kept, std::size_t at) {
        if (kept == unknown || kept < at) {
            const void* found = std::memchr(text_.data() + at, c, text_.size() - at);
            kept = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data()) : text_.size();
        }
        return kept;
    }

    std::string_view text_;
    std::size_t lf_ = unknown;
    std::size_t cr_ = unknown;
};

// The name of the section that the trimmed, non-empty `line` begins, or
// nothing when it begins none: a "[" and a "]" after it, the name running to
// the last "]"; the rest of the line is dropped. A "[" without a "]" begins
// an ordinary entry.
std::optional<std::string_view> sectionName(std::string_view line) {
    if (line.front() != '[')
        return std::nullopt;
    const auto close = line.rfind(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return cutAtNul(trimmed(line.substr(1, close - 1)));
}

// Where the lines of the first section named `section` (not empty) begin:
// the end of its header's line; nothing when there is none. Only a "[" at
// the start of a line (after blanks) can begin a header, and only one whose
// name begins with the section's first letter is read further: a file is
// gone through with memchr, not line by line.
std::optional<std::size_t> sectionStart(std::string_view contents, std::string_view section, LineEnds& lineEnds) {
    const char first = asciiLower(section.front());
    std::size_t at = 0;
    while (at < contents.size()) {
        const void* found = std::memchr(contents.data() + at, '[', contents.size() - at);
        if (!found)
            return std::nullopt;
        const std::size_t open = static_cast<std::size_t>(static_cast<const char*>(found) - contents.data());
        std::size_t lineStart = open;
        while (lineStart > 0 && isBlank(contents[lineStart - 1]))
            --lineStart;
        if (lineStart > 0 && !isLineEnd(contents[lineStart - 1])) {
            at = lineEnds.from(open);  // no later "[" of this line begins a header either
            continue;
        }
        std::size_t nameStart = open + 1;
        while (nameStart < contents.size() && isBlank(contents[nameStart]))
            ++nameStart;
        if (nameStart < contents.size() && asciiLower(contents[nameStart]) == first) {
            const std::size_t end = lineEnds.from(open);
            const auto name = sectionName(trimmed(contents.substr(open, end - open)));
            if (name && sameName(*name, section))
                return end;
        }
        at = open + 1;
    }
    return std::nullopt;
}

}  // namespace

std::vector<ProfileEntry> profileEntries(std::string_view contents, std::string_view section) {
    section = trimmed(section);
    LineEnds lineEnds(contents);
    // Lines before the first header form a section without a name.
    std::size_t at = 0;
    if (!section.empty()) {
        const auto start = sectionStart(contents, section, lineEnds);
        if (!start)
            return {};
        at = *start;
    }
    std::vector<ProfileEntry> entries;
    entries.reserve(8);  // a settings file's section: a few keys
    for (;;) {
        // Blank lines, line ends and the blanks that begin a line.
        while (at < contents.size() && isProfileSpace(contents[at]))
            ++at;
        if (at == contents.size())
            break;
        const std::size_t end = lineEnds.from(at);
        const std::string_view line = trimmed(contents.substr(at, end - at));
        at = end;
        if (sectionName(line))
            break;  // the next section; only the first section of a name counts
        const auto equals = line.find('=');
        ProfileEntry entry{cutAtNul(trimmed(line.substr(0, equals))), std::nullopt};
        if (equals != std::string_view::npos)
            entry.value = cutAtNul(trimmed(line.substr(equals + 1)));
        entries.push_back(entry);
    }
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
