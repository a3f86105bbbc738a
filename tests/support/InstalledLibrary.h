#pragma once

// The real library copied into a fresh directory (or a folder inside it), as
// a host would install it, with or without a Valdrin.ini beside it, and
// loaded from there.

#include "DynamicLibrary.h"
#include "ExportType.h"
#include "TempDir.h"

#include "Valdrin.h"

#include <filesystem>
#include <optional>
#include <string>

namespace valdrin::test {

// What one call of the export gave.
struct Outcome {
    int result;
    int returnCode;      // the caller's integer after the call
    std::string report;  // what the call wrote to stderr
};

class InstalledLibrary {
  public:
    // `config`: the contents of Valdrin.ini; none: no file at all.
    // `folder`: where inside the fresh directory to install, UTF-8, with
    // "/" between its parts; empty: the directory itself.
    explicit InstalledLibrary(std::optional<std::string> config = std::nullopt, const std::string& folder = {});

    void writeConfig(const std::string& config) const;
    const TempDir& directory() const { return dir_; }
    const std::filesystem::path& file() const { return file_; }  // the installed copy

    // Calls the export with an integer holding `initial`, capturing stderr.
    Outcome close(int initial = 4242) const;
    // Calls the export with `returnCode` as given, without capturing.
    int call(int* returnCode) const;

  private:
    TempDir dir_;
    std::string folderName_;
    std::filesystem::path folder_;
    std::filesystem::path file_;
    DynamicLibrary library_;
    CloseTramok closeTramok_ = nullptr;
};

}  // namespace valdrin::test
