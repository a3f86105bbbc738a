/*
 * Runs a program to its end or to a deadline, and reads back the key=value results a host leaves
 * in a file. Both versions of runProcess block the caller and report through ProcessEnd: started
 * stays unset if the program could not be launched, killed marks a missed deadline, and exited is
 * set only for an ending that was neither killed nor a crash.
 */
#include "HostProcess.h"

#include <fstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>  // environ
#endif

namespace valdrin::test {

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
    const auto start = std::chrono::steady_clock::now();
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return end;
    end.started = true;
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(deadline.count())) == WAIT_TIMEOUT) {
        end.killed = true;
        TerminateProcess(process.hProcess, 255);
        // TerminateProcess only starts the ending, so this waits up to 10 seconds for it before
        // the exit code is read.
        WaitForSingleObject(process.hProcess, 10'000);
    }
    end.wallTime = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    // A crash ends a Windows process with an exception code (0xC0000005 and
    // the like) as its status; a program's own exit codes are small.
    end.exited = !end.killed && status < 0xC0000000u;
    // A crash status comes out negative as an int: 0xC0000005 becomes -1073741819.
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
    // posix_spawn finds the end of the arguments by this null. The other entries point into the
    // caller's strings, which outlive the call.
    argv.push_back(nullptr);

    // The peer's sockets stay with the test.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Closes descriptor 3 and above in the child only; standard input, output and error are still
    // inherited.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return end;
    end.started = true;

    int status = 0;
    for (;;) {
        // WNOHANG returns at once while the child runs, so the loop can check the deadline between
        // polls. With 10 ms of sleep each round, the measured time may run over by about that
        // much.
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        if (std::chrono::steady_clock::now() - start > deadline) {
            end.killed = true;
            kill(child, SIGKILL);
            // Blocks until the killed child is reaped, which fills in status and leaves no zombie.
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    end.wallTime = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    end.exited = !end.killed && WIFEXITED(status);
    // The code means different things by ending: exit(11) and a death by SIGSEGV both give 11 on
    // Linux, and only exited tells them apart.
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    return end;
}

#endif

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
