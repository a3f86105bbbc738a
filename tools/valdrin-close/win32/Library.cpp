/*
 * Loads the library and reads the texts it carries from its version resource. The version number
 * comes from the resource of the loaded module, the endpoint and the namespace from that of the
 * file on disk, looked up by name. Both ways give an empty string when something is absent. The
 * module stays loaded until destruction, so the function pointer must not outlive the object.
 */
#include "../Library.h"
#include "Text.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace tool {
namespace {

HMODULE moduleOf(void* handle) { return static_cast<HMODULE>(handle); }

// A string value of the version resource of the file at `path`, under the
// language and code page the resource is written in (U.S. English, UTF-16).
std::string stringValue(const std::string& path, const wchar_t* name) {
    const std::wstring file = toWide(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<unsigned char> block(size);
    // A size of 0 means there is no version resource to read; it is tested first, as the block is
    // then empty.
    if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, block.data()))
        return {};
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;  // in characters, its NUL included
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || length == 0)
        return {};
    // The value points into block, so it is copied out before block goes; wcsnlen ends the copy at
    // the first NUL, or at length if there is none.
    const auto* text = static_cast<const wchar_t*>(value);
    return toUtf8(std::wstring(text, wcsnlen(text, length)));
}

}  // namespace

Library::Library(const std::string& path) {
    const std::wstring wide = toWide(path);
    handle_ = LoadLibraryW(wide.c_str());
    if (!handle_) {
        error_ = "cannot load " + path + ": " + systemMessage(GetLastError(), wide);
        return;
    }
    // A missing function leaves the module loaded but sets the error; the destructor still frees
    // it.
    closeTramok_ = reinterpret_cast<CloseTramok>(
        reinterpret_cast<void*>(GetProcAddress(moduleOf(handle_), "Valdrin_API_closeTramok")));
    if (!closeTramok_)
        error_ = path + " has no Valdrin_API_closeTramok: " + systemMessage(GetLastError(), wide);
}

Library::~Library() {
    if (handle_)
        FreeLibrary(moduleOf(handle_));
}

// The fixed part of the module's own version resource: VS_VERSIONINFO's
// header (three WORDs), its key L"VS_VERSION_INFO" and padding to 32 bits.
std::string Library::carried(int which) const {
    if (which == 2)
        return stringValue(filePath(), L"ServiceEndpoint");
    if (which == 3)
        return stringValue(filePath(), L"ServiceNamespace");

    // What these calls return belongs to the module and needs no freeing. Each step is skipped if
    // the one before failed, which leaves data null.
    const HRSRC resource = FindResourceW(moduleOf(handle_), MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));
    const HGLOBAL loaded = resource ? LoadResource(moduleOf(handle_), resource) : nullptr;
    const auto* data = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    const DWORD size = resource ? SizeofResource(moduleOf(handle_), resource) : 0;
    // 6 bytes of WORDs and 32 of key, its NUL included, make 38, rounded up to 40.
    constexpr std::size_t fixedAt = (3 * sizeof(WORD) + sizeof L"VS_VERSION_INFO" + 3) / 4 * 4;
    VS_FIXEDFILEINFO fixed{};
    if (!data || size < fixedAt + sizeof fixed)
        return {};
    // Copied, so that the fields are read from an aligned structure whatever the address of the
    // data.
    std::memcpy(&fixed, data + fixedAt, sizeof fixed);
    if (fixed.dwSignature != 0xFEEF04BD)
        return {};
    std::string version = std::to_string(HIWORD(fixed.dwFileVersionMS)) + "." +
                          std::to_string(LOWORD(fixed.dwFileVersionMS)) + "." +
                          std::to_string(HIWORD(fixed.dwFileVersionLS));
    if (LOWORD(fixed.dwFileVersionLS))
        version += "." + std::to_string(LOWORD(fixed.dwFileVersionLS));
    return version;
}

// On Windows the module's handle itself identifies it, so this holds even when the function wasn't
// found.
const void* Library::module() const { return handle_; }

}  // namespace tool
