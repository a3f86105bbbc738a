#include "Settings.h"

#include "Wipe.h"
#include "Utf8.h"
#include "platform/Paths.h"
#include "platform/ProfileSection.h"

#include <cstdio>
#include <string_view>

namespace valdrin {
namespace {

// Whether XML 1.0 can carry the character `code` (its Char production).
bool isXmlCharacter(std::uint32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

std::string hex(const char* format, std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
    return text;
}

// The first character of the UTF-8 `text` that XML 1.0 cannot carry, named
// ("U+0001"); empty when there is none. An unpaired surrogate, which the
// Windows reader hands over in the three bytes UTF-8 would give its code,
// is named by its code too.
std::string characterXmlCannotCarry(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::string_view rest = text.substr(at);
        const Character character = firstCharacter(rest);
        if (character.size > 1 || character.code < 0x80) {
            if (!isXmlCharacter(character.code))
                return hex("U+%04X", character.code);
            at += character.size;
            continue;
        }
        const auto byteAt = [rest](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
        if (rest.size() >= 3 && byteAt(0) == 0xED && byteAt(1) >= 0xA0 && byteAt(1) <= 0xBF &&
            (byteAt(2) & 0xC0) == 0x80)
            return hex("U+%04X", 0xD000u | (byteAt(1) & 0x3Fu) << 6 | (byteAt(2) & 0x3Fu));
        return hex("the byte 0x%02X", character.code);
    }
    return {};
}

// `path` as a report line shows it: without the "." step the library puts
// before the file's name, and with control characters escaped, so that the
// line stays one line.
std::string shownPath(const std::string& path) {
    std::string shown = path;
    const std::string dotStep = std::string(1, platform::pathSeparator) + "." + platform::pathSeparator;
    const auto dot = shown.rfind(dotStep);
    if (dot != std::string::npos)
        shown.erase(dot, 2);
    std::string escaped;
    for (std::size_t at = 0; at < shown.size();) {
        const Character character = firstCharacter(std::string_view(shown).substr(at));
        const bool control = character.code < 0x20 || (character.code >= 0x7F && character.code < 0xA0);
        for (std::size_t i = 0; i < character.size; ++i)
            escaped += control ? hex("\\x%02x", static_cast<unsigned char>(shown[at + i])) : std::string(1, shown[at + i]);
        at += character.size;
    }
    return escaped;
}

}  // namespace

Settings settingsOf(const platform::ProfileSection& section, const std::string& path) {
    Settings settings;
    if (!section.problem().empty()) {
        settings.problem = shownPath(path) + " " + section.problem();
        return settings;
    }
    settings.timeout = section.readInt("TIMEOUT", 0);
    settings.user = section.readCharacters("USER");
    const std::string uncarried = characterXmlCannotCarry(settings.user);
    if (!uncarried.empty()) {
        settings.problem = "USER in Valdrin.ini has a character that XML 1.0 cannot carry (" + uncarried + ")";
        return settings;
    }
    // The bytes are made where they stay: no copy of the password is left
    // behind.
    const std::string problem = section.readBytes("PASSWORD", settings.password);
    if (!problem.empty())
        settings.problem = "PASSWORD in Valdrin.ini " + problem;
    return settings;
}

Settings readSettings(const std::string& path) {
    const platform::ProfileSection section(path, settingsSection);
    return settingsOf(section, path);
}

Settings::~Settings() { wipe(password); }

}  // namespace valdrin
