#pragma once

// What the profile functions make of a value once they have found it, as
// Wine implements them: the rules both sides follow, Windows on the entries
// of a section read, POSIX on its own reader's values.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace valdrin::platform {

// The buffer in which the profile functions hand out a text: 254 characters
// and a NUL.
inline constexpr std::size_t textCapacity = 255;

// Whether `value` is within a pair of matching outer quotes.
template <typename Char>
bool isQuotedProfileValue(std::basic_string_view<Char> value) {
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

// A value as the profile functions hand it out into a buffer of `capacity`
// characters: one pair of matching outer quotes removed, then cut to
// `capacity` - 1 characters.
template <typename Char>
std::basic_string<Char> profileText(std::basic_string_view<Char> value, std::size_t capacity) {
    const std::size_t room = capacity ? capacity - 1 : 0;
    if (!isQuotedProfileValue(value))
        return std::basic_string<Char>(value.substr(0, room));
    // The opening quote goes; the closing one only when the rest fits the
    // buffer, and then as the last character copied: a value that just
    // fills it loses its last character instead of the quote, as on Wine.
    std::basic_string<Char> text(value.substr(1, room));
    if (value.size() - 1 <= capacity && !text.empty())
        text.pop_back();
    return text;
}

// The characters of `value` that profileText hands out into a buffer with
// room for all of them: `value` without one pair of matching outer quotes.
template <typename Char>
std::basic_string_view<Char> wholeProfileText(std::basic_string_view<Char> value) {
    return isQuotedProfileValue(value) ? value.substr(1, value.size() - 2) : value;
}

// The length of that whole text, without making it.
template <typename Char>
std::size_t profileTextLength(std::basic_string_view<Char> value) {
    return wholeProfileText(value).size();
}

// The buffer in which the profile functions read an integer's text.
inline constexpr std::size_t integerCapacity = 30;

// What the profile functions read from a value's text as an integer.
struct ProfileInteger {
    int value = 0;
    bool number = false;  // the text begins with one: a digit after the sign
    bool whole = false;   // the text is one: digits to its end
    bool inRange = true;  // its digits name a 32-bit signed value, which `value` is; else `value` wrapped
    bool empty = false;   // a value was found, but no text: the lookup gives its default
    bool cut = false;     // only the first integerCapacity - 1 characters of the text were read
};

// A value's text read as an integer the way the profile functions read one:
// white space, an optional sign, a "0x", "0o" or "0b" prefix, digits up to
// the first other character, wrapping modulo 2^32.
template <typename Char>
ProfileInteger readProfileInteger(std::basic_string_view<Char> text) {
    std::size_t i = 0;
    while (i < text.size() && static_cast<std::make_unsigned_t<Char>>(text[i]) <= ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    ProfileInteger read;
    read.number = i < text.size() && text[i] >= '0' && text[i] <= '9';
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0') {
        const Char prefix = text[i + 1];
        base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 10;
        if (base != 10)
            i += 2;
    }
    const std::size_t digits = i;
    std::uint32_t total = 0;
    std::uint64_t exact = 0;  // up to the first value beyond the range, to tell a wrapped one
    constexpr std::uint64_t beyond = std::uint64_t{1} << 32;
    for (; i < text.size(); ++i) {
        const Char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'z')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'Z')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        if (digit >= base)
            break;
        total = total * base + digit;
        if (exact < beyond)
            exact = exact * base + digit;
    }
    read.value = static_cast<int>(negative ? 0u - total : total);
    read.inRange = exact <= (negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1);
    read.whole = i > digits && i == text.size();
    return read;
}

// A value found in a section read as an integer, as the profile functions
// read it: from the first integerCapacity - 1 characters of its text, one
// pair of outer quotes removed.
template <typename Char>
ProfileInteger profileIntegerValue(std::basic_string_view<Char> value) {
    const std::basic_string<Char> text = profileText(value, integerCapacity);
    ProfileInteger read = readProfileInteger(std::basic_string_view<Char>(text));
    read.empty = text.empty();
    read.cut = profileTextLength(value) > text.size();
    return read;
}

}  // namespace valdrin::platform
