#pragma once

// What the program needs of its platform besides the library: its command
// line, text output, and files. All text is UTF-8 (on
// Windows converted at the system's wide-character functions, so that
// folders of any name work).

#include <string>
#include <vector>

namespace tool {

extern const char* const libraryFileName;  // as a build names the library

// The arguments after the program's name.
std::vector<std::string> programArguments(int argc, char** argv);

// `name` as a path: a name without a folder ("libValdrin.so") is the file of
// that name in the current folder, not one the loader searches for.
std::string asPath(const std::string& name);

bool fileExists(const std::string& path);

// `text` to stdout or stderr, whole and flushed.
void writeOut(const std::string& text);
void writeError(const std::string& text);

}  // namespace tool
