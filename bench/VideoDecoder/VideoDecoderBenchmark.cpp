// The video decoder against the ffmpeg program on the playback clip: 3840x1080 side-by-side H.264
// at 60 pictures a second for 10 s, one slice a picture, as libx264 writes by default.
// - BM_VideoDecoderQueue: our decoder, the consumer taking pictures out of its queue as fast as
//   they arrive (open, thread hand-over and queue included);
// - BM_FfmpegProgram: `ffmpeg -threads N -i clip -f null -` with N our decoder's codec threads;
// - BM_PlainLibavcodecLoop: a plain libavcodec loop with our decoder's threading, which shows what
//   the thread hand-over costs.
// The run ends with the speed ratios of the medians against the ffmpeg program.
#include <bench/VideoDecoder/DrainDecoder.h>
#include <bench/VideoDecoder/FfmpegProgram.h>
#include <bench/VideoDecoder/PeerComparison.h>

#include <tests/media/TestMedia.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <stdexcept>

namespace {

constexpr int64_t clipPictures = 600; // 10 s at 60 a second
const char* const ours = "our decoder";
const char* const plainLoop = "a plain libavcodec loop";

const std::string& clip()
{
    static const std::string path = [] {
        av_log_set_level(AV_LOG_ERROR);
        spdlog::set_default_logger(spdlog::null_logger_mt("quiet"));
        spdlog::null_logger_mt("video_decoder");
        return VistrelTestMedia::path("sbs-3840x1080-60.mp4");
    }();
    return path;
}

// The decoder's threading: its codec threads, frames before slices.
int64_t decodeWithPlainLoop()
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, clip().c_str(), nullptr, nullptr) != 0)
        throw std::runtime_error("cannot open the clip");
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    context->thread_count = tvk::lumora::VideoDecoder::codecThreads();
    context->thread_type =
        (codec->capabilities & AV_CODEC_CAP_FRAME_THREADS) ? FF_THREAD_FRAME : FF_THREAD_SLICE;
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
    PeerComparison::instance().timeEach(state, ours, [] { return drainDecoder(clip()); });
}

void BM_FfmpegProgram(benchmark::State& state)
{
    timeFfmpegProgram(state, clip(), clipPictures);
}

void BM_PlainLibavcodecLoop(benchmark::State& state)
{
    clip(); // made once, outside the timing
    PeerComparison::instance().timeEach(state, plainLoop, decodeWithPlainLoop);
}

} // namespace

BENCHMARK(BM_VideoDecoderQueue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_FfmpegProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PlainLibavcodecLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PeerComparison::instance().printSpeedRatio(ours, ffmpegProgramName());
    PeerComparison::instance().printSpeedRatio(plainLoop, ffmpegProgramName());
    return 0;
}
