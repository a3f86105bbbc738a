#include "../Platform.h"
#include "../ProfileRules.h"
#include "WideText.h"

#include <windows.h>

#include <string_view>

namespace valdrin::platform {
namespace {

constexpr std::size_t textCapacity = 255;  // the buffer the profile functions' callers offer: 254 and a NUL

// The profile functions take at most MAX_PATH characters, so a longer name
// is given in its short (8.3) form, where the volume keeps one.
std::wstring profilePath(const std::string& path) {
    std::wstring wide = toWide(path);
    if (wide.size() < MAX_PATH)
        return wide;
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0)
        return wide;
    std::wstring shorter(size, L'\0');
    const DWORD length = GetShortPathNameW(wide.c_str(), shorter.data(), size);
    if (length == 0 || length >= size)
        return wide;
    shorter.resize(length);
    return shorter;
}

void wipe(std::wstring& text) {
    text.resize(text.capacity());
    wipeMemory(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

// The section's entries, "name=value" (or a bare "name" for a line without
// "="), each ended by NUL, as one GetPrivateProfileSectionW gives them. The
// buffer grows until the whole section fits: the function says it did not
// by filling all but two units.
std::wstring readEntries(const std::wstring& path, const char* section) {
    const std::wstring name = toWide(section);
    std::wstring entries(4096, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(entries.size());
        const DWORD length = GetPrivateProfileSectionW(name.c_str(), entries.data(), size, path.c_str());
        if (length + 2 < size) {
            entries.resize(length);
            return entries;
        }
        std::wstring larger(entries.size() * 2, L'\0');
        wipe(entries);
        entries.swap(larger);
    }
}

std::wstring_view trimmed(std::wstring_view text) {
    const auto isBlank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The raw value of the first entry named `key` (without regard to letter
// case, as the profile functions compare names), or nothing when there is
// none or that entry has no "=": the lookup of a single key finds the first
// line of its name, and a line without a value gives the default.
std::optional<std::wstring_view> findValue(const std::wstring& entries, const char* key) {
    const std::wstring wanted = toWide(key);
    for (std::size_t at = 0; at < entries.size();) {
        std::size_t end = entries.find(L'\0', at);
        if (end == std::wstring::npos)
            end = entries.size();
        const std::wstring_view entry(entries.data() + at, end - at);
        const auto equals = entry.find(L'=');
        const std::wstring_view name = trimmed(entry.substr(0, equals));
        if (CompareStringOrdinal(name.data(), static_cast<int>(name.size()), wanted.c_str(),
                                 static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL) {
            if (equals == std::wstring_view::npos)
                return std::nullopt;
            return trimmed(entry.substr(equals + 1));
        }
        at = end + 1;
    }
    return std::nullopt;
}

// The value as GetPrivateProfileStringW hands it into the 255 units offered.
std::wstring textOf(std::wstring_view value) { return profileText(value, textCapacity); }

bool isHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

ProfileSection::ProfileSection(const std::string& path, const char* section)
    : entries_(readEntries(profilePath(path), section)) {}

ProfileSection::~ProfileSection() { wipe(entries_); }

bool ProfileSection::has(const char* key) const { return findValue(entries_, key).has_value(); }

int ProfileSection::readInt(const char* key, int fallback) const {
    const auto value = findValue(entries_, key);
    if (!value)
        return fallback;
    const std::wstring text = profileText(*value, integerCapacity);
    return text.empty() ? fallback : profileInteger(std::wstring_view(text));
}

std::string ProfileSection::readCharacters(const char* key) const {
    const auto value = findValue(entries_, key);
    if (!value)
        return {};
    std::wstring text = textOf(*value);
    if (text.size() == textCapacity - 1 && isHighSurrogate(text.back()) && value->size() > text.size())
        text.pop_back();  // a character the cut splits: left out
    std::string characters = charactersToUtf8(text.data(), text.size());
    wipe(text);
    return characters;
}

std::string ProfileSection::readBytes(const char* key, std::string& bytes) const {
    bytes.clear();
    const auto value = findValue(entries_, key);
    if (!value)
        return {};
    std::wstring text = textOf(*value);
    bool exact = true;
    bytes = toAnsi(text.data(), text.size(), textCapacity - 1, &exact);
    wipe(text);
    if (exact)
        return {};
    wipeMemory(bytes.data(), bytes.size());
    bytes.clear();
    return "has characters that the ANSI code page (" + std::to_string(GetACP()) + ") cannot hold";
}

}  // namespace valdrin::platform
