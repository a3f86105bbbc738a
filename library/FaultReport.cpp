#include "FaultReport.h"

#include "ExportMessages.h"
#include "Utf8.h"
#include "platform/Sockets.h"

#include "soapH.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace valdrin {
namespace {

constexpr std::string_view mask = "***";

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

// The furthest end of a match of the non-empty `secret` that begins at `at`
// in `text`; `at` when none begins there. A character of the secret may
// stand in the text as its own bytes, as the same character in UTF-8 or as
// one byte (Latin-1; beyond it, the low byte, which is what the toolkit
// keeps of a character it decodes), or as a character reference to it. The
// positions are followed side by side, so the cost is linear in the secret.
std::size_t secretEnd(std::string_view text, std::size_t at, std::string_view secret, SecretCharacters characters) {
    Positions both[2];
    Positions* reached = &both[0];
    Positions* advanced = &both[1];
    reached->add(at);
    for (std::size_t next = 0; next < secret.size();) {
        const Character wanted = characters == SecretCharacters::utf8 ? firstCharacter(secret.substr(next))
                                                                       : Character{byteAt(secret, next), 1};
        const std::string_view bytes = secret.substr(next, wanted.size);
        next += wanted.size;
        advanced->clear();
        for (const std::size_t position : *reached) {
            const std::string_view rest = text.substr(position);
            if (rest.empty())
                continue;
            const unsigned char first = byteAt(rest, 0);
            if (first == (wanted.code & 0xFF))  // the byte, or what the toolkit keeps of the character
                advanced->add(position + 1);
            if (first >= 0x80) {  // ASCII needs no more: its bytes and its UTF-8 are that byte
                if (startsWith(rest, bytes))
                    advanced->add(position + bytes.size());
                if (const Character found = firstCharacter(rest); found.code == wanted.code)
                    advanced->add(position + found.size);
            } else if (const Character found = firstReference(rest); found.size && found.code == wanted.code) {
                advanced->add(position + found.size);
            }
        }
        if (next < secret.size())
            advanced->addSectionBoundaries(text);
        if (advanced->empty())
            return at;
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
std::size_t secretEnd(std::string_view text, std::size_t at, std::string_view secret) {
    const std::size_t end = secretEnd(text, at, secret, SecretCharacters::utf8);
    return end > at ? end : secretEnd(text, at, secret, SecretCharacters::latin1);
}

// The furthest end of a match that begins at `at` of any secret or, read as
// qualified names, of any word of a secret.
std::size_t secretsEnd(std::string_view text, std::size_t at, Secrets secrets, FieldReading reading) {
    std::size_t end = at;
    for (const std::string_view secret : secrets) {
        if (reading == FieldReading::text) {
            if (!secret.empty())
                end = std::max(end, secretEnd(text, at, secret));
            continue;
        }
        for (std::size_t word = 0, next = 0; next <= secret.size();) {
            const Character character = next < secret.size() ? firstCharacter(secret.substr(next)) : Character{' ', 1};
            if (endsWord(character.code)) {
                if (next > word)
                    end = std::max(end, secretEnd(text, at, secret.substr(word, next - word)));
                word = next + character.size;
            }
            next += character.size;
        }
    }
    return end;
}

// The character `bytes` (of code `code`) as printed: as it is, or escaped
// when it is a control character or the backslash, which is escaped so that
// an escape in the report always means a control character in the field.
std::string_view printable(std::string_view bytes, std::uint32_t code, char (&escape)[16]) {
    switch (code) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\\': return "\\\\";
    }
    if (code >= 0x20 && (code < 0x7F || code > 0x9F))
        return bytes;
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t length = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        for (const char e : {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]})
            escape[length++] = e;
    }
    return {escape, length};
}

// The text of a field as the toolkit gave it; a message the toolkit composed
// in its own buffer, from the system's error text among others, without a
// trailing line end.
std::string_view fieldText(const soap& context, const char* field) {
    std::string_view text = field;
    if (field == context.msgbuf)
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
    return text;
}

