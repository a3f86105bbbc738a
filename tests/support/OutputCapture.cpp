/*
 * Redirects a file descriptor into a temporary file and reads the file back when the capture ends.
 * The constructor keeps a duplicate of the original descriptor in saved_, and finish() puts it
 * back, loads the bytes and removes the file. A negative saved_ marks a finished capture, so the
 * destructor can call finish() again without effect.
 */
#include "OutputCapture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define open _open
#define close _close
#else
#include <unistd.h>
#endif

namespace valdrin::test {
namespace {

std::string captureFileName() {
    static int counter = 0;
    return (std::filesystem::temp_directory_path() /
            ("valdrin-output-" + std::to_string(reinterpret_cast<std::uintptr_t>(&counter)) + "-" +
             std::to_string(++counter) + ".txt"))
        .string();
}

}  // namespace

std::string withUnixLineEnds(std::string text) {
#ifdef _WIN32
    std::string out;
    out.reserve(text.size());
    // Drops a CR only when an LF follows directly; a lone CR stays, and CR CR LF becomes CR LF.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
#else
    return text;
#endif
}

OutputCapture::OutputCapture(int descriptor) : descriptor_(descriptor), file_(captureFileName()) {
    // Text still buffered from before the capture must reach the old target, or it would turn up
    // in the file.
    std::fflush(stdout);
    std::fflush(stderr);
    const int capture = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    saved_ = dup(descriptor_);
    if (capture < 0 || saved_ < 0 || dup2(capture, descriptor_) < 0)
        throw std::runtime_error("cannot capture output");
    close(capture);
}

OutputCapture::~OutputCapture() { finish(); }

std::string OutputCapture::finish() {
    if (saved_ < 0)
        return text_;
    // Buffered output belongs to the capture, so it is pushed out before the descriptor is
    // switched back.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_, descriptor_);
    close(saved_);
    saved_ = -1;
    {
        std::ifstream in(file_, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
    text_ = withUnixLineEnds(bytes_);
    return text_;
}

}  // namespace valdrin::test
