/*
 * Derives the spellings in which a secret might show up and checks a report for them. The forms
 * come from formsOf, may be narrowed by formsNoToolkitTextHolds, and end in brokenPromise, which
 * tests shape first, then control characters, then the forms. They are searched for in the four
 * variable fields only, so a secret such as "fault" does not match the report's fixed wording. The
 * fields are views into the report and are valid only while its text lives.
 */
#include "ReportPromises.h"

#include "Base64.h"
#include "Utf8.h"

#include <algorithm>

namespace valdrin::fuzz {
namespace {

bool noToolkitTextHolds(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '\\'; });
}

// The report's fields, split where its fixed text is: the code and subcode
// of "<Error N|SOAP 1.N> fault CODE [SUBCODE]", the reason between quotes,
// the detail after "Detail: ". Empty when the report is not of that shape.
std::vector<std::string_view> fieldsOf(std::string_view report) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < report.size();) {
        const std::size_t end = report.find('\n', at);
        // The last line needs its line end too: a report that stops without one yields no fields.
        if (end == std::string_view::npos)
            return {};
        lines.push_back(report.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() != 3)
        return {};
    const std::string_view first = lines[0];
    const std::size_t fault = first.find(" fault ");
    // Searching from the end keeps a " [" inside the code as part of it. In "Error 5 fault A [B]"
    // fault is 7 and open is 15, giving "A" and "B"; an open below fault + 7 would make the code's
    // length wrap around.
    const std::size_t open = first.rfind(" [");
    if (fault == std::string_view::npos || open == std::string_view::npos || open < fault + 7 ||
        first.back() != ']')
        return {};
    const std::string_view reason = lines[1], detail = lines[2];
    if (reason.size() < 2 || reason.front() != '"' || reason.back() != '"' || detail.substr(0, 8) != "Detail: ")
        return {};
    return {first.substr(fault + 7, open - fault - 7), first.substr(open + 2, first.size() - open - 3),
            reason.substr(1, reason.size() - 2), detail.substr(8)};
}

}  // namespace

std::vector<std::string> formsOf(std::string_view secret) {
    std::vector<std::string> forms{std::string(secret)};
    std::string latin1, lowBytes;
    // Each byte is taken as a code point, so 0xE9 becomes C3 A9, while ASCII stays as it is and is
    // dropped below as a duplicate.
    for (const char c : secret) {
        char character[maxUtf8Bytes];
        latin1.append(character, encodeUtf8(static_cast<unsigned char>(c), character));
    }
    for (std::size_t at = 0; at < secret.size();) {
        const Character character = firstCharacter(secret.substr(at));
        // U+20AC, for example, leaves the single byte 0xAC.
        lowBytes += static_cast<char>(character.code & 0xFF);
        at += character.size;
    }
    std::string encoded, unpadded, urlSafe, urlSafeUnpadded;
    encodeBase64(secret, encoded);
    unpadded = encoded.substr(0, encoded.find('='));
    urlSafe = encoded;
    std::replace(urlSafe.begin(), urlSafe.end(), '+', '-');
    std::replace(urlSafe.begin(), urlSafe.end(), '/', '_');
    urlSafeUnpadded = urlSafe.substr(0, urlSafe.find('='));
    for (std::string* form : {&latin1, &lowBytes, &encoded, &unpadded, &urlSafe, &urlSafeUnpadded})
        if (!form->empty() && std::find(forms.begin(), forms.end(), *form) == forms.end())
            forms.push_back(std::move(*form));
    return forms;
}

std::vector<std::string> formsNoToolkitTextHolds(std::vector<std::string> forms) {
    forms.erase(std::remove_if(forms.begin(), forms.end(),
                               [](const std::string& form) { return !noToolkitTextHolds(form); }),
                forms.end());
    return forms;
}

std::string brokenPromise(std::string_view report, const std::vector<std::string>& forms) {
    const std::vector<std::string_view> fields = fieldsOf(report);
    if (fields.empty())
        return "not three lines of the report's shape";
    for (std::size_t at = 0; at < report.size();) {
        const Character character = firstCharacter(report.substr(at));
        // Tests decoded characters, not bytes: the 0x85 in C3 85 (U+00C5) passes, while U+0085
        // itself does not.
        if (character.code != '\n' && (character.code < 0x20 || (character.code >= 0x7F && character.code <= 0x9F)))
            return "a control character at byte " + std::to_string(at);
        at += character.size;
    }
    // An empty form is skipped, since find would report it in every field.
    for (const std::string_view field : fields)
        for (const std::string& form : forms)
            if (!form.empty() && field.find(form) != std::string_view::npos)
                return "a secret in a field";
    return {};
}

}  // namespace valdrin::fuzz
