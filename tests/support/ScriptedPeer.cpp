/*
 * Runs a small server on threads: one accepts connections, and each connection gets a worker that
 * picks a Reply and plays it out. A worker normally reads the request, records it, wakes
 * waitForRequests() and then takes the next queued reply or asks the responder. The queue, the
 * responder and the recorded requests are shared under mutex_. Waiting loops poll briefly and look
 * at stopping_, which is how stop() gets all threads to end before it joins them.
 */
#include "ScriptedPeer.h"

#include <cstdlib>
#include <cstring>

namespace valdrin::test {
namespace {

// Upper limit for one wait on a socket, and so roughly how late a waiting thread notices
// stopping_.
constexpr int pollMs = 20;

// Length of the body announced in an HTTP head, 0 when none is.
std::size_t contentLength(const std::string& head) {
    static constexpr char name[] = "content-length:";
    std::string lower(head.size(), '\0');
    for (std::size_t i = 0; i < head.size(); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(head[i])));
    const auto at = lower.find(name);
    // The lowered copy has the same length as the head, so the offset fits both. `sizeof name`
    // counts the terminating null, hence the - 1; strtoul skips the blank, and "Content-Length:
    // 12" gives 12.
    return at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + sizeof name - 1, nullptr, 10);
}

}  // namespace

Reply answer(std::string bytes) { return Reply{std::move(bytes)}; }
Reply silence() { return Reply{"", true, Reply::Then::Hold}; }
Reply hangUp() { return Reply{}; }
Reply trickle(std::string bytes, std::chrono::milliseconds pause, std::size_t pieceSize) {
    Reply reply{std::move(bytes)};
    reply.pause = pause;
    reply.pieceSize = pieceSize;
    return reply;
}

ScriptedPeer::ScriptedPeer(std::uint16_t port)
    : listener_(listenOnLoopback(port)), port_(localPort(listener_)), responder_([](const std::string&) {
          return hangUp();
      }) {
    // Started last, when the listener and the default responder are in place for the first
    // connection.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

ScriptedPeer::~ScriptedPeer() { stop(); }

std::string ScriptedPeer::endpoint() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/axis/services/sessionclose";
}

void ScriptedPeer::enqueue(Reply reply) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(reply));
}

void ScriptedPeer::respondWith(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

std::vector<std::string> ScriptedPeer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string ScriptedPeer::lastRequest() const {
    std::lock_guard lock(mutex_);
    return requests_.empty() ? std::string() : requests_.back();
}

bool ScriptedPeer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate is checked before waiting, so requests read earlier count too and cannot be
    // missed.
    return requestRead_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void ScriptedPeer::stop() {
    // Only the first call does the work, so the destructor may follow an explicit stop().
    if (stopping_.exchange(true))
        return;
    // The acceptor is the only thread that adds to workers_, which has no lock. It must have ended
    // before the listener is closed and the workers are walked.
    if (acceptor_.joinable())
        acceptor_.join();
    closeSocket(listener_);
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
}

void ScriptedPeer::acceptLoop() {
    while (!stopping_) {
        if (!waitReadable(listener_, pollMs))
            continue;
        const SocketHandle connection = ::accept(listener_, nullptr, nullptr);
        if (connection == invalidSocket)
            continue;
        ++connections_;
        // No send may wait past stop(): a client that stops reading must
        // not hold the peer.
        setNonBlocking(connection);
        workers_.emplace_back([this, connection] { serve(connection); });
    }
}

Reply ScriptedPeer::nextReply(const std::string& request) {
    std::lock_guard lock(mutex_);
    if (!queue_.empty()) {
        Reply reply = std::move(queue_.front());
        queue_.pop_front();
        return reply;
    }
    // Called with mutex_ held, so a responder must not use the peer's locking methods, such as
    // lastRequest() or enqueue().
    return responder_(request);
}

std::string ScriptedPeer::readRequest(SocketHandle connection) {
    std::string received;
    // npos stands for "head not complete yet" and keeps the loop reading.
    std::size_t expected = std::string::npos;
    char chunk[4096];
    while (!stopping_ && received.size() < expected) {
        if (!waitReadable(connection, pollMs))
            continue;
        const long n = receiveSome(connection, chunk, sizeof chunk);
        if (n < 0 && lastCallWouldBlock())
            continue;
        if (n <= 0)
            break;
        received.append(chunk, static_cast<std::size_t>(n));
        if (expected == std::string::npos) {
            const auto headEnd = received.find("\r\n\r\n");
            // With the blank line found at offset 100 and a Content-Length of 20, reading goes on
            // to 100 + 4 + 20 = 124 bytes. Without a Content-Length it ends with the head.
            if (headEnd != std::string::npos)
                expected = headEnd + 4 + contentLength(received.substr(0, headEnd));
        }
    }
    return received;
}

void ScriptedPeer::holdOpen(SocketHandle connection) {
    char sink[4096];
    while (!stopping_) {
        if (!waitReadable(connection, pollMs))
            continue;
        // Whatever arrives is thrown away; reading serves to notice that the client has closed or
        // reset the connection.
        const long n = receiveSome(connection, sink, sizeof sink);
        if (n == 0 || (n < 0 && !lastCallWouldBlock()))
            return;  // the client gave up
    }
}

void ScriptedPeer::serve(SocketHandle connection) {
    // The first reply of the queue may not want to wait for the request.
    Reply reply;
    std::string request;
    bool haveReply = false;
    {
        // Looking at the front and taking it happen under one lock, so two workers cannot get the
        // same reply. A connection answered this way is not read first and adds nothing to
        // requests_.
        std::lock_guard lock(mutex_);
        if (!queue_.empty() && !queue_.front().readRequestFirst) {
            reply = std::move(queue_.front());
            queue_.pop_front();
            haveReply = true;
        }
    }
    if (!haveReply) {
        request = readRequest(connection);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        requestRead_.notify_all();
        reply = nextReply(request);
    }

    bool sent = reply.urgent.empty() || sendUrgent(connection, reply.urgent);
    if (sent && reply.pause.count() == 0) {
        sent = sendAll(connection, reply.bytes, stopping_);
    } else if (sent) {
        // A piece size of 0 would never advance. Ten bytes in pieces of 4 go out as 4, 4 and 2,
        // with a pause after each.
        const std::size_t pieceSize = reply.pieceSize == 0 ? 1 : reply.pieceSize;
        for (std::size_t at = 0; at < reply.bytes.size() && !stopping_; at += pieceSize) {
            if (!(sent = sendAll(connection, reply.bytes.substr(at, pieceSize), stopping_)))
                break;
            std::this_thread::sleep_for(reply.pause);
        }
    }
    if (reply.more) {
        std::string piece;
        while (sent && !stopping_ && reply.more(piece)) {
            sent = sendAll(connection, piece, stopping_);
            // Cleared so that a callback which appends does not send the previous piece again.
            piece.clear();
        }
    }

    switch (reply.then) {
    case Reply::Then::Reset:
        resetSocket(connection);
        // resetSocket() has already closed the handle; going on would close it a second time.
        return;
    case Reply::Then::Hold:
        holdOpen(connection);
        break;
    case Reply::Then::Close:
        break;
    }
    shutdownBoth(connection);
    closeSocket(connection);
}

}  // namespace valdrin::test
