#include "../FileAccess.h"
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

// Without a byte-order mark the system reads the file in the ANSI code page,
// so UTF-8 without one (Notepad's default) gives "jÃ¶rg" for "jörg". The
// only mark the system reads is UTF-16 LE's (a file with another the
// library refuses, and says so itself).
std::string encodingWarning(const FileAccess& access) {
    if (access.nonAscii && !access.byteOrderMark)
        return "it holds non-ASCII text but no byte-order mark, so it is read in the ANSI code page; "
               "if it is UTF-8, save it as UTF-16 LE (Notepad: \"UTF-16 LE\" or \"Unicode\")";
    return {};
}

}  // namespace tool
