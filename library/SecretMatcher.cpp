#include "SecretMatcher.h"

#include "Utf8.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace valdrin {
namespace {

unsigned char byteAt(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

int digitValue(char c, unsigned base) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The character reference that `text` starts with: one of XML's five named
// ones, or a numeric one, decimal or hexadecimal ("&#x" or "&#X", digits of
// either case, any number of leading zeros). Size 0 when there is none.
Character firstReference(std::string_view text) {
    static constexpr std::pair<std::string_view, char> named[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    if (text.empty() || text[0] != '&')
        return {};
    for (const auto& [name, character] : named)
        if (startsWith(text, name))
            return {static_cast<unsigned char>(character), name.size()};
    if (text.size() < 2 || text[1] != '#')
        return {};
    std::size_t at = 2;
    unsigned base = 10;
    if (at < text.size() && (text[at] == 'x' || text[at] == 'X'))
        base = 16, ++at;
    const std::size_t firstDigit = at;
    std::uint32_t code = 0;
    for (int digit; at < text.size() && (digit = digitValue(text[at], base)) >= 0; ++at) {
        code = code * base + static_cast<std::uint32_t>(digit);
        if (code > 0x10FFFF)
            return {};
    }
    if (at == firstDigit || at == text.size() || text[at] != ';')
        return {};
    return {code, at + 1};
}

std::size_t afterBlanks(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const std::string_view rest = text.substr(at);
        if (byteAt(rest, 0) <= 0x20)
            ++at;
        else if (const Character found = firstReference(rest); found.size && found.code <= 0x20)
            at += found.size;
        else if (startsWith(rest, "]]>"))
            at += 3;
        else if (startsWith(rest, "<![CDATA["))
            at += 9;
        else
            break;
    }
    return at;
}

// The text positions a partial match may have reached. A handful at most:
// only a secret that reads as references of itself keeps more than one
// alive for long.
class Positions {
  public:
    static constexpr std::size_t capacity = 16;

    void add(std::size_t position) {
        if (std::find(items_, items_ + count_, position) != items_ + count_)
            return;
        if (count_ == capacity)
            overflowed_ = true;
        else
            items_[count_++] = position;
    }
    // Where a CDATA section closes or opens at a position, the positions
    // after it, and after any that follows.
    void addSectionBoundaries(std::string_view text) {
        for (std::size_t i = 0; i < count_; ++i) {  // grows as it goes: a close followed by an open
            const std::string_view rest = text.substr(items_[i]);
            if (rest.empty() || (rest[0] != ']' && rest[0] != '<'))
                continue;
            if (startsWith(rest, "]]>"))
                add(items_[i] + 3);
            else if (startsWith(rest, "<![CDATA["))
                add(items_[i] + 9);
        }
    }
    // For Base64: each position moved past the blanks that follow it (bytes
    // up to a space, or references to them) and the CDATA sections' closes
    // and openings among them, none of which a Base64 character can be.
    void skipBlanks(std::string_view text) {
        const std::size_t count = count_;
        count_ = 0;
        for (std::size_t i = 0; i < count; ++i)
            add(afterBlanks(text, items_[i]));
    }
    void clear() { count_ = 0; }
    const std::size_t* begin() const { return items_; }
    const std::size_t* end() const { return items_ + count_; }
    bool empty() const { return count_ == 0; }
    bool overflowed() const { return overflowed_; }

  private:
    std::size_t items_[capacity];
    std::size_t count_ = 0;
    bool overflowed_ = false;
};

// How the characters of a secret are taken: as UTF-8 (what a peer that
// decodes the bytes as UTF-8 writes back), or each byte as a Latin-1
// character (what one that takes them for Latin-1 writes back).
enum class SecretCharacters { utf8, latin1 };

// The character of the URL-safe Base64 alphabet that stands for `code` of
// the standard one; `code` itself for the others.
std::uint32_t urlSafe(std::uint32_t code) { return code == '+' ? '-' : code == '/' ? '_' : code; }

// The furthest end of a match of the non-empty `secret` that begins at `at`
// in `text`; `at` when none begins there. A character of the secret may
// stand in the text as its own bytes, as the same character in UTF-8 or as
// one byte (Latin-1; beyond it, the low byte, which is what the toolkit
// keeps of a character it decodes), or as a character reference to it. The
// positions are followed side by side, so the cost is linear in the secret.
std::size_t secretEnd(std::string_view text, std::size_t at, const Secret& secret, SecretCharacters characters) {
    const bool base64 = secret.kind == Secret::Kind::base64;
    Positions both[2];
    Positions* reached = &both[0];
    Positions* advanced = &both[1];
    reached->add(at);
    std::size_t unpaddedEnd = at;  // of a Base64 match that reached its padding
    for (std::size_t next = 0; next < secret.text.size();) {
        const Character wanted = characters == SecretCharacters::utf8 ? firstCharacter(secret.text.substr(next))
                                                                       : Character{byteAt(secret.text, next), 1};
        const std::string_view bytes = secret.text.substr(next, wanted.size);
        if (base64 && next > 0) {
            if (wanted.code == '=' && unpaddedEnd == at)
                unpaddedEnd = *std::max_element(reached->begin(), reached->end());
            reached->skipBlanks(text);
        }
        next += wanted.size;
        advanced->clear();
        for (const std::size_t position : *reached) {
            const std::string_view rest = text.substr(position);
            if (rest.empty())
                continue;
            const unsigned char first = byteAt(rest, 0);
            const std::uint32_t codes[] = {wanted.code, urlSafe(wanted.code)};
            for (std::size_t c = 0; c < (base64 && codes[1] != codes[0] ? 2 : 1); ++c) {
                const std::uint32_t code = codes[c];
                if (first == (code & 0xFF))  // the byte, or what the toolkit keeps of the character
                    advanced->add(position + 1);
                if (first >= 0x80) {  // ASCII needs no more: its bytes and its UTF-8 are that byte
                    if (startsWith(rest, bytes))
                        advanced->add(position + bytes.size());
                    if (const Character found = firstCharacter(rest); found.code == code)
                        advanced->add(position + found.size);
                } else if (const Character found = firstReference(rest); found.size && found.code == code) {
                    advanced->add(position + found.size);
                }
            }
        }
        if (next < secret.text.size() && !base64)
            advanced->addSectionBoundaries(text);
        if (advanced->empty())
            return unpaddedEnd;
        if (advanced->overflowed())  // past understanding: masking the rest is the safe side
            return text.size();
        std::swap(reached, advanced);
    }
    return *std::max_element(reached->begin(), reached->end());
}

// What the toolkit keeps of a character it decodes into one byte: a blank
// (0x20 or less) or a colon ends a word of qualified names.
bool endsWord(std::uint32_t code) { return (code & 0xFF) <= 0x20 || (code & 0xFF) == ':'; }

// The end of a match that begins at `at` of the non-empty `secret` in
// either way of taking its characters (for ASCII they are the same).
std::size_t secretEnd(std::string_view text, std::size_t at, const Secret& secret) {
    const std::size_t end = secretEnd(text, at, secret, SecretCharacters::utf8);
    return end > at ? end : secretEnd(text, at, secret, SecretCharacters::latin1);
}

// The lead byte of `code` in UTF-8; `code` is 0x80 or more.
unsigned char utf8Lead(std::uint32_t code) {
    if (code < 0x800)
        return static_cast<unsigned char>(0xC0 | code >> 6);
    if (code < 0x10000)
        return static_cast<unsigned char>(0xE0 | code >> 12);
    return static_cast<unsigned char>(0xF0 | code >> 18);
}

// Calls `word` with each word of `secret` read as qualified names.
template <typename Word> void forEachWord(std::string_view secret, Word word) {
    for (std::size_t begin = 0, next = 0; next <= secret.size();) {
        const Character character = next < secret.size() ? firstCharacter(secret.substr(next)) : Character{' ', 1};
        if (endsWord(character.code)) {
            if (next > begin)
                word(secret.substr(begin, next - begin));
            begin = next + character.size;
        }
        next += character.size;
    }
}

}  // namespace

SecretMatcher::SecretMatcher(Secrets secrets, FieldReading reading) noexcept : secrets_(secrets), reading_(reading) {
    for (const Secret& secret : secrets_) {
        if (secret.text.empty())
            continue;
        if (reading_ == FieldReading::text)
            mayBeginWith(secret.text, secret.kind);
        else
            forEachWord(secret.text, [&](std::string_view word) { mayBeginWith(word, secret.kind); });
    }
}

// The first bytes that secretEnd can take for the first character of the
// non-empty `secret`, in either way of taking its characters.
void SecretMatcher::mayBeginWith(std::string_view secret, Secret::Kind kind) noexcept {
    const std::uint32_t character = firstCharacter(secret).code;  // taken as UTF-8
    const unsigned char byte = byteAt(secret, 0);                  // taken as Latin-1
    for (const std::uint32_t code : {character, std::uint32_t{byte}}) {
        begins_[code & 0xFF] = true;
        if (code >= 0x80)
            begins_[utf8Lead(code)] = true;
    }
    if (kind == Secret::Kind::base64)
        begins_[urlSafe(character) & 0xFF] = true;
    begins_[static_cast<unsigned char>('&')] = true;
}

std::size_t SecretMatcher::matchEnd(std::string_view text, std::size_t at) const noexcept {
    if (at >= text.size() || !begins_[byteAt(text, at)])
        return at;
    std::size_t end = at;
    for (const Secret& secret : secrets_) {
        if (secret.text.empty())
            continue;
        if (reading_ == FieldReading::text)
            end = std::max(end, secretEnd(text, at, secret));
        else
            forEachWord(secret.text, [&](std::string_view word) {
                end = std::max(end, secretEnd(text, at, Secret(word, secret.kind)));
            });
    }
    return end;
}

}  // namespace valdrin
