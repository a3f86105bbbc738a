#include "../ProfileSection.h"
#include "../../Wipe.h"
#include "../ProfileRules.h"
#include "WideText.h"
#include "../../Utf8.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace valdrin::platform {
namespace {

// `path` in the long-path form ("\\?\C:\..." or "\\?\UNC\server\...") that
// the file functions take however long it is, when it is too long for
// their plain form. That form is taken as written: the "." step before the
// file's name goes.
std::wstring openablePath(const std::wstring& path) {
    if (path.size() < MAX_PATH)
        return path;
    std::wstring whole = path;
    for (std::size_t dot; (dot = whole.find(L"\\.\\", 2)) != std::wstring::npos;)
        whole.erase(dot, 2);
    return whole.compare(0, 2, L"\\\\") == 0 ? L"\\\\?\\UNC" + whole.substr(1) : L"\\\\?\\" + whole;
}

// The name to give the profile functions, which take at most MAX_PATH
// characters in the plain form: a longer name in its short (8.3) form,
// where the volume keeps one that fits, else in the long-path form.
std::wstring profilePath(const std::wstring& path, const std::wstring& openable) {
    if (openable.size() < MAX_PATH)
        return path;
    const DWORD size = GetShortPathNameW(openable.c_str(), nullptr, 0);
    if (size == 0)
        return openable;
    std::wstring shorter(size, L'\0');
    const DWORD length = GetShortPathNameW(openable.c_str(), shorter.data(), size);
    if (length == 0 || length >= size)
        return openable;
    shorter.resize(length);
    const std::wstring prefix = L"\\\\?\\";
    if (shorter.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        shorter.replace(0, 8, L"\\\\");
    else if (shorter.compare(0, prefix.size(), prefix) == 0)
        shorter.erase(0, prefix.size());
    return shorter.size() < MAX_PATH ? shorter : openable;
}

// The system's text for `error`, in UTF-8, with its number.
std::string systemText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length && text ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                                message.back() == L'.'))
        message.pop_back();
    const std::string number = "error " + std::to_string(error);
    return message.empty() ? number : toUtf8(message.data(), message.size()) + " (" + number + ")";
}

std::string unreadable(DWORD error) { return "cannot be read: " + systemText(error); }

std::string tooLarge() { return "is larger than " + std::to_string(profileSizeLimit) + " bytes"; }

bool isAbsence(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Windows' profile functions read a file that begins with UTF-16 LE's
// byte-order mark as UTF-16 LE and any other in the ANSI code page: a
// UTF-8 mark becomes characters of the first line, hiding a section named
// there, and UTF-16 BE comes out as bytes and NULs. Such a file is refused,
// with how to save it, rather than read as other settings than it holds.
// (Wine's profile functions read both marks.)
std::string markProblem(HANDLE file) {
    unsigned char start[3] = {};
    DWORD read = 0;
    if (!ReadFile(file, start, sizeof start, &read, nullptr))
        return unreadable(GetLastError());
    const char* mark = read == 3 && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF ? "UTF-8"
                       : read >= 2 && start[0] == 0xFE && start[1] == 0xFF                   ? "UTF-16 BE"
                                                                                               : nullptr;
    if (!mark)
        return {};
    return std::string("begins with a ") + mark +
           " byte-order mark, which Windows does not read: save it as UTF-16 LE (Notepad: \"UTF-16 LE\" or "
           "\"Unicode\"), or as ANSI if it holds only ASCII characters";
}

// The file opened for reading, sharing it as the profile functions need,
// and held while they read it so that it cannot be removed in between;
// closed when the object goes.
class HeldFile {
  public:
    explicit HeldFile(const std::wstring& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)),
          error_(handle_ == INVALID_HANDLE_VALUE ? GetLastError() : 0) {}
    ~HeldFile() {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    HANDLE handle() const { return handle_; }
    DWORD error() const { return error_; }  // why it is not open

  private:
    HANDLE handle_;
    DWORD error_;
};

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

// Whether the profile functions find any section in the file: for a path
// in the long-path form, which not every system's profile functions open,
// tells a file they could not open (no section) from one without [CFG].
bool hasSections(const std::wstring& path) {
    wchar_t names[4];
    return GetPrivateProfileSectionNamesW(names, 4, path.c_str()) > 0;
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

// The UTF-16 units that text in the ANSI code page stands for.
std::size_t ansiUnits(const std::string& bytes) {
    return bytes.empty() ? 0
                         : static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, bytes.data(),
                                                                        static_cast<int>(bytes.size()), nullptr, 0));
}

}  // namespace

