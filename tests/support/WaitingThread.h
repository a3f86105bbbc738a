#pragma once

// Linux: watching a thread of this process wait in a system call, so that a
// test acts on it (a signal, a cancellation) while it waits there, not
// before. Header only, for the host programs that link nothing else.

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace valdrin::test {

// Whether thread `thread` (its id, gettid()) waits in system call `number`.
inline bool waitsInSystemCall(pid_t thread, long number) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long current = -1;
    return static_cast<bool>(in >> current) && current == number;
}

// Waits until it does; false when `deadline` passes first.
inline bool awaitSystemCall(pid_t thread, long number,
                            std::chrono::milliseconds deadline = std::chrono::milliseconds(20'000)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!waitsInSystemCall(thread, number)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace valdrin::test
