#pragma once

#include "Connection.h"

#include <cstddef>
#include <cstdint>

namespace valdrin::fuzz {

// A connection without a socket: connecting yields a made-up socket number
// that never reaches the operating system, the request is swallowed, and the
// answer is served from memory in reads of at most `readSize` bytes; then
// the peer closes, or, when `endsInTimeout`, falls silent until the wait
// runs out. It checks its own use and aborts on misuse.
class FakeConnection final : public Connection {
  public:
    FakeConnection(const std::uint8_t* answer, std::size_t size, std::size_t readSize, bool endsInTimeout);

    SOAP_SOCKET open(soap& context, const char* host, int port) override;
    int send(soap& context, const char* data, std::size_t size) override;
    std::ptrdiff_t receive(soap& context, char* buffer, std::size_t size) override;
    void close(soap& context) override;

    int opened() const { return opened_; }
    int closed() const { return closed_; }
    // Whether a receive ran into the silence at the end.
    bool timedOut() const { return timedOut_; }

  private:
    const std::uint8_t* answer_;
    std::size_t size_;
    std::size_t readSize_;
    bool endsInTimeout_;
    std::size_t position_ = 0;
    int opened_ = 0;
    int closed_ = 0;
    bool open_ = false;
    bool timedOut_ = false;
};

}  // namespace valdrin::fuzz
