#include "../Library.h"
#include "Text.h"

#include <windows.h>

#include <cstring>

namespace tool {
namespace {

HMODULE moduleOf(void* handle) { return static_cast<HMODULE>(handle); }

}  // namespace

Library::Library(const std::string& path) {
    const std::wstring wide = toWide(path);
    handle_ = LoadLibraryW(wide.c_str());
    if (!handle_) {
        error_ = "cannot load " + path + ": " + systemMessage(GetLastError(), wide);
        return;
    }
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
std::string Library::version() const {
    const HRSRC resource = FindResourceW(moduleOf(handle_), MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));
    const HGLOBAL loaded = resource ? LoadResource(moduleOf(handle_), resource) : nullptr;
    const auto* data = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    const DWORD size = resource ? SizeofResource(moduleOf(handle_), resource) : 0;
    constexpr std::size_t fixedAt = (3 * sizeof(WORD) + sizeof L"VS_VERSION_INFO" + 3) / 4 * 4;
    VS_FIXEDFILEINFO fixed{};
    if (!data || size < fixedAt + sizeof fixed)
        return {};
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

const void* Library::module() const { return handle_; }

}  // namespace tool
