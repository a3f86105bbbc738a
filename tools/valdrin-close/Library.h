#pragma once

// The library loaded as a host loads it, and what can be learnt of it
// without calling it.

#include "Valdrin.h"
#include "platform/Paths.h"

#include <string>

namespace tool {

using CloseTramok = decltype(&Valdrin_API_closeTramok);

class Library {
  public:
    // Loads the file at `path` and finds the export; else error() says why.
    explicit Library(const std::string& path);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool usable() const { return closeTramok_ != nullptr; }
    const std::string& error() const { return error_; }
    CloseTramok closeTramok() const { return closeTramok_; }

    // The full path of the file the system loaded, as the library finds its
    // own.
    std::string filePath() const { return valdrin::platform::moduleFileName(module()); }
    // The version the library carries (the DLL's version resource, the
    // shared object's version note); empty when it carries none.
    std::string version() const;
    // The endpoint the library calls and the service namespace it speaks, as
    // it carries them beside its version; empty when it carries none.
    std::string endpoint() const;
    std::string serviceNamespace() const;
    // What settingsFileOf takes for this library.
    const void* module() const;

  private:
    std::string carried(int which) const;  // 1 version, 2 endpoint, 3 namespace

    void* handle_ = nullptr;
    CloseTramok closeTramok_ = nullptr;
    std::string error_;
};

}  // namespace tool
