/*
 * Runs tasks on two lanes, each with its own threads, all sharing one mutex that guards
 * `accepting_` and both queues. `start` makes `threadsPerQueue_` threads for each lane once;
 * `submit` queues a task under the mutex and wakes one worker of its lane. `stop` closes the gate,
 * moves every queued task out and runs it as abandoned on the calling thread, then wakes and joins
 * the workers.
 */
#include "WorkerPool.h"

#include <algorithm>

namespace lzservice {

// A request for zero threads still gives one thread per queue.
WorkerPool::WorkerPool(unsigned threadsPerQueue) : threadsPerQueue_(std::max(1u, threadsPerQueue))
{
}

WorkerPool::~WorkerPool()
{
    stop();
}

void WorkerPool::start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A second `start` while running does nothing.
    if (accepting_ || !threads_.empty())
        return;
    accepting_ = true;
    for (Lane &lane : lanes_)
        for (unsigned i = 0; i < threadsPerQueue_; ++i)
            threads_.emplace_back(&WorkerPool::run, this, std::ref(lane));
}

bool WorkerPool::submit(Queue queue, Task task, const std::function<void()> &beforeQueued)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!accepting_)
            return false;
        if (beforeQueued)
            beforeQueued();
        lanes_[queue].tasks.push_back(std::move(task));
    }
    // The notify comes after the lock is released, so the woken worker need not block on the mutex
    // again.
    lanes_[queue].wake.notify_one();
    return true;
}

void WorkerPool::stop()
{
    std::deque<Task> abandoned;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        accepting_ = false;
        for (Lane &lane : lanes_) {
            // Queued tasks leave their lanes under the lock, so no worker can take one of them as
            // well.
            std::move(lane.tasks.begin(), lane.tasks.end(), std::back_inserter(abandoned));
            lane.tasks.clear();
        }
    }
    for (Lane &lane : lanes_)
        lane.wake.notify_all();
    // Abandoned tasks run without the lock; a `submit` from one of them returns false.
    for (Task &task : abandoned)
        task(true);
    for (std::thread &thread : threads_)
        thread.join();
    threads_.clear();
}

void WorkerPool::run(Lane &lane)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Wakes for work or for stop; since `stop` empties the lanes before notifying, an empty
        // lane here means the pool is stopping.
        lane.wake.wait(lock, [&] { return !accepting_ || !lane.tasks.empty(); });
        if (lane.tasks.empty())
            return; // stopping, nothing left
        Task task = std::move(lane.tasks.front());
        lane.tasks.pop_front();
        lock.unlock();
        // The task runs unlocked, so the other workers and `submit` go on meanwhile.
        task(false);
        lock.lock();
    }
}

} // namespace lzservice
