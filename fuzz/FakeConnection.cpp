/*
 * Serves a byte array as the peer's answer and holds its caller to an order: open, then any sends
 * and receives, then close before the next open. The open flag enforces this, and breaking it
 * aborts the process. The read position only moves forward, and neither open nor close resets it.
 */
#include "FakeConnection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace valdrin::fuzz {
namespace {

// Above any descriptor the process can hold: a real close() of it would fail
// harmlessly with EBADF instead of closing somebody else's file.
constexpr SOAP_SOCKET fakeSocket = 0x7FFFFFF0;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "FakeConnection: %s\n", what);
    std::abort();
}

}  // namespace

// A read size of 0 becomes 1, because a receive that returns 0 means the peer has closed.
FakeConnection::FakeConnection(const std::uint8_t* answer, std::size_t size, std::size_t readSize, bool endsInTimeout)
    : answer_(answer), size_(size), readSize_(readSize ? readSize : 1), endsInTimeout_(endsInTimeout) {}

SOAP_SOCKET FakeConnection::open(soap&, const char*, int) {
    if (open_)
        fail("connected twice without closing");
    open_ = true;
    ++opened_;
    return fakeSocket;
}

int FakeConnection::send(soap&, const char*, std::size_t) {
    if (!open_)
        fail("send without a connection");
    return SOAP_OK;
}

std::ptrdiff_t FakeConnection::receive(soap& context, char* buffer, std::size_t size) {
    if (!open_)
        fail("receive without a connection");
    context.errnum = 0;
    // With 10 bytes left, a read size of 7 and a larger buffer, successive calls give 7, 3, then
    // the ending.
    const std::size_t count = std::min({size, readSize_, size_ - position_});
    if (count) {
        std::memcpy(buffer, answer_ + position_, count);
        position_ += count;
        return static_cast<std::ptrdiff_t>(count);
    }
    if (!endsInTimeout_)
        return 0;  // the peer has closed
    timedOut_ = true;
    return -1;
}

// Closing again is allowed but not counted, so closed_ never exceeds opened_.
void FakeConnection::close(soap& context) {
    if (open_) {
        open_ = false;
        ++closed_;
    }
    context.socket = SOAP_INVALID_SOCKET;
}

}  // namespace valdrin::fuzz