// What the system can tell of the file before the profile functions read
// it (which give an empty section for a file they cannot open): whether it
// is there and a folder, whether it opens for reading, its kind and size,
// and whether it begins with a byte-order mark they do not read.
ProfileSection::ProfileSection(const std::string& path, const char* section) {
    const std::wstring wide = toWide(path);
    const std::wstring openable = openablePath(wide);
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExW(openable.c_str(), GetFileExInfoStandard, &attributes)) {
        const DWORD error = GetLastError();
        if (!isAbsence(error))
            problem_ = unreadable(error);
        return;
    }
    if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        problem_ = "is a folder";
        return;
    }
    const HeldFile file(openable);
    if (file.handle() == INVALID_HANDLE_VALUE) {
        if (!isAbsence(file.error()))  // gone since: as if never there
            problem_ = unreadable(file.error());
        return;
    }
    if (GetFileType(file.handle()) != FILE_TYPE_DISK) {
        problem_ = "is not a regular file";
        return;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.handle(), &size)) {
        problem_ = unreadable(GetLastError());
        return;
    }
    if (static_cast<ULONGLONG>(size.QuadPart) > profileSizeLimit) {
        problem_ = tooLarge();
        return;
    }
    if (!(problem_ = markProblem(file.handle())).empty())
        return;
    const std::wstring name = profilePath(wide, openable);
    state_.entries = readEntries(name, section);
    if (state_.entries.empty() && name.size() >= MAX_PATH && size.QuadPart > 0 && !hasSections(name))
        problem_ = "cannot be read: the profile functions do not open a path this long";
}

ProfileSection::~ProfileSection() { wipe(state_.entries); }

bool ProfileSection::has(const char* key) const { return findValue(state_.entries, key).has_value(); }

std::optional<ProfileInteger> ProfileSection::readInteger(const char* key) const {
    const auto value = findValue(state_.entries, key);
    if (!value)
        return std::nullopt;
    return profileIntegerValue(*value);
}

// The cut is by UTF-16 units, as the profile functions count.
std::string ProfileSection::readCharacters(const char* key, bool* cut) const {
    const auto value = findValue(state_.entries, key);
    if (cut)
        *cut = false;
    if (!value)
        return {};
    std::wstring text = textOf(*value);
    if (text.size() == textCapacity - 1 && isHighSurrogate(text.back()) && value->size() > text.size())
        text.pop_back();  // a character the cut splits: left out
    if (cut)
        *cut = profileTextLength(*value) > text.size();
    std::string characters = toUtf8(text.data(), text.size());
    wipe(text);
    return characters;
}

// The cut is by bytes in the code page, after the cut by units.
std::string ProfileSection::readBytes(const char* key, std::string& bytes, bool* cut) const {
    bytes.clear();
    if (cut)
        *cut = false;
    const auto value = findValue(state_.entries, key);
    if (!value)
        return {};
    std::wstring text = textOf(*value);
    bool exact = true;
    bytes = toAnsi(text.data(), text.size(), textCapacity - 1, &exact);
    if (cut)
        *cut = profileTextLength(*value) > text.size() || (exact && ansiUnits(bytes) < text.size());
    wipe(text);
    if (exact)
        return {};
    wipeMemory(bytes.data(), bytes.size());
    bytes.clear();
    return "has characters that the ANSI code page (" + std::to_string(GetACP()) + ") cannot hold";
}

}  // namespace valdrin::platform
