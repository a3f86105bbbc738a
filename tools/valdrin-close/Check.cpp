#include "Check.h"

#include "FileAccess.h"
#include "Host.h"
#include "SettingsFile.h"
#include "SettingsText.h"

#include <algorithm>
#include <string>

namespace tool {
namespace {

void line(const std::string& label, const std::string& value) {
    std::string padded = label.empty() ? label : label + ":";
    padded.resize(std::max<std::size_t>(padded.size() + 1, 15), ' ');
    writeOut(padded + value + "\n");
}

void warning(const std::string& text) { writeOut("  warning: " + text + "\n"); }

std::string keyText(const valdrin::SettingsKey& key, const char* missing) {
    if (!key.found)
        return std::string("not set: ") + missing;
    return key.text.empty() ? std::string("empty: ") + missing : printable(key.text);
}

std::string passwordText(const valdrin::SettingsKey& key) {
    if (!key.found)
        return "not set: an empty password is sent";
    const std::size_t length = characterCount(key.text);
    if (length == 0)
        return "empty: an empty password is sent";
    return "*** (" + std::to_string(length) + (length == 1 ? " character)" : " characters)");
}

// Why no call can be made with `path`'s file, or empty when one can.
std::string settingsProblem(const std::string& path, const FileAccess& access) {
    if (path.empty())
        return "the library cannot tell where it lies, so its calls fail";
    if (!access.exists)
        return "not found, so a call sends an empty user name and password";
    if (!access.readable)
        return "cannot be read (" + access.readError + "), so a call sends an empty user name and password";
    return {};
}

}  // namespace

int checkLibrary(const Library& library) {
    line("library", library.filePath());
    const std::string version = library.version();
    line("version", version.empty() ? "unknown (the library carries no version)" : version);

    const std::string path = valdrin::settingsFileOf(library.module());
    const FileAccess access = path.empty() ? FileAccess{} : checkFileAccess(path);
    const std::string problem = settingsProblem(path, access);
    line("settings file", path.empty() ? std::string("unknown") : systemPath(path));
    line("", problem.empty() ? "found, readable" : problem);
    if (!access.otherReaders.empty())
        warning("others than its owner may read it (" + access.otherReaders + "), and it holds a password: " +
                access.privateCommand);

    if (problem.empty()) {
        const valdrin::SettingsInspection settings = valdrin::inspectSettings(path);
        line("USER", keyText(settings.user, "an empty user name is sent"));
        line("PASSWORD", passwordText(settings.password));
        const TimeoutMeaning timeout =
            timeoutMeaning(settings.timeout.found, settings.timeout.text, settings.values.timeout);
        line("TIMEOUT", timeout.text);
        if (!timeout.warning.empty())
            warning(timeout.warning);
    }

    line("endpoint", VALDRIN_SERVICE_ENDPOINT " (this program's build)");
    line("namespace", VALDRIN_SERVICE_NAMESPACE " (this program's build)");
    writeOut(problem.empty() ? "a call can be made: valdrin-close without --check makes it\n"
                             : "no call can be made: see the settings file above\n");
    return problem.empty() ? 0 : 1;
}

void warnOfMissingSettings(const Library& library) {
    const std::string path = valdrin::settingsFileOf(library.module());
    if (path.empty())
        return;  // the library reports that itself
    const FileAccess access = checkFileAccess(path);
    const std::string problem = settingsProblem(path, access);
    if (!problem.empty())
        writeError("valdrin-close: warning: settings file " + systemPath(path) + " " + problem +
                   " (valdrin-close --check shows more)\n");
}

}  // namespace tool
