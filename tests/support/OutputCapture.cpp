#include "OutputCapture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#define dup _dup
#define dup2 _dup2
#define open _open
#define close _close
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace valdrin::test {
namespace {

// A file of the temporary folder that no other capture uses, made and
// opened for writing: named by the process and a count, and made only where
// no file is (one left by an ended process of the same id is passed over),
// so that copies of a suite run at once never share one.
int openCaptureFile(std::string& name) {
    static std::atomic<unsigned> counter{0};
    for (;;) {
        name = (std::filesystem::temp_directory_path() /
                ("valdrin-output-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".txt"))
                   .string();
        const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (file >= 0 || errno != EEXIST)
            return file;
    }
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

OutputCapture::OutputCapture(int descriptor) : descriptor_(descriptor) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int capture = openCaptureFile(file_);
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
