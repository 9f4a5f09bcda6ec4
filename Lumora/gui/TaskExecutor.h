#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace Lumora {

// A minimal task executor: a fixed set of worker threads that wait for work.
class TaskExecutor
{
public:
    explicit TaskExecutor(size_t workerCount);
    ~TaskExecutor();

    TaskExecutor(const TaskExecutor&) = delete;
    TaskExecutor& operator=(const TaskExecutor&) = delete;

    size_t numWorkers() const { return m_workers.size(); }

    // Index of the calling thread among the workers, -1 on any other thread.
    int thisWorkerId() const;

    // Runs the task on a worker; the future reports its completion or its exception.
    std::future<void> async(std::function<void()> task);

private:
    void workerLoop();

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<void()>> m_queue;
    bool m_stopping = false;
};

// The process-wide executor with exactly one worker, created on first use (thread-safe) and
// destroyed at process exit. The engine never gives it work.
TaskExecutor* sharedTaskExecutor();

} // namespace Lumora
