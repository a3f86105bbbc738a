#pragma once

#include <filesystem>
#include <string>

namespace valdrin::test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `contents` byte for byte to `name` (UTF-8, may name a
    // subfolder) in the directory.
    std::filesystem::path write(const std::string& name, const std::string& contents) const;

  private:
    std::filesystem::path path_;
};

// `path` in the form the library's platform seam takes: UTF-8 on Windows,
// the file system's bytes on POSIX.
std::string platformPath(const std::filesystem::path& path);

}  // namespace valdrin::test
