#include "ConnectionPool.h"

#include "Platform.h"

namespace demo {

ConnectionPool::ConnectionPool(const struct soap& prototype, unsigned workers) {
    for (unsigned i = 0; i < workers; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->context = std::make_unique<Service>(prototype);
        workers_.push_back(std::move(worker));
    }
    // Threads start only after all contexts are built: if a copy throws, no running thread is left
    // behind.
    for (auto& worker : workers_)
        worker->thread = std::thread(&ConnectionPool::work, this, std::ref(*worker));
}

ConnectionPool::~ConnectionPool() { stop(std::chrono::milliseconds(0)); }

void ConnectionPool::submit(SOAP_SOCKET socket) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(socket);
    }
    work_.notify_one();
}

// Call with mutex_ held.
bool ConnectionPool::idle() const {
    if (!queue_.empty())
        return false;
    for (const auto& worker : workers_)
        if (soap_valid_socket(worker->active))
            return false;
    return true;
}

void ConnectionPool::work(Worker& worker) {
    Service& context = *worker.context;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // An empty queue here means stopping_ is set; while sockets are queued, workers go on
            // serving them even then.
            if (queue_.empty())
                return;
            // Set under the same lock as the pop, so idle() can't miss a connection between queue
            // and worker.
            worker.active = queue_.front();
            queue_.pop_front();
        }
        context.socket = worker.active;
        context.serve();  // answers, faults included, and closes the connection
        if (soap_valid_socket(context.socket))
            soap_force_closesock(&context);
        context.destroy();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            worker.active = SOAP_INVALID_SOCKET;
        }
        done_.notify_all();
    }
}

void ConnectionPool::stop(std::chrono::milliseconds grace) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stopping_ && workers_.empty())
            return;
        stopping_ = true;
        work_.notify_all();
        if (!done_.wait_for(lock, grace, [this] { return idle(); })) {
            // Wakes a worker waiting on a stalled peer. The accepting thread
            // has stopped by now, so no new descriptor can have taken the
            // number of one a worker has just closed.
            for (const auto& worker : workers_)
                if (soap_valid_socket(worker->active))
                    platform::shutdownSocket(worker->active);
            for (SOAP_SOCKET socket : queue_)
                platform::closeSocket(socket);
            queue_.clear();
        }
    }
    for (auto& worker : workers_)
        if (worker->thread.joinable())
            worker->thread.join();
    workers_.clear();
}

}  // namespace demo
