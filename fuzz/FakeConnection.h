#pragma once

#include "Connection.h"

#include <cstddef>
#include <cstdint>

namespace valdrin::fuzz {

// A connection without a socket: connecting yields a made-up socket number
// that never reaches the operating system, the request is swallowed, and the
// answer is served from memory in reads of at most `readSize` bytes, then
// end of input. It checks its own use and aborts on misuse.
class FakeConnection final : public Connection {
  public:
    FakeConnection(const std::uint8_t* answer, std::size_t size, std::size_t readSize);

    SOAP_SOCKET open(soap& context, const char* host, int port) override;
    int send(soap& context, const char* data, std::size_t size) override;
    std::size_t receive(soap& context, char* buffer, std::size_t size) override;
    void close(soap& context) override;

    int opened() const { return opened_; }
    int closed() const { return closed_; }

  private:
    const std::uint8_t* answer_;
    std::size_t size_;
    std::size_t readSize_;
    std::size_t position_ = 0;
    int opened_ = 0;
    int closed_ = 0;
    bool open_ = false;
};

}  // namespace valdrin::fuzz
