/*
 * Runs the server script under node as a child process, with its standard streams on two pipes.
 * The constructor spawns it and reads its output until the listening line is complete. If that
 * fails it calls stop() itself before throwing, because no destructor runs for an object whose
 * constructor threw. stop() leaves the three members at -1, so the destructor can repeat it
 * without effect.
 */
#include "NodeService.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace valdrin::test {
namespace {

using Clock = std::chrono::steady_clock;

const std::string serviceDir = VALDRIN_INTEROP_SERVICE_DIR;

void closeIfOpen(int& descriptor) {
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

// Waits up to `limit` for the child to end; true when it was reaped.
bool reap(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // waitpid returns 0 while the child still runs. An error other than EINTR, such as ECHILD,
        // counts as ended too, since waiting longer could not change it.
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

std::string serviceWsdl() { return serviceDir + "/sessionclose.wsdl"; }
std::string foreignWsdl() { return serviceDir + "/foreign.wsdl"; }

NodeService::NodeService(const std::string& wsdl, std::chrono::milliseconds startLimit) {
    int outputPipe[2];
    int inputPipe[2];
    // Close-on-exec matters most for the lifeline: a child that inherited the write end of its own
    // stdin would never see end of file there. The dup2 copies made below do not carry the flag,
    // so 0, 1 and 2 stay open in node.
    if (pipe2(outputPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (pipe2(inputPipe, O_CLOEXEC) != 0) {
        close(outputPipe[0]);
        close(outputPipe[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 2);

    const std::string node = VALDRIN_NODE;
    const std::string script = serviceDir + "/server.js";
    std::string port = "3738";
    std::string lifelineFlag = "--exit-with-stdin";
    char* argv[] = {const_cast<char*>(node.c_str()), const_cast<char*>(script.c_str()), port.data(),
                    const_cast<char*>(wsdl.c_str()), lifelineFlag.data(), nullptr};
    const int spawned = posix_spawn(&pid_, node.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy of the write end left open, read() could not report end of file when node
    // dies early, and the wait would last the full limit.
    close(outputPipe[1]);
    close(inputPipe[0]);
    output_ = outputPipe[0];
    lifeline_ = inputPipe[1];
    if (spawned != 0) {
        // After a failed spawn the content of pid_ is unspecified, and stop() would signal
        // whatever process it named. The error number is the return value, not errno.
        pid_ = -1;
        stop();
        throw std::runtime_error("cannot start " + node + ": " + std::strerror(spawned));
    }

    const std::string printed = readUntilListening(startLimit);
    if (printed.find("listening on 127.0.0.1:3738") == std::string::npos) {
        stop();
        throw std::runtime_error("the node service did not start; it printed:\n" + printed);
    }
}

NodeService::~NodeService() { stop(); }

std::string NodeService::readUntilListening(std::chrono::milliseconds limit) {
    std::string printed;
    const auto deadline = Clock::now() + limit;
    // Until "listening" appears the inner find gives npos, and a search from npos finds nothing,
    // so the loop goes on. Searching the whole text again also finds a word split between two
    // reads.
    while (printed.find('\n', printed.find("listening")) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return printed + "(no \"listening\" line within " + std::to_string(limit.count()) + " ms)";
        pollfd readable{output_, POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char chunk[512];
        const ssize_t got = read(output_, chunk, sizeof chunk);
        if (got <= 0)
            return printed + "(node ended its output)";
        printed.append(chunk, static_cast<std::size_t>(got));
    }
    return printed;
}

void NodeService::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Each reap waits at most five seconds, so stop() can block for about ten.
        if (!reap(pid_, std::chrono::seconds(5))) {
            kill(pid_, SIGKILL);
            reap(pid_, std::chrono::seconds(5));
        }
        pid_ = -1;
    }
    closeIfOpen(lifeline_);
    closeIfOpen(output_);
}

}  // namespace valdrin::test
