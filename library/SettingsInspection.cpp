#include "SettingsInspection.h"

#include "ModuleLocation.h"
#include "Wipe.h"
#include "platform/Paths.h"
#include "platform/ProfileSection.h"

namespace valdrin {

std::string settingsFileOf(const void* module) {
    const ModuleLocation location = makeModuleLocation(platform::moduleFileName(module));
    return location.directory.empty() ? std::string() : settingsPath(location);
}

SettingsInspection::~SettingsInspection() { wipe(password.text); }

SettingsInspection inspectSettings(const std::string& path) {
    const platform::ProfileSection section(path, settingsSection);
    SettingsInspection inspection{settingsOf(section, path), section.problem(), {}, {}, {}, {}};
    const auto take = [&section](const char* key, SettingsKey& into) {
        into.found = section.has(key);
        if (into.found)
            into.text = section.readCharacters(key, &into.cut);
    };
    take("TIMEOUT", inspection.timeout);
    take("USER", inspection.user);
    take("PASSWORD", inspection.password);
    inspection.timeoutReading = section.readInteger("TIMEOUT");
    // What a call sends of the password is its bytes, which may be cut
    // where its characters are not.
    std::string bytes;
    section.readBytes("PASSWORD", bytes, &inspection.password.cut);
    wipe(bytes);
    return inspection;
}

}  // namespace valdrin
