#include "FaultReport.h"

#include "ExportMessages.h"
#include "SecretMatcher.h"
#include "Utf8.h"
#include "platform/Sockets.h"

#include "soapH.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace valdrin {
namespace {

constexpr std::string_view mask = "***";

unsigned char byteAt(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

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
    const SecretMatcher matcher(secrets, reading);
    std::size_t length = 0;
    const auto append = [&](std::string_view piece) {
        std::memcpy(out + length, piece.data(), piece.size());
        length += piece.size();
    };
    for (std::size_t at = 0; at < text.size();) {
        char escape[16];
        std::string_view piece;
        std::size_t next;
        if (const std::size_t end = matcher.matchEnd(text, at); end > at) {
            next = end;  // and through every match that begins inside this one
            for (std::size_t inside = at + 1; inside < next; ++inside)
                next = std::max(next, matcher.matchEnd(text, inside));
            piece = mask;
        } else {
            const unsigned char first = byteAt(text, at);  // ASCII is one character a byte
            Character character = first < 0x80 ? Character{first, 1} : firstCharacter(text.substr(at));
            for (std::size_t inside = at + 1; inside < at + character.size; ++inside)
                if (matcher.matchEnd(text, inside) > inside)  // a secret's bytes begin inside it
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
