/*
 * Resolves the path of the settings file from a module's location, and inspects the file in two
 * steps: readSettings yields the values, then Profile looks up the text of each key. A key that is
 * not found keeps its defaults.
 */
#include "SettingsFile.h"

#include "ModuleLocation.h"
#include "Secret.h"
#include "platform/Platform.h"

namespace valdrin {

std::string settingsFileOf(const void* module) {
    const ModuleLocation location = makeModuleLocation(platform::moduleFileName(module));
    return resolvePath(".\\Valdrin.ini", location);
}

SettingsInspection::~SettingsInspection() { wipe(password.text); }

SettingsInspection inspectSettings(const std::string& path) {
    SettingsInspection inspection{readSettings(path), {}, {}, {}};
    const platform::Profile profile(path);
    const auto take = [&profile](const char* key, SettingsKey& into) {
        if (auto text = profile.findString("CFG", key)) {
            into.found = true;
            // Swapping takes over a long text's buffer instead of copying it; the string left
            // behind is wiped, as this step handles PASSWORD too.
            into.text.swap(*text);
            wipe(*text);
        }
    };
    take("TIMEOUT", inspection.timeout);
    take("USER", inspection.user);
    take("PASSWORD", inspection.password);
    return inspection;
}

}  // namespace valdrin
