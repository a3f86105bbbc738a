#pragma once

// The library's TCP connection to the service: its socket is kept from
// child processes and never blocks, from its creation; connecting, each
// wait for sending or receiving, and the sending and the receiving as a
// whole are bounded by the context's limits (connect_timeout, send_timeout,
// recv_timeout, transfer_timeout, in the toolkit's units); and it reports
// its failures with the toolkit's own texts.

#include "Connection.h"
#include "platform/Sockets.h"

#include <chrono>

namespace valdrin {

class SocketConnection final : public Connection {
  public:
    SocketConnection() = default;
    ~SocketConnection();
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    SOAP_SOCKET open(soap& context, const char* host, int port) override;
    int send(soap& context, const char* data, std::size_t size) override;
    std::ptrdiff_t receive(soap& context, char* buffer, std::size_t size) override;
    void close(soap& context) override;

  private:
    using Clock = std::chrono::steady_clock;
    enum class Wait { ready, timedOut, failed };

    Wait waitUntilReady(soap& context, platform::Awaited awaited, int timeout, Clock::time_point transferEnd);
    SOAP_SOCKET fail(soap& context, int error, const char* detail);

    platform::SocketHandle socket_ = platform::invalidSocket;
    bool socketsStarted_ = false;
    int sends_ = 0;
    Clock::time_point sendingEnds_ = Clock::time_point::min();
    Clock::time_point receivingEnds_ = Clock::time_point::min();
};

}  // namespace valdrin
