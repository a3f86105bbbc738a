#pragma once

// Running a program as a child process of the test, with a deadline after
// which the child is killed by its own process id. A child that the system
// could not start is told apart from one that started and crashed: the
// first is the machine's passing trouble (Wine, loaded, fails one start in
// some thousands) and is tried again; the second is the program's own end
// and is never run again.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace valdrin::test {

struct ProcessEnd {
    bool started = false;
    int startError = 0;     // when not started: the system's error (GetLastError(), errno) at the last try
    int attempts = 0;       // how many times it was started
    bool exited = false;    // ended by returning from main or calling exit
    int exitCode = -1;      // when exited; otherwise the signal (POSIX) or status (Windows)
    bool killed = false;    // still running at the deadline
    std::chrono::milliseconds wallTime{0};
};

// How often a child the system could not start is tried.
inline constexpr int startAttempts = 3;

// The child inherits no descriptors or handles of the test beyond the
// standard streams.
ProcessEnd runProcess(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds deadline);

// How the child ended, for a test's message: "exited with 1", "crashed with
// status 0xc0000005" (Windows) or "ended by signal 11", "was killed at the
// deadline", "did not start after 3 attempts: error 193 (...)".
std::string describe(const ProcessEnd& end);

// The line of key=value pairs (integers) a host program wrote to `file`;
// empty when there is none.
using HostLine = std::map<std::string, long long>;
HostLine readHostLine(const std::filesystem::path& file);

}  // namespace valdrin::test
