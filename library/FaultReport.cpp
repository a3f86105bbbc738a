#include "FaultReport.h"

#include "ExportMessages.h"
#include "SecretMatcher.h"
#include "Utf8.h"
#include "Wipe.h"
#include "platform/Sockets.h"

#include "soapH.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace valdrin {
namespace {

constexpr std::string_view mask = "***";

unsigned char byteAt(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

// Characters that change how the text around them shows without showing
// themselves: Unicode's format characters (the bidirectional controls and
// marks, zero-width characters, the byte-order mark, tags) and the line and
// paragraph separators. Each range from its first to its last.
constexpr std::uint32_t invisibleRanges[][2] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool isControl(std::uint32_t code) {
    if (code < invisibleRanges[0][0])
        return code < 0x20 || (code >= 0x7F && code <= 0x9F);
    for (const auto& range : invisibleRanges)
        if (code >= range[0] && code <= range[1])
            return true;
    return false;
}

// The character `bytes` (of code `code`) as printed: as it is, or escaped
// when it is a control character (or one that moves or hides text) or the
// backslash, which is escaped so that an escape in the report always means
// such a character in the field.
std::string_view printable(std::string_view bytes, std::uint32_t code, char (&escape)[16]) {
    switch (code) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\\': return "\\\\";
    }
    if (!isControl(code))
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

// A field as printed, piece by piece (a character as it came or escaped, a
// mask, the cut marker last), each piece's first byte marked, so that what
// the printed text shows can be masked by whole pieces.
class PrintedPieces {
  public:
    enum class Kind : unsigned char { asItCame, escape, mask };

    explicit PrintedPieces(char* out) noexcept : out_(out) {}

    // Appends `piece`; when it would take the field past printedFieldLimit,
    // the cut marker instead, and false from then on.
    bool append(std::string_view piece, Kind kind) noexcept {
        if (cut_ || length_ + piece.size() > printedFieldLimit) {
            if (!cut_)
                put(fieldCutMarker, Kind::escape);
            cut_ = true;
            return false;
        }
        put(piece, kind);
        return true;
    }

    // Whether any piece is other than it came: escaped, masked, or cut.
    bool altered() const noexcept { return altered_; }

    // Masks, by whole pieces, every secret that the printed text shows: the
    // run of pieces from the one in which a match begins to the one in which
    // it, or a match beginning inside it, ends becomes one mask, unless it
    // is one already. Returns whether it masked any.
    bool maskShownSecrets(const SecretMatcher& matcher) noexcept {
        char copy[printedFieldCapacity];
        std::memcpy(copy, out_, length_);
        const std::string_view printed(copy, length_);
        const PrintedPieces shown = *this;  // its pieces, over the copy
        *this = PrintedPieces(out_);
        bool masked = false;
        for (std::size_t at = 0; at < printed.size();) {
            const std::size_t pieceEnd = shown.pieceEnd(at);
            std::size_t end = at;
            for (std::size_t inside = at; inside < pieceEnd || inside < end; ++inside)
                if (const std::size_t matchEnd = matcher.matchEnd(printed, inside); matchEnd > inside)
                    end = std::max(end, matchEnd);
            if (end == at) {
                append(printed.substr(at, pieceEnd - at), shown.kinds_[at]);
                at = pieceEnd;
                continue;
            }
            end = shown.pieceEnd(end - 1);
            masked = masked || shown.kinds_[at] != Kind::mask || pieceEnd != end;
            append(mask, Kind::mask);
            at = end;
        }
        return masked;
    }

    std::size_t finish() noexcept {
        out_[length_] = '\0';
        return length_;
    }

  private:
    void put(std::string_view piece, Kind kind) noexcept {
        std::memcpy(out_ + length_, piece.data(), piece.size());
        starts_.set(length_);
        kinds_[length_] = kind;
        altered_ = altered_ || kind != Kind::asItCame;
        length_ += piece.size();
    }
    // The end of the piece that holds the byte at `at`.
    std::size_t pieceEnd(std::size_t at) const noexcept {
        do
            ++at;
        while (at < length_ && !starts_[at]);
        return at;
    }

    char* out_;
    std::size_t length_ = 0;
    bool cut_ = false;
    bool altered_ = false;
    std::bitset<printedFieldCapacity> starts_;
    Kind kinds_[printedFieldCapacity];  // of the piece that begins at each marked byte
};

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
    const SecretMatcher matcher(secrets, reading);
    PrintedPieces printed(out);
    for (std::size_t at = 0; at < text.size();) {
        char escape[16];
        if (const std::size_t end = matcher.matchEnd(text, at); end > at) {
            std::size_t next = end;  // and through every match that begins inside this one
            for (std::size_t inside = at + 1; inside < next; ++inside)
                next = std::max(next, matcher.matchEnd(text, inside));
            if (!printed.append(mask, PrintedPieces::Kind::mask))
                break;
            at = next;
            continue;
        }
        const unsigned char first = byteAt(text, at);  // ASCII is one character a byte
        Character character = first < 0x80 ? Character{first, 1} : firstCharacter(text.substr(at));
        for (std::size_t inside = at + 1; inside < at + character.size; ++inside)
            if (matcher.matchEnd(text, inside) > inside)  // a secret's bytes begin inside it
                character = {byteAt(text, at), 1};
        const std::string_view bytes = text.substr(at, character.size);
        const std::string_view piece = printable(bytes, character.code, escape);
        if (!printed.append(piece, piece.data() == bytes.data() ? PrintedPieces::Kind::asItCame
                                                                : PrintedPieces::Kind::escape))
            break;
        at += character.size;
    }
    // Judged again as printed: an escape may spell a secret (a password
    // with a backslash in it), or a mask complete one (a password of
    // asterisks), which the field did not hold.
    if (printed.altered())
        while (printed.maskShownSecrets(matcher))
            continue;
    return printed.finish();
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
    constexpr std::size_t printedBytes = fieldCount * printedFieldCapacity;
    struct WipedFields {  // they hold the peer's texts
        char* bytes;
        ~WipedFields() {
            if (bytes)
                wipeMemory(bytes, printedBytes);
            delete[] bytes;
        }
        char* get() const { return bytes; }
        explicit operator bool() const { return bytes != nullptr; }
    } const printed{new (std::nothrow) char[printedBytes]};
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
    std::string report(printedBytes + layoutBytes, '\0');
    soap_sprint_fault(&context, report.data(), report.size());
    report.resize(std::strlen(report.c_str()));
    return report;
}

}  // namespace valdrin
