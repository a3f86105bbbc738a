// sessionclose-demo: a small session service to try Valdrin against. It
// answers from a table of users given on the command line (see --help).

#include "Answering.h"
#include "ConnectionPool.h"
#include "Description.h"
#include "Options.h"
#include "Service.h"

#include "Valdrin.h"

#include "soapscloseSOAPService.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int) { stopRequested = 1; }

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

// The signals go to the accepting thread only: threads started while they
// are blocked keep them blocked.
void setStopSignalsBlocked(bool blocked) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &signals, nullptr);
}

int boundPort(SOAP_SOCKET socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    return ntohs(address.sin_port);
}

}  // namespace

int main(int argc, char** argv) {
    demo::Options options;
    std::string error;
    if (!demo::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "sessionclose-demo: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(demo::usageText, stdout);
        return 0;
    }
    if (options.version) {
        std::fputs("sessionclose-demo " VALDRIN_VERSION "\n", stdout);
        return 0;
    }
    if (options.users.empty())
        std::fprintf(stderr, "sessionclose-demo: no users given: every request is denied\n");
    installSignalHandlers();

    demo::Answering answering;
    answering.users = &options.users;
    answering.quiet = options.quiet;

    scloseSOAPService listener;
    listener.bind_flags = SO_REUSEADDR;
    // How often the stop flag is looked at (negative: microseconds). A signal
    // does not end the wait: the runtime waits again after an interruption.
    listener.accept_timeout = -200000;
    listener.recv_timeout = options.ioTimeout;
    listener.send_timeout = options.ioTimeout;
    listener.socket_flags = MSG_NOSIGNAL;
    demo::attachAnswering(listener, answering);
    demo::attachDescription(listener);
    if (!soap_valid_socket(listener.bind("127.0.0.1", options.port, SOMAXCONN))) {
        std::fprintf(stderr, "sessionclose-demo: cannot listen on 127.0.0.1:%d\n", options.port);
        listener.soap_print_fault(stderr);
        return 1;
    }

    setStopSignalsBlocked(true);
    demo::ConnectionPool pool(listener, options.workers);
    setStopSignalsBlocked(false);

    std::printf("listening on 127.0.0.1:%d\nservice namespace %s\n", boundPort(listener.master),
                demo::serviceNamespace(listener));
    std::fflush(stdout);

    while (!stopRequested) {
        if (soap_valid_socket(listener.accept())) {
            pool.submit(listener.socket);
            listener.socket = SOAP_INVALID_SOCKET;
        } else if (listener.errnum != 0 && !stopRequested) {  // errnum 0: the accept wait ran out
            std::fprintf(stderr, "sessionclose-demo: accept failed: %s\n", std::strerror(listener.errnum));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // No new connections from here on; those in hand get a moment to finish.
    close(listener.master);
    listener.master = SOAP_INVALID_SOCKET;
    pool.stop(std::chrono::milliseconds(200));
    std::printf("stopped\n");
    return 0;
}
