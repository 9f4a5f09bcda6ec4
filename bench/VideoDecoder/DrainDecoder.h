#pragma once

#include <renderer/lumora/FrameQueue.h>
#include <renderer/lumora/VideoDecoder.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <benchmark/benchmark.h>

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

// Decodes a whole file through the video decoder, taking its pictures out of the queue as fast as
// they arrive (converted to `outputFormat` on the decoding thread, into `memory` where given,
// unless it is AV_PIX_FMT_NONE). Returns the number of pictures.
inline int64_t drainDecoder(const std::string& path, AVPixelFormat outputFormat = AV_PIX_FMT_NONE,
                            tvk::lumora::VideoDecoder::PictureMemory memory = {})
{
    tvk::lumora::VideoDecoder decoder;
    decoder.path.set(path.c_str());
    if (!decoder.open() || !decoder.selectCodecs() || !decoder.canDecode())
        throw std::runtime_error("the decoder cannot set up the clip");
    decoder.setOutputFormat(outputFormat, std::move(memory));
    decoder.start();
    tvk::lumora::FrameQueue& queue = *decoder.frameQueue();
    int64_t pictures = 0;
    for (;;) {
        const bool decoding = decoder.isRunning() && !decoder.hasReachedEnd();
        {
            std::lock_guard lock(queue.mutex());
            while (auto entry = queue.pop()) {
                benchmark::DoNotOptimize(entry->frame->data[0][0]);
                ++pictures;
            }
        }
        if (!decoding && queue.size(true) == 0)
            return pictures;
        std::this_thread::yield();
    }
}
