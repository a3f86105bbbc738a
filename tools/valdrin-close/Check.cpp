#include "Check.h"

#include "FileAccess.h"
#include "Host.h"
#include "SettingsInspection.h"
#include "SettingsText.h"

#include <algorithm>
#include <optional>
#include <string>

namespace tool {
namespace {

void line(const std::string& label, const std::string& value) {
    std::string padded = label.empty() ? label : label + ":";
    // Values start at column 15, which is what the longest label, "settings file:" with its 14
    // characters, needs for one blank after it. An empty label gives a line indented to the same
    // column.
    padded.resize(std::max<std::size_t>(padded.size() + 1, 15), ' ');
    writeOut(padded + value + "\n");
}

void warning(const std::string& text) { writeOut("  warning: " + text + "\n"); }

// `missing` says what a call does without the value; it follows both "not set" and "empty", which
// have the same effect but different causes.
std::string keyText(const valdrin::SettingsKey& key, const char* missing) {
    if (!key.found)
        return std::string("not set: ") + missing;
    return key.text.empty() ? std::string("empty: ") + missing : printable(key.text);
}

// Shows the number of characters and never the text, so the output can be passed on without giving
// the password away.
std::string passwordText(const valdrin::SettingsKey& key) {
    if (!key.found)
        return "not set: an empty password is sent";
    const std::size_t length = characterCount(key.text);
    if (length == 0)
        return "empty: an empty password is sent";
    return "*** (" + std::to_string(length) + (length == 1 ? " character)" : " characters)");
}

constexpr char missingFile[] = "not found, so a call sends an empty user name and password";

// Why the file at `path` gives a call nothing to send, or empty when it
// gives one settings (none there gives the defaults): the library's own
// verdict.
std::string fileProblem(const std::string& path, const valdrin::SettingsInspection* inspection) {
    if (path.empty())
        return "the library cannot tell where it lies, so its calls fail";
    if (inspection && !inspection->fileProblem.empty())
        return inspection->fileProblem + ", so a call fails and sends nothing";
    return {};
}

}  // namespace

int checkLibrary(const Library& library) {
    line("library", library.filePath());
    const std::string version = library.version();
    line("version", version.empty() ? "unknown (the library carries no version)" : version);

    const std::string path = valdrin::settingsFileOf(library.module());
    const FileAccess access = path.empty() ? FileAccess{} : checkFileAccess(path);
    std::optional<valdrin::SettingsInspection> settings;
    if (!path.empty())
        settings.emplace(valdrin::inspectSettings(path));
    const std::string problem = fileProblem(path, settings ? &*settings : nullptr);
    line("settings file", path.empty() ? std::string("unknown") : systemPath(path));
    if (problem.empty() && !access.exists)
        warning(missingFile);
    else
        line("", problem.empty() ? "found, readable" : problem);
    if (problem.empty() && !access.otherReaders.empty())
        warning("others than its owner may read it (" + access.otherReaders + "), and it holds a password: " +
                access.privateCommand);
    const std::string encoding = problem.empty() ? encodingWarning(access, *settings) : std::string();
    if (!encoding.empty())
        warning(encoding);
    if (problem.empty() && access.exists && encoding.empty() && !settings->timeout.found &&
        !settings->user.found && !settings->password.found)
        warning("no TIMEOUT, USER or PASSWORD in a [CFG] section: a call sends the defaults; the keys must "
                "follow a line [CFG]");

    // Values a call cannot send as they are make it fail too.
    const bool callable = problem.empty() && settings->values.problem.empty();
    if (problem.empty()) {
        line("USER", keyText(settings->user, "an empty user name is sent"));
        if (settings->user.text.empty())
            warning("the service is asked to close the session of no user");
        if (settings->user.cut)
            warning(std::string("USER is longer than a call takes: it sends only its first ") + userLimit);
        line("PASSWORD", passwordText(settings->password));
        if (settings->password.cut)
            warning(std::string("PASSWORD is longer than a call takes: it sends only its first ") + passwordLimit +
                    ", and a cut password is a wrong one");
        if (callable && !isUtf8(settings->values.password))
            warning(passwordBytesWarning(access));
        const TimeoutMeaning timeout =
            timeoutMeaning(settings->timeout.text, settings->timeoutReading, settings->values.timeout);
        line("TIMEOUT", timeout.text);
        for (const std::string& text : timeout.warnings)
            warning(text);
        if (!callable)
            line("problem", settings->values.problem + ", so a call fails and sends nothing");
    }

    // As the library carries them: a library built for another service shows
    // that service.
    const std::string endpoint = library.endpoint(), serviceNamespace = library.serviceNamespace();
    line("endpoint", endpoint.empty() ? "unknown (the library does not carry it)" : endpoint);
    line("namespace", serviceNamespace.empty() ? "unknown (the library does not carry it)" : serviceNamespace);
    writeOut(callable ? "a call can be made: valdrin-close without --check makes it\n"
                      : "no call can be made: see the settings file above\n");
    return callable ? 0 : 1;
}

// Only a note: it returns nothing, so the caller goes on to the call either way.
void warnOfMissingSettings(const Library& library) {
    const std::string path = valdrin::settingsFileOf(library.module());
    if (path.empty())
        return;  // the library reports that itself
    // A file that is there but cannot be read the library reports itself.
    const FileAccess access = checkFileAccess(path);
    if (!access.exists)
        writeError("valdrin-close: warning: settings file " + systemPath(path) + " " + missingFile +
                   " (valdrin-close --check shows more)\n");
}

bool settingsRefused(const Library& library) {
    const std::string path = valdrin::settingsFileOf(library.module());
    return path.empty() || !valdrin::inspectSettings(path).values.problem.empty();
}

}  // namespace tool
