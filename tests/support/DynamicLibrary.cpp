/*
 * Holds one load of a shared library and gives it back exactly once, by unload or by the
 * destructor, whichever comes first. A null handle means nothing is held, and moving hands the
 * load on by leaving null behind.
 */
#include "DynamicLibrary.h"

#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace valdrin::test {

DynamicLibrary::DynamicLibrary(const std::filesystem::path& file) {
#ifdef _WIN32
    handle_ = reinterpret_cast<void*>(LoadLibraryW(file.c_str()));
    if (!handle_)
        throw std::runtime_error("LoadLibraryW(" + file.u8string() + ") failed: " + std::to_string(GetLastError()));
#else
    // RTLD_NOW resolves undefined functions here, so a missing one fails the load and not a later
    // call.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw std::runtime_error(std::string("dlopen failed: ") + dlerror());
#endif
}

DynamicLibrary::~DynamicLibrary() { unload(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    // Without this check, a self-move would unload the library and end up with a null handle.
    if (this != &other) {
        unload();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void DynamicLibrary::unload() {
    if (!handle_)
        return;
#ifdef _WIN32
    FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
    handle_ = nullptr;
}

void* DynamicLibrary::symbol(const char* name) const {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

bool isLoaded(const std::filesystem::path& file) {
#ifdef _WIN32
    return GetModuleHandleW(file.c_str()) != nullptr;
#else
    // RTLD_NOLOAD loads nothing, but a handle it returns counts as one more reference. The dlclose
    // gives that back; otherwise asking would itself keep the library loaded.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
#endif
}

std::string sharedLibraryName(const std::string& base) {
#ifdef _WIN32
    return base + ".dll";
#else
    return "lib" + base + ".so";
#endif
}

}  // namespace valdrin::test