// Where the system has no text for a socket error, the toolkit's message
// about it ends without one (on Windows, for one); the number stands in.
void nameErrorWithoutText(const soap& context, const char* field, char* printed, std::size_t length) {
    if (field != context.msgbuf || !context.errnum)
        return;
    const std::string_view text(printed, length);
    if (!text.empty() && text.substr(text.size() < 2 ? 0 : text.size() - 2) != ": ")
        return;
    std::snprintf(printed + length, printedFieldCapacity - length, "error %d", context.errnum);
}

}  // namespace

std::size_t printableField(std::string_view text, Secrets secrets, char* out, FieldReading reading) noexcept {
    std::size_t length = 0;
    const auto append = [&](std::string_view piece) {
        std::memcpy(out + length, piece.data(), piece.size());
        length += piece.size();
    };
    for (std::size_t at = 0; at < text.size();) {
        char escape[16];
        std::string_view piece;
        std::size_t next;
        if (const std::size_t end = secretsEnd(text, at, secrets, reading); end > at) {
            next = end;  // and through every match that begins inside this one
            for (std::size_t inside = at + 1; inside < next; ++inside)
                next = std::max(next, secretsEnd(text, inside, secrets, reading));
            piece = mask;
        } else {
            Character character = firstCharacter(text.substr(at));
            for (std::size_t inside = at + 1; inside < at + character.size; ++inside)
                if (secretsEnd(text, inside, secrets, reading) > inside)  // a secret's bytes begin inside it
                    character = {byteAt(text, at), 1};
            next = at + character.size;
            piece = printable(text.substr(at, character.size), character.code, escape);
        }
        if (length + piece.size() > printedFieldLimit) {
            append(fieldCutMarker);
            break;
        }
        append(piece);
        at = next;
    }
    out[length] = '\0';
    return length;
}

int setReceiverError(soap& context, const char* string, const char* detail, int error) {
    if (!soap_faultcode(&context))
        return context.error = error;
    return soap_set_receiver_error(&context, string, detail, error);
}

std::string faultReport(soap& context, Secrets secrets) {
    if (!context.error)
        return {};
    const char** code = soap_faultcode(&context);
    if (!code)  // no fault record could be made: the toolkit's report would have none to show
        return outOfMemoryMessage;
    if (!*code) {
        soap_set_fault(&context);  // a failure of our side: the toolkit names it
        const bool socketError = context.error == SOAP_EOF || context.error == SOAP_TCP_ERROR;
        if (socketError && context.errnum && *soap_faultstring(&context) == context.msgbuf)
            platform::toolkitErrorTextToUtf8(context.msgbuf, sizeof context.msgbuf);
    }
    struct Field {
        const char** text;  // where the fault holds it; null when it has none
        FieldReading reading;
        const char* given = nullptr;
    };
    constexpr std::size_t fieldCount = 4;  // code, subcode, string, detail
    struct Fields {
        Field items[fieldCount];
        ~Fields() {  // also when the thread is cancelled while the report is made
            for (const Field& field : items)
                if (field.given)
                    *field.text = field.given;  // the printed texts go with `printed`
        }
    };
    const std::unique_ptr<char[]> printed(new (std::nothrow) char[fieldCount * printedFieldCapacity]);
    Fields fields{{
        {soap_faultcode(&context), FieldReading::qualifiedNames},
        {context.version == 2 && soap_fault_subcode(&context) ? soap_faultsubcode(&context) : nullptr,
         FieldReading::qualifiedNames},
        {soap_faultstring(&context), FieldReading::text},
        {soap_faultdetail(&context), FieldReading::text},
    }};
    char* next = printed.get();
    for (Field& field : fields.items) {
        if (!field.text || !*field.text)
            continue;
        field.given = *field.text;
        if (printed) {
            const std::size_t length = printableField(fieldText(context, field.given), secrets, next, field.reading);
            nameErrorWithoutText(context, field.given, next, length);
            *field.text = next;
            next += printedFieldCapacity;
        } else {
            *field.text = mask.data();
        }
    }
    // The layout's own words, and the version or error number, come to less
    // than this; each field is at most printedFieldCapacity.
    constexpr std::size_t layoutBytes = 128;
    std::string report(fieldCount * printedFieldCapacity + layoutBytes, '\0');
    soap_sprint_fault(&context, report.data(), report.size());
    report.resize(std::strlen(report.c_str()));
    return report;
}

}  // namespace valdrin
