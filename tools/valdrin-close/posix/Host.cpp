/*
 * Gives the tool its arguments, path checks and output on POSIX systems, passing names and text on
 * as plain bytes.
 */
#include "../Host.h"

#include <cstdio>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tool {

const char* const libraryFileName = "libValdrin.so";

// Skips the program's name, so argc must be at least 1.
std::vector<std::string> programArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

std::string asPath(const std::string& name) {
    char folder[PATH_MAX];
    // dlopen searches the system's library folders for a name without a slash, so a bare name gets
    // the current folder put before it.
    if (name.find('/') != std::string::npos || !getcwd(folder, sizeof folder))
        return name;
    return std::string(folder) + "/" + name;
}

bool fileExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

namespace {

void writeWhole(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

void writeOut(const std::string& text) { writeWhole(stdout, text); }
void writeError(const std::string& text) { writeWhole(stderr, text); }

}  // namespace tool
