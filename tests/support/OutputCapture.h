#pragma once

// Captures what is written to a standard stream of the process (stderr by
// default, or stdout) while the object lives: at the file descriptor beneath
// the C stream, so that a library's fprintf(stderr, ...) lands here too.

#include <string>

namespace valdrin::test {

// `text` as written through a text-mode stream, with its line ends as they
// were given: on Windows each CR LF becomes LF again; elsewhere unchanged.
std::string withUnixLineEnds(std::string text);

class OutputCapture {
  public:
    static constexpr int standardOutput = 1;
    static constexpr int standardError = 2;

    explicit OutputCapture(int descriptor = standardError);
    ~OutputCapture();  // restores the stream
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Restores the stream and returns what was written, with Unix line ends.
    std::string finish();
    // After finish(): the bytes that were written, as they reached the file.
    const std::string& bytes() const { return bytes_; }

  private:
    int descriptor_;
    std::string file_;
    int saved_ = -1;
    std::string bytes_;
    std::string text_;
};

}  // namespace valdrin::test
