#include "HostProcess.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#ifdef _WIN32
#include "SystemText.h"

#include <windows.h>
#else
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>  // environ
#endif

namespace valdrin::test {
namespace {

// A pause before the next try of a start that failed, longer each time.
void pauseBeforeTry(int attempt) { std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt)); }

}  // namespace

#ifdef _WIN32

ProcessEnd runProcess(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds deadline) {
    ProcessEnd end;
    std::string commandLine = "\"" + program + "\"";
    for (const std::string& argument : arguments)
        commandLine += " \"" + argument + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    auto start = std::chrono::steady_clock::now();
    while (!end.started && end.attempts < startAttempts) {
        if (end.attempts > 0)
            pauseBeforeTry(end.attempts);
        ++end.attempts;
        start = std::chrono::steady_clock::now();
        end.started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &startup, &process) != 0;
        end.startError = end.started ? 0 : static_cast<int>(GetLastError());
    }
    if (!end.started)
        return end;
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(deadline.count())) == WAIT_TIMEOUT) {
        end.killed = true;
        TerminateProcess(process.hProcess, 255);
        WaitForSingleObject(process.hProcess, 10'000);
    }
    end.wallTime = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    // A crash ends a Windows process with an exception code (0xC0000005 and
    // the like) as its status; a program's own exit codes are small.
    end.exited = !end.killed && status < 0xC0000000u;
    end.exitCode = static_cast<int>(status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return end;
}

#else

ProcessEnd runProcess(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds deadline) {
    ProcessEnd end;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The peer's sockets stay with the test.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    while (!end.started && end.attempts < startAttempts) {
        if (end.attempts > 0)
            pauseBeforeTry(end.attempts);
        ++end.attempts;
        start = std::chrono::steady_clock::now();
        end.startError = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
        end.started = end.startError == 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (!end.started)
        return end;

    int status = 0;
    for (;;) {
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        if (std::chrono::steady_clock::now() - start > deadline) {
            end.killed = true;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    end.wallTime = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    end.exited = !end.killed && WIFEXITED(status);
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    return end;
}

#endif

std::string describe(const ProcessEnd& end) {
    if (!end.started) {
#ifdef _WIN32
        const std::string reason = systemErrorText(end.startError);
#else
        const std::string reason = std::strerror(end.startError);
#endif
        return "did not start after " + std::to_string(end.attempts) + " attempts: error " +
               std::to_string(end.startError) + (reason.empty() ? "" : " (" + reason + ")");
    }
    if (end.killed)
        return "was killed at the deadline";
    if (end.exited)
        return "exited with " + std::to_string(end.exitCode);
#ifdef _WIN32
    char status[32];
    std::snprintf(status, sizeof status, "0x%08x", static_cast<unsigned>(end.exitCode));
    return std::string("crashed with status ") + status;
#else
    return "ended by signal " + std::to_string(end.exitCode);
#endif
}

HostLine readHostLine(const std::filesystem::path& file) {
    HostLine values;
    std::ifstream in(file, std::ios::binary);
    std::string pair;
    while (in >> pair) {
        const auto equals = pair.find('=');
        // "cycles=1000" stores 1000 under "cycles". A word without "=" is skipped, a value that
        // does not start with a number makes stoll throw, and a file that cannot be opened gives
        // an empty result.
        if (equals != std::string::npos)
            values[pair.substr(0, equals)] = std::stoll(pair.substr(equals + 1));
    }
    return values;
}

}  // namespace valdrin::test
