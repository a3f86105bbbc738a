#pragma once

// Loading a library at run time as a host does: dlopen or LoadLibraryW.

#include <filesystem>
#include <string>

namespace valdrin::test {

class DynamicLibrary {
  public:
    DynamicLibrary() = default;
    explicit DynamicLibrary(const std::filesystem::path& file);  // throws when it cannot load
    ~DynamicLibrary();  // unload()
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

    bool loaded() const { return handle_ != nullptr; }
    const void* handle() const { return handle_; }
    void unload();

    // The address of an exported function, or null.
    void* symbol(const char* name) const;
    template <typename Function>
    Function* function(const char* name) const {
        return reinterpret_cast<Function*>(symbol(name));
    }

  private:
    void* handle_ = nullptr;
};

// Whether the library `file` is loaded in this process, by anyone.
bool isLoaded(const std::filesystem::path& file);

// The file name the build gives a shared library: "libX.so" or "X.dll".
std::string sharedLibraryName(const std::string& base);

}  // namespace valdrin::test
