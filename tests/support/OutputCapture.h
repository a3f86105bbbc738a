#pragma once

// Captures what is written to a standard stream of the process (stderr by
// default, or stdout) while the object lives: at the file descriptor beneath
// the C stream, so that a library's fprintf(stderr, ...) lands here too.

#include <string>

namespace valdrin::test {

// `text` with every run of CRs before an LF dropped, as captured reports
// are compared.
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

  private:
    int descriptor_;
    std::string file_;
    int saved_ = -1;
    std::string text_;
};

}  // namespace valdrin::test
