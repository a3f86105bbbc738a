// valdrin-bench-capture: a one-shot peer that records requests. Listens on
// 127.0.0.1:3738, takes one connection per FILE given, writes the request
// it reads there (head and body, byte for byte) to that FILE and answers it
// like the session service would for a known user (returnCode 7).
//
//   valdrin-bench-capture [--port N] FILE...
//
// Prints "listening on 127.0.0.1:PORT" once it accepts connections. Gives up
// after two minutes without a connection.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The wait starts anew for each file, so it limits the gap between connections and not the whole
// run.
constexpr int acceptWaitMs = 120000;

// The returnCode element matches the text readRequestArguments expects by default, so the two have
// to change together. The namespace macro is joined to its neighbours as a string literal and must
// therefore be one.
const std::string answerBody =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:ns1=\"" VALDRIN_SERVICE_NAMESPACE "\"><SOAP-ENV:Body><ns1:sessioncloseResponse>"
    "<returnCode>7</returnCode></ns1:sessioncloseResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";

// Built from answerBody, which has to stay defined above it: objects in one file are initialised
// in order of definition.
const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                           std::to_string(answerBody.size()) + "\r\nConnection: close\r\n\r\n" + answerBody;

// The announced body length, from a head that ends in CRLF CRLF.
std::size_t contentLength(const std::string& head) {
    // Starting at the first CRLF skips the request line, and each step lands on the start of the
    // next header line. After the last CRLF the comparison meets the terminating NUL and fails
    // harmlessly.
    for (std::size_t line = head.find("\r\n"); line != std::string::npos; line = head.find("\r\n", line + 2)) {
        // The name with its colon has 15 characters, and the CRLF before it adds 2, hence 17.
        // strtoul skips the spaces before the number.
        if (strncasecmp(head.c_str() + line + 2, "Content-Length:", 15) == 0)
            return std::strtoul(head.c_str() + line + 17, nullptr, 10);
    }
    // A request without the header counts as having no body.
    return 0;
}

// Reads until the size worked out from the head is reached. Until the head is complete, wanted
// stays at npos and the loop goes on. A close or an error before that point gives false.
bool readRequest(int connection, std::string& request) {
    char buffer[4096];
    std::size_t wanted = std::string::npos;
    while (wanted == std::string::npos || request.size() < wanted) {
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        request.append(buffer, static_cast<std::size_t>(n));
        const std::size_t headEnd = request.find("\r\n\r\n");
        // Worked out once, when the blank line has arrived. With headEnd at 100 and an announced
        // length of 50, wanted is 154. The head is passed with its last CRLF but without the blank
        // line.
        if (wanted == std::string::npos && headEnd != std::string::npos)
            wanted = headEnd + 4 + contentLength(request.substr(0, headEnd + 2));
    }
    // Bytes beyond the announced length make the request count as incomplete.
    return request.size() == wanted;
}

bool sendAll(int connection, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the process.
        const ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 3738;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else
            files.emplace_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: valdrin-bench-capture [--port N] FILE...\n");
        return 2;
    }

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    // Lets a new run bind the port while connections of an earlier run still linger in TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 8) != 0) {
        std::fprintf(stderr, "valdrin-bench-capture: cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
        return 1;
    }
    // Printed only after listen has succeeded, when clients can already connect and queue. The
    // flush matters when stdout is a pipe, where the line would otherwise sit in the buffer.
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);

    for (const std::string& file : files) {
        pollfd waiting{listener, POLLIN, 0};
        // Both a timeout, 0, and an error, -1, end the program here, and the remaining files are
        // not served.
        if (poll(&waiting, 1, acceptWaitMs) != 1) {
            std::fprintf(stderr, "valdrin-bench-capture: no connection for %s\n", file.c_str());
            return 1;
        }
        const int connection = accept(listener, nullptr, nullptr);
        std::string request;
        const bool complete = connection >= 0 && readRequest(connection, request);
        if (complete) {
            // The temporary stream closes at the end of this statement, so the file is written
            // before the client gets its answer.
            std::ofstream(file, std::ios::binary) << request;
            sendAll(connection, answer);
        }
        // Closing also marks the end of the answer for a client that reads until the peer closes,
        // as floorExchange does.
        if (connection >= 0)
            close(connection);
        // An incomplete request leaves its file untouched and stops the run, while files written
        // earlier remain.
        if (!complete) {
            std::fprintf(stderr, "valdrin-bench-capture: incomplete request for %s\n", file.c_str());
            return 1;
        }
    }
    close(listener);
    return 0;
}
