#pragma once

// What a ProfileSection holds on POSIX: the whole file and its section's
// lines, read by the library's own reader.

#include "ProfileFormat.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace valdrin::platform {

// Memory for a file's bytes that nothing fills beforehand (the reads fill
// what is used), wiped whole when it is released or goes.
class FileBuffer {
  public:
    FileBuffer() = default;
    ~FileBuffer() { release(); }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    char* data() { return bytes_.get(); }
    std::size_t capacity() const { return capacity_; }
    // Room for `capacity` bytes, the first `kept` of the old ones (at most
    // both capacities) moved there. Throws std::bad_alloc.
    void resize(std::size_t capacity, std::size_t kept);
    void release();

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
};

struct ProfileSectionState {
    FileBuffer file;                    // the whole file
    std::string_view contents;          // its text: the file less a UTF-8 mark
    std::vector<ProfileEntry> entries;  // its section's lines, pointing into it
};

}  // namespace valdrin::platform
