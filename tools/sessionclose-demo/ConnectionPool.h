// A fixed set of worker threads, each with its own runtime context, serving
// the connections that the accepting thread hands over through a queue.
#ifndef SESSIONCLOSE_DEMO_CONNECTIONPOOL_H
#define SESSIONCLOSE_DEMO_CONNECTIONPOOL_H

#include "Service.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace demo {

class ConnectionPool {
public:
    // Every worker serves on a copy of prototype (its settings and hooks).
    ConnectionPool(const struct soap& prototype, unsigned workers);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Takes ownership of an accepted connection.
    void submit(SOAP_SOCKET socket);
    // Serves what is queued, gives connections still open grace to finish,
    // then cuts them and joins the workers.
    void stop(std::chrono::milliseconds grace);

private:
    struct Worker {
        std::unique_ptr<Service> context;
        SOAP_SOCKET active = SOAP_INVALID_SOCKET;
        std::thread thread;
    };
    void work(Worker& worker);
    bool idle() const;

    std::vector<std::unique_ptr<Worker>> workers_;
    std::deque<SOAP_SOCKET> queue_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    bool stopping_ = false;
};

}  // namespace demo

#endif
