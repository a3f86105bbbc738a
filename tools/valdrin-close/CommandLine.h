#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tool {

struct CommandLine {
    enum Action { Call, Check, Probe, Version, Help } action = Call;
    std::optional<std::string> library;  // as given
};

// Fills `line` from the arguments after the program's name; false with
// `error` set (one line, naming what was wrong) on a wrong command line.
bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& line, std::string& error);

extern const char usageText[];

}  // namespace tool
