#pragma once

// The transport under one exchange, as the toolkit's I/O callbacks see it.
// The library's own is a TCP connection (SocketConnection.h); the fuzz
// target gives one without a socket.

#include "stdsoap2.h"

#include <cstddef>

namespace valdrin {

class Connection {
  public:
    // Connects to `host`:`port`. Returns the connection's socket, or
    // SOAP_INVALID_SOCKET with the context's error and fault set as the
    // toolkit's own connect sets them.
    virtual SOAP_SOCKET open(soap& context, const char* host, int port) = 0;
    // Sends all `size` bytes: SOAP_OK, or SOAP_EOF with the context's
    // errnum set (0 when a limit ran out).
    virtual int send(soap& context, const char* data, std::size_t size) = 0;
    // Receives at most `size` bytes into `buffer`: how many; 0 when the peer
    // has closed the connection; -1 on failure (errnum) or when a limit ran
    // out (errnum 0).
    virtual std::ptrdiff_t receive(soap& context, char* buffer, std::size_t size) = 0;
    // Ends the connection, if one is open.
    virtual void close(soap& context) = 0;

  protected:
    ~Connection() = default;
};

}  // namespace valdrin
