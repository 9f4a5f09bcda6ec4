#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

struct AVFrame;

namespace tvk::lumora {

// At most eight decoded pictures, earliest first out, handed from the decoding thread to the GUI
// thread. The consumer takes `mutex()` itself for its whole presentation step and calls `peek`,
// `pop` and `size(false)` under it; `push` and `clear` lock on their own.
class FrameQueue
{
public:
    static constexpr std::size_t capacity = 8;

    struct Entry
    {
        // Owned by the queue: a reference to a picture in system memory, never a hardware surface.
        AVFrame* frame = nullptr;
        // Byte size of each plane for the picture's format, height and line sizes; 0 past the last.
        std::array<std::size_t, 4> planeSizes{};
        double timestamp = 0.0; // seconds
        // The seek the picture was decoded after; the queue refuses pictures of older seeks.
        std::uint64_t generation = 0;
    };

    FrameQueue() = default;
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;
    ~FrameQueue();

    // Waits while the queue is full. Returns false, freeing the frame, when the queue was aborted
    // or the entry belongs to an older generation than the queue's.
    bool push(Entry entry);
    std::optional<Entry> peek() const;
    // The popped picture stays readable until the next pop or the queue's destruction.
    std::optional<Entry> pop();
    std::size_t size(bool lock) const;
    // Drops every queued picture; from now on only entries of `generation` are taken.
    void clear(std::uint64_t generation);
    // Ends a waiting push at once and refuses every later one.
    void abort();

    std::mutex& mutex() const { return m_mutex; }

private:
    std::array<Entry, capacity> m_entries{};
    // entries[0, count) are sorted latest first, so entries[count - 1] is the earliest.
    std::size_t m_count = 0;
    std::uint64_t m_generation = 0;
    bool m_aborted = false;
    std::vector<AVFrame*> m_recycle;
    mutable std::mutex m_mutex;
    std::condition_variable m_spaceAvailable;
};

} // namespace tvk::lumora
