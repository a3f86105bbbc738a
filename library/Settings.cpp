#include "Settings.h"

#include "Secret.h"
#include "platform/Platform.h"

namespace valdrin {

Settings settingsOf(const platform::ProfileSection& section) {
    Settings settings;
    if (!section.problem().empty()) {
        settings.problem = "Valdrin.ini " + section.problem();
        return settings;
    }
    settings.timeout = section.readInt("TIMEOUT", 0);
    settings.user = section.readCharacters("USER");
    // The bytes are made where they stay: no copy of the password is left
    // behind.
    const std::string problem = section.readBytes("PASSWORD", settings.password);
    if (!problem.empty())
        settings.problem = "PASSWORD in Valdrin.ini " + problem;
    return settings;
}

Settings readSettings(const std::string& path) {
    const platform::ProfileSection section(path, settingsSection);
    return settingsOf(section);
}

Settings::~Settings() { wipe(password); }

}  // namespace valdrin
