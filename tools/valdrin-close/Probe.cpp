/*
 * Compares what the service's description says with the namespace and action the library carries,
 * printing labelled findings to stdout and ending in a verdict line whose number is the exit
 * status. probeService takes endpoint and namespace from the library, gets a time limit from its
 * settings, and only then builds the request, which takes that limit when it is constructed. A
 * fetch that read no document goes to cannotRead; otherwise the DOM becomes a ServiceDescription
 * that judge weighs. No state is shared between the functions: findings travel as arguments, and
 * whichever one writes the verdict also returns its status.
 */
#include "Probe.h"

#include "DescriptionRequest.h"
#include "FaultReport.h"
#include "FileAccess.h"
#include "Host.h"
#include "ServiceDescription.h"
#include "SettingsInspection.h"
#include "SettingsText.h"

#include <algorithm>
#include <memory>

namespace tool {
namespace {

// The library's action for sessionclose is always its namespace and this.
constexpr char actionSuffix[] = "/NewOperation";

void line(const std::string& label, const std::string& value) {
    std::string padded = label.empty() ? label : label + ":";
    // Values start in column 19: "service namespace:" is 18 characters and still gets one space,
    // "library:" gets eleven. A longer label would keep a single space. An empty label gives 19
    // blanks, so that a further value lines up under the one before.
    padded.resize(std::max<std::size_t>(padded.size() + 1, 19), ' ');
    writeOut(padded + value + "\n");
}

// What the service sent, safe to print: control characters escaped, cut
// after a kilobyte.
std::string peerText(const std::string& text) {
    char printed[valdrin::printedFieldCapacity];
    return std::string(printed, valdrin::printableField(text, {}, printed));
}

// Writes the verdict and yields its status in one step, so that a caller can return the call
// itself and the two cannot drift apart.
int cannotTell(const std::string& why) {
    writeOut("cannot tell: " + why + "\n");
    return probeCannotTell;
}

// probeLimit never puts 0 in timeout, because 0 means no limit and the probe has to end. A
// negative value is passed on as it is and counts microseconds.
struct Limit {
    int timeout;       // a TIMEOUT value
    std::string text;  // what it means, and where it comes from
};

// The library's TIMEOUT; where it sets no limit or cannot be read, one
// that lets the probe end all the same.
Limit probeLimit(const Library& library) {
    // The fallback is described through the same reader and wording as a written TIMEOUT. It
    // begins with "; " because it is appended to the reason the library's own value was not used,
    // as in "not set: 0, no limit; the probe takes 10: ...".
    const std::string fallbackText = std::to_string(probeFallbackTimeout);
    const std::string fallback =
        "; the probe takes " +
        timeoutMeaning(fallbackText, valdrin::platform::readProfileInteger(std::string_view(fallbackText)),
                       probeFallbackTimeout)
            .text;
    const std::string path = valdrin::settingsFileOf(library.module());
    if (path.empty())
        return {probeFallbackTimeout, "unknown: the library cannot tell where its settings file lies" + fallback};
    // A settings file with a problem does not stop the probe: the reason is shown beside TIMEOUT
    // and the fallback of 10 seconds applies, since namespace and action can be compared without
    // the file.
    const valdrin::SettingsInspection settings = valdrin::inspectSettings(path);
    if (!settings.fileProblem.empty())
        return {probeFallbackTimeout, "unknown: " + systemPath(path) + " " + settings.fileProblem + fallback};
    const int timeout = settings.values.timeout;
    const std::string meaning = timeoutMeaning(settings.timeout.text, settings.timeoutReading, timeout).text;
    if (timeout == 0)
        return {probeFallbackTimeout, meaning + fallback};
    return {timeout, meaning};
}

// A namespace that a build of the library can speak gives the label to
// build it with: http://LABEL/sessionclose, LABEL a single host label.
std::string buildLabel(const std::string& serviceNamespace) {
    constexpr std::string_view scheme = "http://", path = "/sessionclose";
    if (serviceNamespace.size() <= scheme.size() + path.size() || serviceNamespace.compare(0, scheme.size(), scheme) ||
        serviceNamespace.compare(serviceNamespace.size() - path.size(), path.size(), path))
        return {};
    const std::string label = serviceNamespace.substr(scheme.size(), serviceNamespace.size() - scheme.size() - path.size());
    const auto letterOrDigit = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    // Hyphens may stand inside the label but not at its ends, and a dot is refused anywhere:
    // "my-host" passes, while "-host" and "a.b" give an empty result, which the caller reads as no
    // label.
    const bool inner = std::all_of(label.begin(), label.end(), [&](char c) { return letterOrDigit(c) || c == '-'; });
    return inner && letterOrDigit(label.front()) && letterOrDigit(label.back()) ? label : std::string();
}

int disagreeOnNamespace(const std::string& serviceNamespace, const std::string& libraryNamespace) {
    writeOut("disagrees: the service's namespace " + peerText(serviceNamespace) + " is not the library's " +
             libraryNamespace + ", so the service refuses the library's calls\n");
    // The label goes into the command line without peerText, since buildLabel lets through nothing
    // but ASCII letters, digits and hyphens. The namespace as a whole is the service's text and is
    // escaped above.
    const std::string label = buildLabel(serviceNamespace);
    if (label.empty())
        writeOut("  no build of the library speaks it: a build speaks http://LABEL/sessionclose, LABEL a host label\n");
    else
        writeOut("  build the library with the service's label (The service namespace, in README.txt):\n"
                 "    cmake -S . -B build -DVALDRIN_SERVICE_HOST=" + label + "\n");
    return probeDisagrees;
}

// The answer's line for a fetch that read no document, and the verdict.
int cannotRead(DescriptionRequest::Outcome outcome, DescriptionRequest& request) {
    // The cases that break share the verdict after the switch; the others return a more precise
    // one. Whichever is taken, the status is probeCannotTell: a failed fetch is no evidence that
    // service and library disagree. The read case is there to complete the switch, as probeService
    // does not come here with it.
    switch (outcome) {
    case DescriptionRequest::Outcome::read:
        break;
    case DescriptionRequest::Outcome::noAnswer:
        line("answer", "none: " + request.reason());
        return cannotTell("the service does not answer");
    case DescriptionRequest::Outcome::notHttp:
        line("answer", std::string("not HTTP/1.1: ") + request.why());
        break;
    case DescriptionRequest::Outcome::httpStatus:
        line("answer", "HTTP status " + std::to_string(request.status()) +
                           (request.status() == 200 ? " with no body" : ""));
        return cannotTell("the service serves no description there");
    case DescriptionRequest::Outcome::tooLong:
        line("answer", "longer than " + std::to_string(maxDescriptionBytes / 1024) + " KiB");
        return cannotTell("the answer is too long to be the service's description");
    case DescriptionRequest::Outcome::notXml:
        line("answer", "not XML: " + request.reason());
        break;
    }
    return cannotTell("the answer is not a WSDL description");
}

// What the description says, against what the library carries.
int judge(const ServiceDescription& description, const std::string& libraryNamespace) {
    // The remaining fields hold only while notWsdl is empty, so this test has to stay ahead of any
    // use of them.
    if (!description.notWsdl.empty()) {
        line("answer", "not a WSDL 1.1 description: " + peerText(description.notWsdl));
        return cannotTell("the answer is not a WSDL description");
    }
    line("answer", "a WSDL 1.1 description");
    const std::optional<std::string>& serviceNamespace = description.requestNamespace();
    // No namespace at all differs from an empty one. Without a value there is nothing to compare
    // and the probe cannot tell; an empty one is a real answer, goes on to the comparison and ends
    // as a disagreement.
    if (!serviceNamespace) {
        line("service namespace", "none: the description names no target namespace");
        return cannotTell("the service's description does not say its namespace");
    }
    line("service namespace", serviceNamespace->empty() ? "none: its element sessionclose is in no namespace"
                                                        : peerText(*serviceNamespace));
    for (std::size_t i = 0; i < description.actions.size(); ++i) {
        const std::string& action = description.actions[i];
        line(i == 0 ? "service action" : "", action.empty() ? "none (an empty soapAction)" : peerText(action));
    }
    if (description.actions.empty()) {
        line("service action", "none: its description has no sessionclose operation in a SOAP 1.1 binding");
        // This comes before the namespaces are compared: with the operation possibly described
        // elsewhere, the namespace found here need not be the one that counts, so even a differing
        // one gives no disagreement.
        if (description.imports)
            return cannotTell("the operation may be described in what the description imports, which the probe "
                              "does not fetch");
    }

    if (*serviceNamespace != libraryNamespace)
        return disagreeOnNamespace(*serviceNamespace, libraryNamespace);
    // Reached only with equal namespaces and no import, so the missing operation is the service's
    // own statement and counts as a disagreement.
    if (description.actions.empty()) {
        writeOut("disagrees: the service offers no sessionclose operation over SOAP 1.1\n");
        return probeDisagrees;
    }
    const std::string libraryAction = libraryNamespace + actionSuffix;
    if (std::find(description.actions.begin(), description.actions.end(), libraryAction) ==
        description.actions.end()) {
        writeOut("disagrees: the service's sessionclose action is not the library's " + libraryAction +
                 " (its namespace followed by " + actionSuffix + "), so the service may refuse its calls\n");
        return probeDisagrees;
    }
    writeOut("agrees: the service takes the library's namespace and sessionclose action (nothing was sent to close "
             "a session)\n");
    return probeAgrees;
}

}  // namespace

int probeService(const Library& library) {
    line("library", library.filePath());
    const std::string endpoint = library.endpoint(), libraryNamespace = library.serviceNamespace();
    // Checked before anything is sent: without an endpoint there is no one to ask, and without a
    // namespace nothing to compare the answer with.
    if (endpoint.empty() || libraryNamespace.empty())
        return cannotTell("the library does not carry the endpoint and the namespace it calls with");
    line("namespace", libraryNamespace);
    line("action", libraryNamespace + actionSuffix);
    const Limit limit = probeLimit(library);
    line("TIMEOUT", limit.text);

    const std::string url = endpoint + "?wsdl";
    line("description", url);
    const auto request = std::make_unique<DescriptionRequest>(limit.timeout);  // the toolkit's context is large
    const DescriptionRequest::Outcome outcome = request->fetch(url);
    if (outcome != DescriptionRequest::Outcome::read)
        return cannotRead(outcome, *request);
    // root() refers into the request, which lives until this function returns; the description
    // holds its own copies as strings.
    return judge(readServiceDescription(request->root()), libraryNamespace);
}

}  // namespace tool
