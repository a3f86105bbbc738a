#include "../Platform.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace demo::platform {
namespace {

volatile std::sig_atomic_t stopFlag = 0;

extern "C" void requestStop(int) { stopFlag = 1; }

}  // namespace

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() { return stopFlag != 0; }

void setStopSignalsBlocked(bool blocked) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &signals, nullptr);
}

int sendFlags() { return MSG_NOSIGNAL; }
int bindFlags() { return SO_REUSEADDR; }

void closeSocket(SOAP_SOCKET socket) { close(socket); }
void shutdownSocket(SOAP_SOCKET socket) { shutdown(socket, SHUT_RDWR); }

std::tm utcTime(std::time_t seconds) {
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return utc;
}

std::string socketErrorText(int error) { return std::strerror(error); }

void writeOut(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace demo::platform
