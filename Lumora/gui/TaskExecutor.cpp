/*
 * Runs queued tasks on a fixed set of threads that share one queue, one mutex and one condition
 * variable. async queues a task and wakes one worker; the destructor stops and joins them all.
 */
#include <Lumora/gui/TaskExecutor.h>

#include <algorithm>

namespace Lumora {

TaskExecutor::TaskExecutor(size_t workerCount)
{
    m_workers.reserve(workerCount);
    for (size_t i = 0; i < workerCount; ++i)
        m_workers.emplace_back([this] { workerLoop(); });
}

TaskExecutor::~TaskExecutor()
{
    {
        // Setting the flag under the lock keeps a worker from missing the wake-up between its
        // check and its wait.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& worker : m_workers)
        worker.join();
}

int TaskExecutor::thisWorkerId() const
{
    const auto self = std::this_thread::get_id();
    const auto it = std::find_if(m_workers.begin(), m_workers.end(),
                                 [self](const std::thread& t) { return t.get_id() == self; });
    return it == m_workers.end() ? -1 : static_cast<int>(it - m_workers.begin());
}

std::future<void> TaskExecutor::async(std::function<void()> task)
{
    std::packaged_task<void()> packaged(std::move(task));
    // The future must be taken before the task is moved into the queue.
    auto result = packaged.get_future();
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(packaged));
    }
    m_wake.notify_one();
    return result;
}

void TaskExecutor::workerLoop()
{
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Stopping alone does not end a worker: tasks already queued are run first.
            if (m_queue.empty())
                return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Run without the lock, so other threads can queue and take work meanwhile.
        task();
    }
}

TaskExecutor* sharedTaskExecutor()
{
    static TaskExecutor executor(1);
    return &executor;
}

} // namespace Lumora
