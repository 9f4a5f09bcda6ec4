/*
 * Holds frames ordered by timestamp, latest first, so the next one to show sits at m_count - 1. A
 * push waits for space and takes over the frame; pop hands out a frame the queue still owns and
 * frees it at the next pop. Through clear the queue moves to a new generation, and pushes made for
 * another one are turned away.
 */
#include <renderer/lumora/FrameQueue.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <utility>

namespace tvk::lumora {

FrameQueue::~FrameQueue()
{
    for (AVFrame* frame : m_recycle)
        av_frame_free(&frame);
    for (std::size_t i = 0; i < m_count; ++i)
        av_frame_free(&m_entries[i].frame);
}

bool FrameQueue::push(Entry entry)
{
    std::unique_lock lock(m_mutex);
    m_spaceAvailable.wait(lock, [this] { return m_aborted || m_count < capacity; });
    // Checked after the wait, since clear or abort may have run meanwhile. The queue owns the
    // frame from the call on, so a refused one is freed here.
    if (m_aborted || entry.generation != m_generation) {
        lock.unlock();
        av_frame_free(&entry.frame);
        return false;
    }
    // Keep the order: the new entry goes after every later picture (and after equal ones).
    auto valid = m_entries.begin() + static_cast<std::ptrdiff_t>(m_count);
    // With 40, 30, 20 queued, 25 goes in before 20 and gives 40, 30, 25, 20.
    auto at = std::find_if(m_entries.begin(), valid,
                           [&](const Entry& queued) { return queued.timestamp < entry.timestamp; });
    std::move_backward(at, valid, valid + 1);
    *at = entry;
    ++m_count;
    return true;
}

std::optional<FrameQueue::Entry> FrameQueue::peek() const
{
    if (m_count == 0)
        return std::nullopt;
    return m_entries[m_count - 1];
}

std::optional<FrameQueue::Entry> FrameQueue::pop()
{
    for (AVFrame* frame : m_recycle)
        av_frame_free(&frame);
    m_recycle.clear();
    if (m_count == 0)
        return std::nullopt;
    --m_count;
    Entry entry = std::exchange(m_entries[m_count], Entry{});
    // The caller may read the frame until the next pop and must not free it.
    m_recycle.push_back(entry.frame);
    m_spaceAvailable.notify_one();
    return entry;
}

std::size_t FrameQueue::size(bool lock) const
{
    if (!lock)
        return m_count;
    std::lock_guard guard(m_mutex);
    return m_count;
}

void FrameQueue::clear(std::uint64_t generation)
{
    {
        std::lock_guard guard(m_mutex);
        // A consumer may still read the last popped picture; these go the same way.
        for (std::size_t i = 0; i < m_count; ++i)
            m_recycle.push_back(std::exchange(m_entries[i], Entry{}).frame);
        m_count = 0;
        m_generation = generation;
    }
    // Wakes all waiting pushes, so that those of an old generation give up.
    m_spaceAvailable.notify_all();
}

void FrameQueue::abort()
{
    {
        std::lock_guard guard(m_mutex);
        m_aborted = true;
    }
    m_spaceAvailable.notify_all();
}

} // namespace tvk::lumora
