#pragma once

// Running a program as a child process of the test, with a deadline after
// which the child is killed by its own process id.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace valdrin::test {

struct ProcessEnd {
    bool started = false;
    bool exited = false;    // ended by returning from main or calling exit
    int exitCode = -1;      // when exited; otherwise the signal (POSIX) or status (Windows)
    bool killed = false;    // still running at the deadline
    std::chrono::milliseconds wallTime{0};
};

// The child inherits no descriptors or handles of the test beyond the
// standard streams.
ProcessEnd runProcess(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds deadline);

// The line of key=value pairs (integers) a host program wrote to `file`;
// empty when there is none.
using HostLine = std::map<std::string, long long>;
HostLine readHostLine(const std::filesystem::path& file);

}  // namespace valdrin::test
