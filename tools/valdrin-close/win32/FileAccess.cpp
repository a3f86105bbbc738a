#include "../FileAccess.h"
#include "../SettingsText.h"
#include "Text.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace tool {
namespace {

constexpr ACCESS_MASK readRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    BYTE known[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof known;
    return CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(sid, known);
}

std::string accountName(PSID sid) {
    wchar_t name[256], domain[256];
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
        return toUtf8(*domain ? std::wstring(domain) + L"\\" + name : std::wstring(name));
    wchar_t* text = nullptr;
    std::string shown = ConvertSidToStringSidW(sid, &text) ? toUtf8(text) : "an unknown account";
    LocalFree(text);
    return shown;
}

// The accounts other than the file's owner, SYSTEM and Administrators that
// the file's access list lets read it (allowing entries only: an entry that
// denies comes first in an ordered list and is not weighed here).
std::string otherReadersOf(const std::wstring& path) {
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS)
        return {};
    std::string readers;
    if (!list) {
        readers = "it has no access list: everyone";
    } else {
        for (DWORD i = 0; i < list->AceCount; ++i) {
            void* entry = nullptr;
            if (!GetAce(list, i, &entry))
                continue;
            const auto* header = static_cast<const ACE_HEADER*>(entry);
            if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
                continue;
            const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
            PSID sid = const_cast<DWORD*>(&allowed->SidStart);
            if (!(allowed->Mask & readRights) || (owner && EqualSid(sid, owner)) ||
                isWellKnown(sid, WinLocalSystemSid) || isWellKnown(sid, WinBuiltinAdministratorsSid))
                continue;
            readers += (readers.empty() ? "" : ", ") + accountName(sid);
        }
    }
    LocalFree(descriptor);
    return readers;
}

}  // namespace

// A "." step, as in "C:\Apps\.\Valdrin.ini", is left out (not the "\\.\"
// that starts a device path).
std::string systemPath(const std::string& path) {
    std::string shown = path;
    for (std::size_t dot; (dot = shown.find("\\.\\", 2)) != std::string::npos;)
        shown.erase(dot, 2);
    return shown;
}

FileAccess checkFileAccess(const std::string& path) {
    const std::wstring wide = toWide(path);
    FileAccess access;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        access.exists = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
        return access;
    }
    access.exists = true;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return access;
    access.otherReaders = otherReadersOf(wide);
    if (!access.otherReaders.empty())
        access.privateCommand = "icacls \"" + systemPath(path) + "\" /inheritance:r /grant:r \"%USERNAME%:F\"";
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        unsigned char bytes[4096];  // the settings file is a few lines: its first bytes tell
        DWORD size = 0;
        if (ReadFile(file, bytes, sizeof bytes, &size, nullptr))
            markEncoding(access, bytes, size);
        CloseHandle(file);
        SecureZeroMemory(bytes, sizeof bytes);  // it holds the password
    }
    return access;
}

const char* const userLimit = "254 UTF-16 units (characters; one beyond U+FFFF takes two)";
const char* const passwordLimit = "254 bytes in the ANSI code page";

// Without a byte-order mark the system reads the file in the ANSI code page,
// so UTF-8 without one (Notepad's default) gives "jÃ¶rg" for "jörg". That
// touches only USER, which is sent as characters: PASSWORD is sent as the
// file's own bytes then, and as the code page's bytes of its characters
// with a mark. The only mark the system reads is UTF-16 LE's (a file with
// another the library refuses, and says so itself).
std::string encodingWarning(const FileAccess& access, const valdrin::SettingsInspection& settings) {
    if (access.utf16WithoutMark)
        return "it looks like UTF-16 without a byte-order mark (a NUL byte beside every letter), which the "
               "system reads in the ANSI code page: a call finds no USER, PASSWORD or TIMEOUT in it; save it "
               "with its mark (Notepad: \"UTF-16 LE\")";
    if (access.byteOrderMark || !hasNonAscii(settings.user.text))
        return {};
    std::string warning =
        "USER holds non-ASCII text but the file has no byte-order mark, so it is read in the ANSI code page; "
        "if it is UTF-8, save it as UTF-16 LE (Notepad: \"UTF-16 LE\" or \"Unicode\")";
    if (hasNonAscii(settings.password.text))
        warning += "; PASSWORD, non-ASCII too, then goes out in the code page's bytes of its characters, no "
                   "longer in the file's own bytes";
    return warning;
}

std::string passwordBytesWarning(const FileAccess& access) {
    const std::string codePage = "the ANSI code page (" + std::to_string(GetACP()) + ")";
    if (access.byteOrderMark)
        return "PASSWORD goes out in the bytes of " + codePage +
               ", not in UTF-8: with a byte-order mark the system reads the file's characters, and a call sends "
               "them in the code page; a service that compares the password in UTF-8 denies it";
    return "PASSWORD goes out as the file's own bytes, which are not UTF-8 (the file is written in " + codePage +
           "?); a service that compares the password in UTF-8 denies it; if it does, save the file as UTF-8 "
           "without a byte-order mark";
}

}  // namespace tool
