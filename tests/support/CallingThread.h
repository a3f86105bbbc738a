#pragma once

// Linux: one call of the export on a thread of its own, which a test can
// signal and cancel while it waits, and a signal whose handler interrupts
// the system call it lands in.

#include "InstalledLibrary.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace valdrin::test {

// One call of the export on a thread of its own, which can be signalled and
// cancelled.
class CallingThread {
  public:
    explicit CallingThread(const InstalledLibrary& library) : library_(library) {
        pthread_create(&thread_, nullptr, &CallingThread::run, this);
        while (!id_)
            std::this_thread::yield();
    }
    // A test that failed half-way leaves no thread behind.
    ~CallingThread() {
        if (joined_)
            return;
        pthread_cancel(thread_);
        join();
    }
    CallingThread(const CallingThread&) = delete;
    CallingThread& operator=(const CallingThread&) = delete;

    pid_t id() const { return id_; }
    pthread_t handle() const { return thread_; }
    // Joins the thread; whether it ended by cancellation.
    bool join() {
        void* value = nullptr;
        pthread_join(thread_, &value);
        joined_ = true;
        return value == PTHREAD_CANCELED;
    }
    int result() const { return result_; }
    int returnCode() const { return returnCode_; }

  private:
    static void* run(void* argument) {
        auto* self = static_cast<CallingThread*>(argument);
        self->id_ = gettid();
        self->result_ = self->library_.call(&self->returnCode_);
        return nullptr;
    }

    const InstalledLibrary& library_;
    pthread_t thread_{};
    std::atomic<pid_t> id_{0};
    int result_ = -1;
    int returnCode_ = 4242;
    bool joined_ = false;
};

inline std::atomic<int> signalsHandled{0};

// SIGUSR1 counted in `signalsHandled`, without SA_RESTART: a system call it
// interrupts fails with EINTR. The disposition before comes back after.
class InterruptingSignal {
  public:
    InterruptingSignal() {
        struct sigaction counting {};
        signalsHandled = 0;
        counting.sa_handler = [](int) { ++signalsHandled; };
        sigemptyset(&counting.sa_mask);
        counting.sa_flags = 0;
        sigaction(SIGUSR1, &counting, &previous_);
    }
    ~InterruptingSignal() { sigaction(SIGUSR1, &previous_, nullptr); }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

  private:
    struct sigaction previous_ {};
};

// The handler has run `count` times: the thread's wait was interrupted.
inline void awaitSignals(int count) {
    while (signalsHandled < count)
        std::this_thread::yield();
}

}  // namespace valdrin::test
