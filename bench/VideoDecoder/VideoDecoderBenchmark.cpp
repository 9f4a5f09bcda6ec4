// Pictures per second out of the decoder's queue, the consumer taking them as fast as it can,
// against a plain libavcodec loop over the same 3840x1080 side-by-side H.264 clip with the same
// codec threads. The decoder's extra work is its thread hand-over and one copy per picture.
#include <bench/VideoDecoder/DrainDecoder.h>

#include <tests/media/TestMedia.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace {

const std::string& clip()
{
    static const std::string path = [] {
        av_log_set_level(AV_LOG_ERROR);
        spdlog::set_default_logger(spdlog::null_logger_mt("quiet"));
        spdlog::null_logger_mt("video_decoder");
        return VistrelTestMedia::path("sbs-3840x1080.mp4");
    }();
    return path;
}

int64_t decodeWithVideoDecoder()
{
    return drainDecoder(clip()); // clip() first, so the decoder finds the quiet logger
}

// The same threading choice as the decoder's: up to four threads, slices before frames.
int64_t decodeWithPlainLoop()
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, clip().c_str(), nullptr, nullptr) != 0)
        throw std::runtime_error("cannot open the clip");
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    context->thread_count = static_cast<int>(std::min(std::thread::hardware_concurrency(), 4u));
    context->thread_type =
        (codec->capabilities & AV_CODEC_CAP_SLICE_THREADS) ? FF_THREAD_SLICE : FF_THREAD_FRAME;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t pictures = 0;
    const auto receiveAll = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            benchmark::DoNotOptimize(frame->data[0][0]);
            ++pictures;
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0)
            receiveAll();
        av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    receiveAll();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return pictures;
}

void BM_VideoDecoderQueue(benchmark::State& state)
{
    clip(); // made once, outside the timing
    int64_t pictures = 0;
    for (auto _ : state)
        pictures += decodeWithVideoDecoder();
    state.SetItemsProcessed(pictures);
}

void BM_PlainLibavcodecLoop(benchmark::State& state)
{
    clip();
    int64_t pictures = 0;
    for (auto _ : state)
        pictures += decodeWithPlainLoop();
    state.SetItemsProcessed(pictures);
}

} // namespace

BENCHMARK(BM_VideoDecoderQueue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLibavcodecLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
