// sessionclose-demo: a small session service to try Valdrin against. It
// answers from a table of users given on the command line (see --help).

#include "Answering.h"
#include "ConnectionPool.h"
#include "Description.h"
#include "Options.h"
#include "Platform.h"
#include "Service.h"

#include "Valdrin.h"

#include "soapscloseSOAPService.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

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
    demo::platform::installStopHandlers();

    demo::Answering answering;
    answering.users = &options.users;
    answering.quiet = options.quiet;

    scloseSOAPService listener;
    listener.bind_flags = demo::platform::bindFlags();
    // How often the stop flag is looked at (negative: microseconds). A signal
    // does not end the wait: the runtime waits again after an interruption.
    listener.accept_timeout = -200000;
    listener.recv_timeout = options.ioTimeout;
    listener.send_timeout = options.ioTimeout;
    listener.socket_flags = demo::platform::sendFlags();
    demo::attachAnswering(listener, answering);
    demo::attachDescription(listener);
    if (!soap_valid_socket(listener.bind("127.0.0.1", options.port, SOMAXCONN))) {
        std::fprintf(stderr, "sessionclose-demo: cannot listen on 127.0.0.1:%d\n", options.port);
        listener.soap_print_fault(stderr);
        return 1;
    }

    demo::platform::setStopSignalsBlocked(true);
    demo::ConnectionPool pool(listener, options.workers);
    demo::platform::setStopSignalsBlocked(false);

    demo::platform::writeOut("listening on 127.0.0.1:" + std::to_string(boundPort(listener.master)) + "\n" +
                             "service namespace " + demo::serviceNamespace(listener) + "\n");

    while (!demo::platform::stopRequested()) {
        if (soap_valid_socket(listener.accept())) {
            pool.submit(listener.socket);
            listener.socket = SOAP_INVALID_SOCKET;
        } else if (listener.errnum != 0 && !demo::platform::stopRequested()) {  // errnum 0: the accept wait ran out
            std::fprintf(stderr, "sessionclose-demo: accept failed: %s\n",
                         demo::platform::socketErrorText(listener.errnum).c_str());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // No new connections from here on; those in hand get a moment to finish.
    demo::platform::closeSocket(listener.master);
    listener.master = SOAP_INVALID_SOCKET;
    pool.stop(std::chrono::milliseconds(200));
    demo::platform::writeOut("stopped\n");
    return 0;
}
