#include "../ReportOutput.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cstdio>

namespace valdrin {

// A stderr whose reader has gone must not kill the host with SIGPIPE: the
// signal is held back on this thread while the report is written, and one
// that the writing raised is taken before the thread's mask is restored.
void writeReport(std::string_view text) {
    sigset_t pipe, previous, pending;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    const bool blocked = pthread_sigmask(SIG_BLOCK, &pipe, &previous) == 0;
    const bool alreadyPending = blocked && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    if (!blocked)
        return;
    if (!alreadyPending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
        const timespec now{0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace valdrin
