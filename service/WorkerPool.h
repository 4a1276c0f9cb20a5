// Threads that run the database work of requests, so the event-loop threads never wait
// for a commit. Each queue has threads of its own: lookups never wait behind filings.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lzservice {

class WorkerPool {
public:
    enum Queue { Lookups, Filings, QueueCount };

    // A task runs on a worker (`abandoned` false), or, when the pool stops before a worker
    // took it, on the stopping thread (`abandoned` true). Either way it runs exactly once.
    using Task = std::function<void(bool abandoned)>;

    explicit WorkerPool(unsigned threadsPerQueue);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    void start();
    // Queues `task` unless the pool is stopping. `beforeQueued` runs first, under the
    // queue's lock, so no worker can run the task before it returns.
    bool submit(Queue queue, Task task, const std::function<void()> &beforeQueued);
    // Takes no more tasks, abandons those still queued, and waits for running ones.
    void stop();

private:
    struct Lane {
        std::deque<Task> tasks;
        std::condition_variable wake;
    };
    void run(Lane &lane);

    const unsigned threadsPerQueue_;
    std::mutex mutex_;
    bool accepting_ = false;
    Lane lanes_[QueueCount];
    std::vector<std::thread> threads_;
};

} // namespace lzservice
