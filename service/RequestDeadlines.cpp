/*
 * Shuts down connections whose peer stays silent too long, by a watcher thread that scans the
 * registered sockets every 250 ms. The server reports each connection through opened, requestRead,
 * replied and closed, keyed by any pointer; the clock runs only while an entry awaits a request,
 * from its opening or from the last reply.
 */
#include "RequestDeadlines.h"

#include <sys/socket.h>

namespace lzservice {

RequestDeadlines::RequestDeadlines(std::chrono::seconds limit) : limit_(limit)
{
}

RequestDeadlines::~RequestDeadlines()
{
    stop();
}

void RequestDeadlines::start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A second start while the thread runs does nothing; after stop has joined it, start launches
    // a new one.
    if (!thread_.joinable()) {
        stopping_ = false;
        thread_ = std::thread(&RequestDeadlines::run, this);
    }
}

void RequestDeadlines::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void RequestDeadlines::opened(const void *key, int fd)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_[key] = Entry{fd, Clock::now(), true};
}

void RequestDeadlines::requestRead(const void *key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(key);
    if (it != entries_.end())
        it->second.awaiting = false;
}

void RequestDeadlines::replied(const void *key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(key);
    // Restarts the clock and waits again, for the next request on a kept-open connection.
    if (it != entries_.end())
        it->second = Entry{it->second.fd, Clock::now(), true};
}

void RequestDeadlines::closed(const void *key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(key);
}

void RequestDeadlines::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::milliseconds(250));
        const auto now = Clock::now();
        for (auto &[key, entry] : entries_) {
            // Scanned at most every 250 ms, so a 10 s limit acts between 10 and about 10.25 s;
            // clearing awaiting keeps a socket from being shut down twice.
            if (entry.awaiting && now - entry.since > limit_) {
                // The server sees the end of the stream and closes the connection itself;
                // the socket stays its to close (under this lock it is still open).
                shutdown(entry.fd, SHUT_RDWR);
                entry.awaiting = false;
            }
        }
    }
}

} // namespace lzservice
