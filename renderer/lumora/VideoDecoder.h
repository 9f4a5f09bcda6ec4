#pragma once

#include <renderer/lumora/FrameQueue.h>

#include <bindings/Property.h>

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/pixfmt.h>
}

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct AVBufferRef;
struct AVCodec;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFormatContext;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace spdlog {
class logger;
}

namespace tvk::lumora {

// Where the decoder meets the hardware; tests replace parts of it to make devices fail.
struct VideoDecoderHardware
{
    // Tried in this order; the first that is listed and starts is used.
    std::vector<AVHWDeviceType> candidates{AV_HWDEVICE_TYPE_CUDA, AV_HWDEVICE_TYPE_VAAPI,
                                           AV_HWDEVICE_TYPE_QSV};
    // av_hwdevice_ctx_create without device name, options or flags.
    std::function<int(AVBufferRef** device, AVHWDeviceType type)> createDevice;
    // avcodec_send_packet; a failure while decoding on hardware switches to software.
    std::function<int(AVCodecContext* context, const AVPacket* packet)> sendPacket;
};

// Decodes the first video stream of one file on a thread of its own into a FrameQueue, with
// hardware decoding where one of the candidate devices starts and software decoding otherwise.
// Set-up, seeks and pausing are called from the GUI thread.
class VideoDecoder
{
public:
    explicit VideoDecoder(VideoDecoderHardware hardware = {});
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;
    ~VideoDecoder();

    // Narrow file-system path; the string is the setter's and must live while `open` runs.
    OxBindings::Property<const char*> path{nullptr};
    // While true the decoding thread stands before its next packet read.
    OxBindings::Property<bool> paused{false};

    bool open();
    void close();
    bool selectCodecs();
    bool canDecode();

    // Where converted pictures are written, called on the decoding thread with the byte size of a
    // picture (its planes one after the other, rows aligned to 64 bytes); null when nothing is
    // free, and the decoder allocates the picture itself.
    using PictureMemory = std::function<AVBufferRef*(std::size_t size)>;

    // AV_PIX_FMT_NONE (the default) queues pictures as the codec makes them. Another format has
    // the decoding thread convert every picture to it (libswscale, honouring the picture's colour
    // range and matrix), for a consumer that cannot sample the decoded planes. Set before `start`.
    void setOutputFormat(AVPixelFormat format, PictureMemory memory = {})
    {
        m_outputFormat = format;
        m_pictureMemory = std::move(memory);
    }

    // The size converted pictures are scaled to, never more than a picture's own; 0 x 0 (the
    // default) keeps each picture's size. Any thread: pictures converted after the call take it.
    void setOutputSize(int width, int height)
    {
        m_outputSize = (uint64_t(uint32_t(width)) << 32) | uint32_t(height);
    }

    // The video stream's picture size as its parameters state it; 0 before a stream is chosen.
    int pictureWidth() const;
    int pictureHeight() const;

    // The codec's own threads (0: FFmpeg's automatic choice).
    static int codecThreads();

    void start();
    void stop();

    // Targets are clamped to [0, duration]; without a stated duration every seek goes to 0. The
    // first picture queued after a seek is the one on screen at the target. Ignored once the
    // decoding thread has ended.
    void seek(double seconds);
    void seekRelative(double offsetSeconds);
    // Blocks until the first picture after the last seek is queued or the thread has ended.
    void waitForSeek();

    double currentTimestamp() const;
    double duration(bool lock) const;
    // The thread runs from `start` to `stop`; it ends by itself only when decoding cannot go on.
    bool isRunning() const { return m_running; }
    // Every picture up to the end of the file is queued; the thread waits for a seek.
    bool hasReachedEnd() const { return m_atEnd; }
    bool isHardwareDecoding() const { return m_hardwareDecoding; }
    FrameQueue* frameQueue() const { return m_frameQueue.get(); }

private:
    template <typename T> using FfmpegPointer = std::unique_ptr<T, std::function<void(T*)>>;

    bool findBestHardwareType(AVHWDeviceType& type);
    bool checkHardwareSupport(AVHWDeviceType type);
    bool tryInitializeHWDecoding(AVHWDeviceType type);
    bool tryInitializeSoftwareDecoding();
    bool fallbackToSoftwareDecoding();
    bool initializeCommonCodecSetup();
    bool allocateFrames(bool withTransferFrame);
    void decodeFrames();
    int decodePacket(AVPacket* packet);
    void skipDamaged(const char* what, int error);
    void takePicture(const AVFrame& source);
    void queuePicture(FfmpegPointer<AVFrame> picture);
    AVFrame* convertPicture(const AVFrame& picture);
    bool allocatePicture(AVFrame& picture);
    int64_t pictureTimestamp(const AVFrame& picture, const AVStream& stream) const;
    int64_t pictureDuration(const AVFrame& picture, const AVStream& stream) const;
    void carryOutSeek();
    void waitAtEnd();
    void waitAtPauseGate();
    void setPauseGate(bool closed);
    void wakePauseGate();
    double durationUnlocked() const;

    VideoDecoderHardware m_hardware;
    AVFormatContext* m_formatContext = nullptr;
    bool m_isOpen = false;
    const AVCodec* m_codec = nullptr;
    AVCodecParameters* m_codecParameters = nullptr;
    int m_videoStreamIndex = -1;
    FfmpegPointer<AVCodecContext> m_codecContext;
    FfmpegPointer<AVFrame> m_frame;
    FfmpegPointer<AVFrame> m_transferFrame;
    FfmpegPointer<AVPacket> m_packet;
    // Per decoder, read by the codec's get_format callback through the context's opaque pointer.
    AVPixelFormat m_hwPixelFormat = AV_PIX_FMT_NONE;
    std::atomic<bool> m_hardwareDecoding{false};
    std::thread m_thread;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_atEnd{false};
    std::unique_ptr<FrameQueue> m_frameQueue;
    std::shared_ptr<spdlog::logger> m_logger;

    mutable std::mutex m_stateMutex;
    // Guarded by m_stateMutex.
    double m_currentTime = 0.0;
    std::uint64_t m_seekGeneration = 0;
    std::condition_variable m_firstFrameQueued;

    // The pause gate, closed while paused. A seek passes it until its first picture is queued,
    // so a seek made in a pause shows its target and is held again right after.
    std::mutex m_gateMutex;
    std::condition_variable m_gateOpened;
    bool m_gateClosed = false;

    std::atomic<bool> m_seekRequested{false};
    std::atomic<double> m_seekTarget{0.0};
    std::atomic<bool> m_waitingForFirstFrame{false};
    // The seek generation the decoding thread stamps its pictures with; decoding thread only.
    std::uint64_t m_decodeGeneration = 0;
    AVPixelFormat m_outputFormat = AV_PIX_FMT_NONE;
    PictureMemory m_pictureMemory;
    std::atomic<uint64_t> m_outputSize{0}; // width in the high half, height in the low
    SwsContext* m_scaler = nullptr; // decoding thread only
    // Timestamp of the picture decoded last, in stream units; decoding thread only.
    std::int64_t m_lastPts = AV_NOPTS_VALUE;
    // After a seek, pictures that end at or before this (stream units) are not queued; the last
    // of them is kept for a file that ends first. Decoding thread only.
    std::int64_t m_skipBefore = AV_NOPTS_VALUE;
    FfmpegPointer<AVFrame> m_skippedPicture;
};

} // namespace tvk::lumora
