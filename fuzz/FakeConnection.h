#pragma once

#include <cstddef>
#include <cstdint>

struct soap;

namespace valdrin::fuzz {

// A connection without a socket. Installed on a context, it replaces the
// transport callbacks: connecting yields a made-up socket number that never
// reaches the operating system, the request is swallowed, and the answer is
// served from memory in reads of at most `readSize` bytes, then end of input.
class FakeConnection {
public:
    FakeConnection(const std::uint8_t* answer, std::size_t size, std::size_t readSize);

    // The object must outlive every use of `context` that may do I/O.
    void install(soap& context);

    int opened() const { return opened_; }
    int closed() const { return closed_; }

private:
    static int open(soap* context, const char* endpoint, const char* host, int port);
    static int close(soap* context);
    static int closeSocket(soap* context, int socket);
    static int shutdownSocket(soap* context, int socket, int how);
    static int send(soap* context, const char* bytes, std::size_t count);
    static std::size_t receive(soap* context, char* buffer, std::size_t capacity);
    static int poll(soap* context);

    const std::uint8_t* answer_;
    std::size_t size_;
    std::size_t readSize_;
    std::size_t position_ = 0;
    int opened_ = 0;
    int closed_ = 0;
    bool open_ = false;
};

}  // namespace valdrin::fuzz
