// Closes connections whose request has not arrived whole in time. The idle time-out of
// the server restarts with every byte, so without this a client sending a byte now and
// then would keep its connection for ever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace lzservice {

class RequestDeadlines {
public:
    using Clock = std::chrono::steady_clock;

    explicit RequestDeadlines(std::chrono::seconds limit);
    ~RequestDeadlines();
    RequestDeadlines(const RequestDeadlines &) = delete;
    RequestDeadlines &operator=(const RequestDeadlines &) = delete;

    // Starts and stops the thread that watches the deadlines.
    void start();
    void stop();

    // A connection `key` on socket `fd` awaits its first request from now.
    void opened(const void *key, int fd);
    // Its request is in: no deadline while it is answered.
    void requestRead(const void *key);
    // It was answered and awaits the next request from now.
    void replied(const void *key);
    // It is closed; called before its socket is, so the socket is never mistaken for
    // another connection's.
    void closed(const void *key);

private:
    struct Entry {
        int fd;
        Clock::time_point since;
        bool awaiting;
    };
    void run();

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unordered_map<const void *, Entry> entries_;
    std::thread thread_;
};

} // namespace lzservice
