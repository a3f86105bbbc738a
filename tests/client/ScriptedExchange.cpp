/*
 * Runs the library's exchange against a scripted peer and turns what the toolkit leaves behind
 * into values a suite can compare. A reply is queued before the run; the request is then read from
 * the peer and the fault from the proxy's context, which the next run uses again.
 */
#include "ScriptedExchange.h"

#include "Settings.h"

namespace valdrin::test {

// The endpoint is taken from the peer, so the peer is declared before it. The proxy points into
// `endpoint`, which must not be reassigned between calls.
ScriptedExchange::ScriptedExchange(int timeout, const std::string& user, const std::string& password)
    : endpoint(peer.endpoint()),
      exchange_(std::make_unique<valdrin::Exchange>(valdrin::Settings{timeout, user, password})) {
    proxy().soap_endpoint = endpoint.c_str();
}

int ScriptedExchange::call(Reply reply) {
    peer.enqueue(std::move(reply));
    return run();
}

int ScriptedExchange::run() { return exchange_->run(returnCode); }

HttpRequest ScriptedExchange::sent() const { return parseRequest(peer.lastRequest()); }

std::string ScriptedExchange::report() {
    char buffer[4096];
    return proxy().soap_sprint_fault(buffer, sizeof buffer);
}

FaultFields ScriptedExchange::fault() {
    report();
    FaultFields fields;
    fields.code = optionalText(*soap_faultcode(&proxy()));
    if (proxy().version == 2)
        fields.subcode = optionalText(proxy().soap_fault_subcode());
    fields.string = optionalText(proxy().soap_fault_string());
    fields.detail = optionalText(proxy().soap_fault_detail());
    return fields;
}

::testing::AssertionResult reportShows(const std::string& report, const FaultFields& fields) {
    const std::string lineEnd = " " + fields.code.value_or("") + " [" + fields.subcode.value_or("no subcode") + "]";
    // The string may hold line breaks of its own (the system's error texts).
    const std::string rest = "\"" + fields.string.value_or("[no reason]") + "\"\nDetail: " +
                             fields.detail.value_or("[no detail]") + "\n";
    const auto firstBreak = report.find('\n');
    // The size test comes before the subtraction, which would otherwise wrap. The last comparison
    // runs to the report's end, so extra text fails too.
    if (firstBreak == std::string::npos || firstBreak < lineEnd.size() ||
        report.compare(firstBreak - lineEnd.size(), lineEnd.size(), lineEnd) != 0 ||
        report.compare(firstBreak + 1, std::string::npos, rest) != 0)
        return ::testing::AssertionFailure() << "report:\n" << report << "expected a first line ending in '" << lineEnd
                                             << "', then:\n" << rest;
    return ::testing::AssertionSuccess();
}

std::string toolkitFaultString(const soap& context) {
    soap reference;
    reference.error = context.error;
    reference.errnum = context.errnum;
    reference.transfer_timeout = context.transfer_timeout;
    reference.recv_timeout = context.recv_timeout;
    reference.send_timeout = context.send_timeout;
    soap_set_fault(&reference);
    // The text is copied here because the clean-up below frees the context's memory.
    const std::string text = optionalText(*soap_faultstring(&reference)).value_or("");
    soap_destroy(&reference);
    soap_end(&reference);
    return text;
}

std::string toolkitUserAgent() {
    // A version number of 208100 gives 2 and 208 % 100 = 8, hence "gSOAP/2.8".
    return "gSOAP/" + std::to_string(GSOAP_VERSION / 100000) + "." + std::to_string(GSOAP_VERSION / 1000 % 100);
}

// Keeps a null pointer distinct from an empty string.
std::optional<std::string> optionalText(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace valdrin::test
