#include "FaultReport.h"

#include "soapH.h"

#include <algorithm>
#include <vector>

namespace valdrin {
namespace {

void maskField(soap& context, const char** field, std::initializer_list<std::string_view> secrets) {
    if (!field || !*field)
        return;
    const std::string masked = maskSecrets(*field, secrets);
    if (masked != *field)
        if (const char* copy = soap_strdup(&context, masked.c_str()))
            *field = copy;  // owned by the context, like the text it replaces
}

}  // namespace

std::string maskSecrets(std::string text, std::initializer_list<std::string_view> secrets) {
    static constexpr std::string_view mask = "***";
    // Longest first, so that a secret holding another is masked whole.
    std::vector<std::string_view> longestFirst(secrets);
    std::sort(longestFirst.begin(), longestFirst.end(),
              [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    for (const std::string_view secret : longestFirst) {
        if (secret.empty())
            continue;
        for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + mask.size()))
            text.replace(at, secret.size(), mask);
    }
    return text;
}

void printFaultReport(soap& context, std::initializer_list<std::string_view> secrets, std::FILE* out) {
    if (!context.error)
        return;
    if (const char** code = soap_faultcode(&context); code && !*code)
        soap_set_fault(&context);  // a failure of our side: the toolkit names it
    maskField(context, soap_faultcode(&context), secrets);
    if (context.version == 2)
        maskField(context, soap_faultsubcode(&context), secrets);
    maskField(context, soap_faultstring(&context), secrets);
    maskField(context, soap_faultdetail(&context), secrets);
    soap_print_fault(&context, out);
}

}  // namespace valdrin
