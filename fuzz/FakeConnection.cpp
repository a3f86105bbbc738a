#include "FakeConnection.h"

#include "stdsoap2.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace valdrin::fuzz {
namespace {

// Above any descriptor the process can hold: a real close() of it would fail
// harmlessly with EBADF instead of closing somebody else's file.
constexpr SOAP_SOCKET fakeSocket = 0x7FFFFFF0;

FakeConnection& of(soap* context) {
    return *static_cast<FakeConnection*>(context->user);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "FakeConnection: %s\n", what);
    std::abort();
}

}  // namespace

FakeConnection::FakeConnection(const std::uint8_t* answer, std::size_t size, std::size_t readSize)
    : answer_(answer), size_(size), readSize_(readSize ? readSize : 1) {}

void FakeConnection::install(soap& context) {
    context.user = this;
    context.fopen = open;
    context.fclose = close;
    context.fclosesocket = closeSocket;
    context.fshutdownsocket = shutdownSocket;
    context.fsend = send;
    context.frecv = receive;
    context.fpoll = poll;
}

int FakeConnection::open(soap* context, const char*, const char*, int) {
    FakeConnection& self = of(context);
    if (self.open_)
        fail("connected twice without closing");
    self.open_ = true;
    ++self.opened_;
    return fakeSocket;
}

// The context's disconnect: what soap_closesock calls.
int FakeConnection::close(soap* context) {
    if (soap_valid_socket(context->socket)) {
        closeSocket(context, context->socket);
        context->socket = SOAP_INVALID_SOCKET;
    }
    return SOAP_OK;
}

int FakeConnection::closeSocket(soap* context, int socket) {
    FakeConnection& self = of(context);
    if (socket != fakeSocket)
        fail("asked to close a socket it never opened");
    if (!self.open_)
        fail("socket closed twice");
    self.open_ = false;
    ++self.closed_;
    return SOAP_OK;
}

int FakeConnection::shutdownSocket(soap*, int socket, int) {
    if (socket != fakeSocket)
        fail("asked to shut down a socket it never opened");
    return SOAP_OK;
}

int FakeConnection::send(soap* context, const char*, std::size_t) {
    if (!of(context).open_)
        fail("send without a connection");
    return SOAP_OK;
}

std::size_t FakeConnection::receive(soap* context, char* buffer, std::size_t capacity) {
    FakeConnection& self = of(context);
    if (!self.open_)
        fail("receive without a connection");
    const std::size_t count = std::min({capacity, self.readSize_, self.size_ - self.position_});
    if (count)
        std::memcpy(buffer, self.answer_ + self.position_, count);
    self.position_ += count;
    return count;  // 0: the peer has closed
}

int FakeConnection::poll(soap*) {
    return SOAP_OK;
}

}  // namespace valdrin::fuzz
