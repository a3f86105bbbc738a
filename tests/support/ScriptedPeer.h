#pragma once

// A loopback HTTP peer for the tests: it records the exact bytes of each
// request and answers each connection as the test scripts it.

#include "Socket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace valdrin::test {

// What the peer does with one connection.
struct Reply {
    enum class Then { Close, Reset, Hold };

    std::string bytes;               // sent back, as they stand
    bool readRequestFirst = true;    // read the whole request before answering
    Then then = Then::Close;         // after sending: close, reset, or hold the connection open
    std::chrono::milliseconds pause{0};  // between pieces of `pieceSize` bytes: a trickling peer
    std::size_t pieceSize = 1;
    // After `bytes`, pieces made on demand while it returns true and the
    // client takes them: an answer too large to hold, or one without end.
    std::function<bool(std::string& piece)> more{};
    std::string urgent{};  // sent before `bytes`, as out-of-band data
};

Reply answer(std::string bytes);   // read the request, send the bytes, close
Reply silence();                   // read the request, never answer, hold the connection
Reply hangUp();                    // read the request, close without a word
// Read the request, send the bytes in pieces with a pause after each, close.
Reply trickle(std::string bytes, std::chrono::milliseconds pause, std::size_t pieceSize = 1);

class ScriptedPeer {
  public:
    using Responder = std::function<Reply(const std::string& request)>;

    // Listens on 127.0.0.1:`port`; 0 picks a free port.
    explicit ScriptedPeer(std::uint16_t port = 0);
    ~ScriptedPeer();  // stop()
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string endpoint() const;  // http://127.0.0.1:<port>/axis/services/sessionclose

    // Replies are used one per connection, in order; once they run out,
    // the responder decides (by default: hang up).
    void enqueue(Reply reply);
    void respondWith(Responder responder);

    // The bytes received on each connection whose request was read, in the
    // order the reads completed.
    std::vector<std::string> requests() const;
    std::string lastRequest() const;  // empty when there was none
    // Waits until `count` requests were read or `timeout` passed.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    std::size_t connections() const { return connections_; }

    // Stops listening, ends held connections and joins every thread.
    void stop();

  private:
    void acceptLoop();
    void serve(SocketHandle connection);
    Reply nextReply(const std::string& request);
    std::string readRequest(SocketHandle connection);
    void holdOpen(SocketHandle connection);

    SocketHandle listener_;
    std::uint16_t port_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> connections_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable requestRead_;
    std::deque<Reply> queue_;
    Responder responder_;
    std::vector<std::string> requests_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace valdrin::test
