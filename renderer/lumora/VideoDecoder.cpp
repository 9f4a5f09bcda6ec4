/*
 * Decodes one video stream with FFmpeg on a thread of its own and puts the pictures, stamped with
 * time and generation, into a frame queue. A file goes through open, selectCodecs and canDecode
 * before start launches the thread. Each packet read there passes through decodePacket,
 * takePicture and queuePicture. A seek is only noted by the calling thread, under the state mutex,
 * and carried out by the decoding thread between packets; the generation number tells pictures
 * from before and after it apart. Hardware decoding is tried first, with software taking over at
 * setup or in mid-stream.
 */
#include <renderer/lumora/VideoDecoder.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tvk::lumora {

namespace {

// What decodePacket returns when the hardware decoder rejected a packet.
constexpr int hardwareFailure = -999;

// FFmpeg returns null for a type it has no name for, and the log calls need a real string.
const char* typeName(AVHWDeviceType type)
{
    const char* name = av_hwdevice_get_type_name(type);
    return name ? name : "unknown";
}

std::string errorText(int code)
{
    char text[64] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Decoders share one logger. The registry is asked first because spdlog throws when a name is
// registered a second time.
std::shared_ptr<spdlog::logger> decoderLogger()
{
    if (auto logger = spdlog::get("video_decoder"))
        return logger;
    auto logger = spdlog::stdout_color_mt("video_decoder");
    logger->set_level(spdlog::level::debug);
    return logger;
}

// The decoder's chosen stream, or null before one is chosen.
AVStream* videoStream(AVFormatContext* context, int index)
{
    if (!context || index < 0 || static_cast<unsigned>(index) >= context->nb_streams)
        return nullptr;
    return context->streams[index];
}

} // namespace

// The codec's get_format callback: hands out the hardware surface format of the decoder that
// owns the context (its opaque pointer points at that decoder's format).
static AVPixelFormat getHwFormat(AVCodecContext* context, const AVPixelFormat* offered)
{
    const auto wanted = *static_cast<const AVPixelFormat*>(context->opaque);
    // The offered list ends with AV_PIX_FMT_NONE. Software formats in it are passed over, so a
    // context set up for hardware does not slip into software decoding unnoticed.
    for (const AVPixelFormat* format = offered; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == wanted)
            return *format;
    }
    spdlog::warn("Failed to get HW surface format.");
    return AV_PIX_FMT_NONE;
}

VideoDecoder::VideoDecoder(VideoDecoderHardware hardware)
    : m_hardware(std::move(hardware)),
      m_codecContext(nullptr, [](AVCodecContext* context) { avcodec_free_context(&context); }),
      m_frame(nullptr, [](AVFrame* frame) { av_frame_free(&frame); }),
      m_transferFrame(nullptr, [](AVFrame* frame) { av_frame_free(&frame); }),
      m_packet(nullptr, [](AVPacket* packet) { av_packet_free(&packet); }), m_logger(decoderLogger()),
      m_skippedPicture(nullptr, [](AVFrame* frame) { av_frame_free(&frame); })
{
    // Only empty hooks are filled in, so functions handed over by the caller stay in place.
    if (!m_hardware.createDevice) {
        m_hardware.createDevice = [](AVBufferRef** device, AVHWDeviceType type) {
            return av_hwdevice_ctx_create(device, type, nullptr, nullptr, 0);
        };
    }
    if (!m_hardware.sendPacket)
        m_hardware.sendPacket = avcodec_send_packet;
    // The decoding thread looks at the gate and not at this property, so a change of the property
    // has to be passed on to the gate.
    paused.valueChanged().connect([this](const bool& value) { setPauseGate(value); });
}

// The thread goes first, since it reads through the format context and converts with the scaler
// that are freed after it.
VideoDecoder::~VideoDecoder()
{
    stop();
    close();
    sws_freeContext(m_scaler);
}

bool VideoDecoder::open()
{
    close();
    const char* filePath = path.get();
    m_logger->warn("Opening video file: {}", filePath ? filePath : "");
    if (!filePath || !*filePath) {
        m_logger->error("Media file path is empty or null");
        return false;
    }
    // On failure FFmpeg frees the context and nulls the pointer, so leaving m_isOpen false here
    // leaks nothing.
    if (avformat_open_input(&m_formatContext, filePath, nullptr, nullptr) != 0) {
        m_logger->error("Failed to open video file: {}", filePath);
        return false;
    }
    // Set before the stream check, because close() does nothing while this is false and would
    // leave the context open.
    m_isOpen = true;
    m_hwPixelFormat = AV_PIX_FMT_NONE;
    if (m_formatContext->nb_streams == 0) {
        m_logger->error("No streams found in file: {}", filePath);
        close();
        return false;
    }
    av_dump_format(m_formatContext, 0, filePath, 0);
    m_logger->warn("Successfully opened: format {}, duration {} us, bit_rate {}, streams: {}",
                   m_formatContext->iformat->name, m_formatContext->duration, m_formatContext->bit_rate,
                   m_formatContext->nb_streams);
    return true;
}

// Can be called repeatedly; the flag turns further calls into no-ops. A running decoding thread
// has to be stopped first, because it reads through the context freed here.
void VideoDecoder::close()
{
    if (!m_isOpen)
        return;
    m_logger->warn("Close");
    avformat_close_input(&m_formatContext);
    m_formatContext = nullptr;
    m_isOpen = false;
    // The chosen stream belonged to the closed file; a file opened next chooses its own.
    m_codec = nullptr;
    m_codecParameters = nullptr;
    m_videoStreamIndex = -1;
}

// Picks the first video stream that FFmpeg has a decoder for and logs the others. A choice already
// made is kept until close() clears it. The parameters are pointed to, not copied, so they live
// only as long as the open file.
bool VideoDecoder::selectCodecs()
{
    if (!m_formatContext || m_formatContext->nb_streams == 0)
        return m_codec != nullptr;
    for (unsigned index = 0; index < m_formatContext->nb_streams; ++index) {
        const AVStream* stream = m_formatContext->streams[index];
        const AVCodecParameters* parameters = stream->codecpar;
        m_logger->warn("AVStream->time_base before open codec {}/{}", stream->time_base.num,
                       stream->time_base.den);
        m_logger->warn("AVStream->r_frame_rate before open codec {}/{}", stream->r_frame_rate.num,
                       stream->r_frame_rate.den);
        m_logger->warn("AVStream->start_time {}", stream->start_time);
        m_logger->warn("AVStream->duration {}", stream->duration);
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        // A video stream without a decoder is passed over here, which leaves the choice to a later
        // stream that has one.
        if (!decoder)
            continue;
        m_logger->warn("Codec {} ID {} bit_rate {}", decoder->name, static_cast<int>(decoder->id),
                       parameters->bit_rate);
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (!m_codec) {
                m_videoStreamIndex = static_cast<int>(index);
                m_codec = decoder;
                m_codecParameters = stream->codecpar;
            }
            m_logger->warn("Video Codec: resolution {} x {}", parameters->width, parameters->height);
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
            m_logger->warn("Audio Codec: {} channels, sample rate {}", parameters->ch_layout.nb_channels,
                           parameters->sample_rate);
        }
    }
    return m_codec != nullptr;
}

// Leaves a decoder ready for start() when it returns true. Only the first device type that can be
// created is matched against the codec; if the codec has no configuration for it, software
// decoding follows without a look at the remaining candidates.
bool VideoDecoder::canDecode()
{
    m_hardwareDecoding = false;
    if (!m_codec)
        return false;
    AVHWDeviceType type = AV_HWDEVICE_TYPE_NONE;
    bool hasConfiguration = false;
    if (findBestHardwareType(type)) {
        for (int index = 0;; ++index) {
            const AVCodecHWConfig* config = avcodec_get_hw_config(m_codec, index);
            if (!config) {
                m_logger->warn("Decoder {} does not support device type {}.", m_codec->name, typeName(type));
                break;
            }
            // The configuration has to accept a device context, because that is the way
            // tryInitializeHWDecoding hands the device over. Its pixel format is what getHwFormat
            // later looks for.
            if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && config->device_type == type) {
                m_hwPixelFormat = config->pix_fmt;
                m_logger->warn("HW Pixel Format {} for device type {}", static_cast<int>(config->pix_fmt),
                               typeName(type));
                hasConfiguration = true;
                break;
            }
        }
    }
    m_logger->warn("Decoder HW support: {}", hasConfiguration);
    if (hasConfiguration && tryInitializeHWDecoding(type))
        return true;
    if (!tryInitializeSoftwareDecoding()) {
        m_logger->warn("Software decoding initialization failed");
        return false;
    }
    m_hardwareDecoding = false;
    m_logger->warn("Using software decoding");
    return true;
}

// The order of the candidates is the order of preference. The type is left untouched when none of
// them works.
bool VideoDecoder::findBestHardwareType(AVHWDeviceType& type)
{
    for (AVHWDeviceType candidate : m_hardware.candidates) {
        if (checkHardwareSupport(candidate)) {
            type = candidate;
            return true;
        }
    }
    m_logger->warn("No suitable hardware decoding found");
    m_logger->warn("No hardware decoding available - using software decoding");
    return false;
}

// Being listed means that FFmpeg was built with the type, not that this machine can use it, so a
// device is created as a trial and released at once. tryInitializeHWDecoding creates its own.
bool VideoDecoder::checkHardwareSupport(AVHWDeviceType type)
{
    for (auto listed = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE); listed != AV_HWDEVICE_TYPE_NONE;
         listed = av_hwdevice_iterate_types(listed)) {
        if (listed != type)
            continue;
        AVBufferRef* device = nullptr;
        if (m_hardware.createDevice(&device, type) < 0) {
            spdlog::warn("{} listed but failed to initialize", typeName(type));
            return false;
        }
        av_buffer_unref(&device);
        spdlog::warn("{} Video Decoder available", typeName(type));
        return true;
    }
    spdlog::warn("{} Video Decoder is not available", typeName(type));
    return false;
}

bool VideoDecoder::tryInitializeHWDecoding(AVHWDeviceType type)
{
    // Clears the format chosen by canDecode. The half-made codec context can stay, because the
    // software attempt that follows replaces it.
    const auto failed = [this] {
        m_logger->warn("Hardware decoding initialization failed - falling back to software decoding");
        m_hwPixelFormat = AV_PIX_FMT_NONE;
        return false;
    };
    if (!initializeCommonCodecSetup())
        return failed();
    // Points at a member, so getHwFormat sees the current value. The callback and the device
    // context have to be in place before avcodec_open2.
    m_codecContext->opaque = &m_hwPixelFormat;
    m_codecContext->get_format = getHwFormat;
    AVBufferRef* device = nullptr;
    if (m_hardware.createDevice(&device, type) < 0) {
        m_logger->warn("Failed to create specified HW device.");
        return failed();
    }
    // The codec context gets a reference of its own, so the device lives as long as the context
    // after the local reference is dropped.
    m_codecContext->hw_device_ctx = av_buffer_ref(device);
    av_buffer_unref(&device);
    if (!m_codecContext->hw_device_ctx)
        return failed();
    if (avcodec_open2(m_codecContext.get(), m_codec, nullptr) < 0) {
        m_logger->warn("failed to open codec through avcodec_open2");
        return failed();
    }
    if (!allocateFrames(true))
        return failed();
    // Set only once everything has succeeded: decodePacket reads it to decide whether a failed
    // send calls for the fallback and whether pictures need a transfer out of GPU memory.
    m_hardwareDecoding = true;
    m_logger->warn("Successfully initialized hardware decoding with {}", typeName(type));
    return true;
}

bool VideoDecoder::tryInitializeSoftwareDecoding()
{
    if (!initializeCommonCodecSetup())
        return false;
    if (avcodec_open2(m_codecContext.get(), m_codec, nullptr) < 0) {
        m_logger->warn("failed to open codec through avcodec_open2");
        return false;
    }
    return allocateFrames(false);
}

// Runs on the decoding thread in mid-stream. Pictures still inside the old codec are lost, and
// m_packet is replaced, so the caller has to move its packet out beforehand. With
// m_hardwareDecoding cleared, decodePacket cannot report another hardware failure, so the switch
// happens at most once per setup.
bool VideoDecoder::fallbackToSoftwareDecoding()
{
    m_logger->warn("Hardware decoding failed during runtime - falling back to software decoding");
    m_codecContext.reset();
    m_frame.reset();
    m_transferFrame.reset();
    m_packet.reset();
    m_hardwareDecoding = false;
    m_hwPixelFormat = AV_PIX_FMT_NONE;
    if (!tryInitializeSoftwareDecoding()) {
        m_logger->warn("Fallback to software decoding failed");
        return false;
    }
    m_logger->warn("Successfully switched to software decoding");
    return true;
}

// Makes a fresh, unopened context for the hardware and the software path alike; resetting the
// pointer frees one left by an earlier attempt. Thread settings belong here because they take
// effect when the codec is opened.
bool VideoDecoder::initializeCommonCodecSetup()
{
    m_codecContext.reset(avcodec_alloc_context3(m_codec));
    if (!m_codecContext) {
        m_logger->warn("failed to allocated memory for AVCodecContext");
        return false;
    }
    if (avcodec_parameters_to_context(m_codecContext.get(), m_codecParameters) < 0) {
        m_logger->warn("failed to copy codec params to codec context");
        return false;
    }
    const bool frameThreads = m_codec->capabilities & AV_CODEC_CAP_FRAME_THREADS;
    const bool sliceThreads = m_codec->capabilities & AV_CODEC_CAP_SLICE_THREADS;
    m_logger->warn("Codec supports Multithreading Multi Frame MT {} Slice Mt {}", frameThreads, sliceThreads);
    if (frameThreads || sliceThreads) {
        m_codecContext->thread_count = codecThreads();
        // Frames before slices: a stream of one slice a picture, as encoders write by default,
        // decodes on one thread under slice threading. Frame threading delays the first picture
        // by a few packets, which playback from a file does not notice.
        m_codecContext->thread_type = frameThreads ? FF_THREAD_FRAME : FF_THREAD_SLICE;
    }
    m_logger->warn("Video Frame Width {} Height {} Format {}", m_codecParameters->width,
                   m_codecParameters->height, m_codecParameters->format);
    return true;
}

// At most four threads: 16 cores give 4, 2 cores give 2. An unknown core count is reported as 0,
// which FFmpeg takes as a request to choose the number itself.
int VideoDecoder::codecThreads()
{
    return static_cast<int>(std::min(std::thread::hardware_concurrency(), 4u));
}

bool VideoDecoder::allocateFrames(bool withTransferFrame)
{
    m_frame.reset(av_frame_alloc());
    if (!m_frame) {
        m_logger->warn("failed to allocate memory for AVFrame");
        return false;
    }
    if (withTransferFrame) {
        m_transferFrame.reset(av_frame_alloc());
        if (!m_transferFrame) {
            m_logger->warn("failed to allocate memory for transfer AVFrame");
            return false;
        }
    }
    // start() takes a present packet as the sign that a decoder is set up, so it is allocated
    // after everything else.
    m_packet.reset(av_packet_alloc());
    if (!m_packet) {
        m_logger->warn("failed to allocate memory for AVPacket");
        return false;
    }
    return true;
}

// Needs a decoder from canDecode() and no thread still joinable: assigning over a joinable
// std::thread ends the program, so stop() comes before a second start.
void VideoDecoder::start()
{
    if (!m_packet) {
        m_logger->error("Cannot start decoding: no decoder is set up");
        return;
    }
    // Raised before the thread exists, as its loop would otherwise end at the first check.
    m_running = true;
    m_frameQueue = std::make_unique<FrameQueue>();
    {
        std::lock_guard lock(m_stateMutex);
        // Pictures are stamped with the decode generation, so it and the new queue both begin at
        // the number of the latest seek.
        m_decodeGeneration = m_seekGeneration;
        m_frameQueue->clear(m_decodeGeneration);
        // Like a seek's, the first picture passes a closed pause gate: a video opened while
        // paused shows it and holds.
        m_waitingForFirstFrame = true;
        m_atEnd = false;
    }
    m_thread = std::thread(&VideoDecoder::decodeFrames, this);
}

// The flag falls first, then the queue is aborted and the gate woken, so that a waiting thread
// finds the flag down. The queue is destroyed only after the join, because the thread uses it
// until it ends. Without a started thread this does nothing harmful.
void VideoDecoder::stop()
{
    m_running = false;
    if (m_frameQueue)
        m_frameQueue->abort();
    wakePauseGate();
    if (m_thread.joinable())
        m_thread.join();
    m_frameQueue.reset();
}

// Waiters are notified on closing too; they check their condition again and go on waiting.
void VideoDecoder::setPauseGate(bool closed)
{
    {
        std::lock_guard lock(m_gateMutex);
        m_gateClosed = closed;
    }
    m_gateOpened.notify_all();
}

// Wakes the decoding thread in waitAtPauseGate or waitAtEnd without opening the gate. Without the
// lock, a flag changed between the thread's check and its sleep would go unnoticed.
void VideoDecoder::wakePauseGate()
{
    // Taking the mutex orders the caller's flag change before the thread's look at it.
    {
        std::lock_guard lock(m_gateMutex);
    }
    m_gateOpened.notify_all();
}

// A closed gate still lets the thread through while a first picture is owed. After a seek during a
// pause it therefore decodes packet by packet until one picture is queued, then stops here on the
// next pass.
void VideoDecoder::waitAtPauseGate()
{
    std::unique_lock lock(m_gateMutex);
    m_gateOpened.wait(lock, [this] { return !m_gateClosed || m_waitingForFirstFrame || !m_running; });
}

// The thread's body. Each pass carries out a pending seek, waits at the gate, then reads and
// decodes one packet. The format and codec contexts are used without a lock, which works because
// seek() leaves its request in fields instead of touching them.
void VideoDecoder::decodeFrames()
{
    m_logger->warn("Decoding thread started");
    const char* stopMessage = nullptr;
    while (m_running) {
        {
            std::lock_guard lock(m_stateMutex);
            if (m_seekRequested)
                carryOutSeek();
        }
        // Called after the state mutex is released; holding it here would block seek(), which is
        // one of the ways out of the wait.
        waitAtPauseGate();
        if (!m_running)
            break;
        if (m_seekRequested)
            continue; // a seek made while the thread stood at the gate goes first

        const int readResult = av_read_frame(m_formatContext, m_packet.get());
        if (readResult == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            continue;
        }
        // Other read errors end the same way as the end of the file: they are logged, the codec is
        // drained and the thread waits for a seek or for stop().
        if (readResult < 0) {
            if (readResult != AVERROR_EOF) {
                m_logger->error("av_read_frame error {} (0x{:08X}): {}", readResult,
                                static_cast<uint32_t>(readResult), errorText(readResult));
            }
            // The codec still holds the last pictures.
            decodePacket(nullptr);
            // A drained codec takes no more packets until it is flushed, which carryOutSeek does.
            // The wait ends only with a seek or a stop, and the loop's top handles either.
            waitAtEnd();
            continue;
        }

        if (m_packet->stream_index == m_videoStreamIndex) {
            int result = decodePacket(m_packet.get());
            if (result == hardwareFailure) {
                m_logger->warn("Retrying packet decode after fallback to software");
                // The fallback replaces the packet object; the packet in hand goes to the new decoder.
                FfmpegPointer<AVPacket> held(av_packet_alloc(),
                                             [](AVPacket* packet) { av_packet_free(&packet); });
                // If the allocation failed, this one packet is lost and decoding goes on with the
                // next.
                if (held)
                    av_packet_move_ref(held.get(), m_packet.get());
                if (!fallbackToSoftwareDecoding()) {
                    stopMessage = "Stopping decoding thread because fallback software decoding failed, ";
                    break;
                }
                if (!m_running)
                    break;
                if (held)
                    decodePacket(held.get());
            }
        }
        // Packets of other streams are released here as well. After a fallback m_packet is a new,
        // blank one, for which this is harmless.
        av_packet_unref(m_packet.get());

        if (m_waitingForFirstFrame) {
            // seek() raises the flag and clears the queue under this mutex, so the look at the
            // queue and the lowering of the flag cannot fall in the middle of a seek.
            std::lock_guard lock(m_stateMutex);
            if (m_frameQueue->size(true) > 0) {
                m_waitingForFirstFrame = false;
                m_firstFrameQueued.notify_all();
            }
        }
    }
    if (stopMessage)
        m_logger->warn(stopMessage);
    m_logger->warn("Decoding thread finished");
    // Reached however the loop ended. Lowering both flags and notifying releases a caller in
    // waitForSeek() when the thread gave up before any picture came.
    std::lock_guard lock(m_stateMutex);
    m_running = false;
    m_waitingForFirstFrame = false;
    m_firstFrameQueued.notify_all();
}

// Called once the codec is drained. A picture is still held back here only if none reached the
// seek's target, in which case the latest one before it is shown instead.
void VideoDecoder::waitAtEnd()
{
    // A seek beyond the last picture shows the last one.
    if (m_skippedPicture)
        queuePicture(std::move(m_skippedPicture));
    {
        std::lock_guard lock(m_stateMutex);
        // A seek made meanwhile is carried out at once and waits for its own first picture.
        if (!m_seekRequested) {
            m_logger->warn("End of file: the last picture stays until a seek");
            m_atEnd = true;
            m_waitingForFirstFrame = false;
        }
    }
    // Sent even if no picture was queued, so that waitForSeek() does not hang on a seek that ended
    // at the end of the file.
    m_firstFrameQueued.notify_all();
    std::unique_lock lock(m_gateMutex);
    // The pause gate plays no part here: opening it wakes the thread, but the condition sends it
    // back to sleep.
    m_gateOpened.wait(lock, [this] { return m_seekRequested || !m_running; });
}

// Runs on the decoding thread with m_stateMutex held, so target and generation belong to the same
// request. Of several seeks made in the meantime only the last is carried out. If both searches
// fail, the error is logged and decoding goes on from where the reader stands.
void VideoDecoder::carryOutSeek()
{
    const double target = m_seekTarget;
    const AVStream* stream = m_formatContext->streams[m_videoStreamIndex];
    // Seconds become microseconds and then stream units: 2.5 s is 2500000 us, or 225000 in a time
    // base of 1/90000.
    const int64_t timestamp =
        av_rescale_q(static_cast<int64_t>(target * 1000000.0), AVRational{1, 1000000}, stream->time_base);
    // From the key picture at or before the target, forward as well as back: with key pictures
    // seconds apart the next one may lie far beyond it. The pictures before the target are decoded
    // but not queued. Only a target before the first key picture needs the forward search.
    int result = av_seek_frame(m_formatContext, m_videoStreamIndex, timestamp, AVSEEK_FLAG_BACKWARD);
    if (result < 0)
        result = av_seek_frame(m_formatContext, m_videoStreamIndex, timestamp, 0);
    m_logger->warn(">>>>>>>>>>>>>>> SEEKING At {} Res {} Timestamp {}", target, result, timestamp);
    if (result < 0)
        m_logger->error("av_seek_frame error {}: {}", result, errorText(result));
    // Drops the pictures and references from the old position and also ends the drained state
    // after an end of file.
    avcodec_flush_buffers(m_codecContext.get());
    m_decodeGeneration = m_seekGeneration;
    m_frameQueue->clear(m_decodeGeneration);
    // A timestamp counted on from the previous picture must not continue from the old position.
    m_lastPts = AV_NOPTS_VALUE;
    m_skipBefore = timestamp;
    m_skippedPicture.reset();
    m_atEnd = false;
    m_waitingForFirstFrame = true;
    m_seekRequested = false;
}

// Sends one packet, or null to drain, and takes out the pictures it yields. Returns 0 when the
// codec wants more input, AVERROR_EOF when it is drained, hardwareFailure when a hardware decoder
// refused the packet, and otherwise FFmpeg's error.
int VideoDecoder::decodePacket(AVPacket* packet)
{
    int result = m_hardware.sendPacket(m_codecContext.get(), packet);
    if (result < 0) {
        if (m_hardwareDecoding) {
            m_logger->warn("Error while sending a packet to the decoder: {}", result);
            m_logger->warn("Hardware decoding failed (error {}), attempting fallback to software decoding",
                           result);
            return hardwareFailure;
        }
        // The codec has dropped the damaged packet; the next one decodes on, as in ffmpeg.
        if (packet)
            skipDamaged("packet", result);
        return result;
    }
    bool failed = false;
    // One packet can yield no picture or several. Emptying the codec until it reports EAGAIN makes
    // room for the next packet.
    for (;;) {
        result = avcodec_receive_frame(m_codecContext.get(), m_frame.get());
        if (result == AVERROR(EAGAIN))
            return 0;
        if (result == AVERROR_EOF)
            return AVERROR_EOF;
        if (result < 0) {
            // Only that picture is lost: the codec goes on with the next (with frame threads, the
            // error of an earlier packet can come out here, pictures still following it). A codec
            // that fails twice in a row gets the next packet instead.
            skipDamaged("picture", result);
            if (failed)
                return result;
            failed = true;
            continue;
        }
        failed = false;
        AVFrame* source = m_frame.get();
        // The format is checked as well, because only pictures in the hardware format lie in GPU
        // memory; any other is used as it is.
        if (m_hardwareDecoding && m_frame->format == m_hwPixelFormat) {
            result = av_hwframe_transfer_data(m_transferFrame.get(), m_frame.get(), 0);
            if (result < 0) {
                m_logger->warn("Error transferring from GPU to system memory");
                av_frame_unref(m_frame.get());
                return result;
            }
            // Timestamps and colour description come along with the picture.
            av_frame_copy_props(m_transferFrame.get(), m_frame.get());
            m_transferFrame->format =
                reinterpret_cast<const AVHWFramesContext*>(m_frame->hw_frames_ctx->data)->sw_format;
            source = m_transferFrame.get();
        }
        takePicture(*source);
        // takePicture made its own reference, so the queued picture survives this. Both frames
        // have to be blank before FFmpeg fills them again.
        av_frame_unref(source);
        if (source != m_frame.get())
            av_frame_unref(m_frame.get());
    }
}

// The time logged is that of the last picture taken, or 0 if there was none since the start or the
// last seek.
void VideoDecoder::skipDamaged(const char* what, int error)
{
    const AVStream* stream = m_formatContext->streams[m_videoStreamIndex];
    const double at = m_lastPts == AV_NOPTS_VALUE ? 0.0 : av_q2d(stream->time_base) * double(m_lastPts);
    m_logger->warn("Skipping a damaged {} after {:.3f} s: {}", what, at, errorText(error));
}

void VideoDecoder::takePicture(const AVFrame& source)
{
    const AVStream* stream = m_formatContext->streams[m_videoStreamIndex];
    const int64_t pts = pictureTimestamp(source, *stream);
    // Noted for pictures that are not queued too, so that counted timestamps keep advancing on the
    // way to a seek's target.
    m_lastPts = pts;
    // A new reference rather than a copy of the pixels: decoded pictures are reference counted,
    // so the codec takes fresh buffers while the queue holds these.
    FfmpegPointer<AVFrame> picture(av_frame_clone(&source), [](AVFrame* frame) { av_frame_free(&frame); });
    if (!picture) {
        m_logger->warn("Failed to reference the decoded picture");
        return;
    }
    // Stores the resolved timestamp, since queuePicture computes the entry's time from this field.
    picture->pts = pts;
    // The picture that covers the target is the first one shown. For a target of 1000 and pictures
    // 40 long, the one at 960 ends at 1000 and is held back, while one at 980 lasts until 1020 and
    // is queued.
    if (m_skipBefore != AV_NOPTS_VALUE) {
        // Decoded on the way from the key picture to a seek's target: shown only when the file
        // ends before the target.
        if (pts + pictureDuration(source, *stream) <= m_skipBefore) {
            m_skippedPicture = std::move(picture);
            return;
        }
        // Once the target is reached the comparison is switched off until the next seek, and the
        // held picture is no longer needed.
        m_skipBefore = AV_NOPTS_VALUE;
        m_skippedPicture.reset();
    }
    queuePicture(std::move(picture));
}

// Takes ownership of the picture. Conversion happens only when an output format is set and
// differs, so the output size has no effect on pictures already in that format. A picture that
// cannot be converted is dropped.
void VideoDecoder::queuePicture(FfmpegPointer<AVFrame> picture)
{
    if (m_outputFormat != AV_PIX_FMT_NONE && picture->format != m_outputFormat) {
        picture.reset(convertPicture(*picture));
        if (!picture)
            return;
    }
    const AVStream* stream = m_formatContext->streams[m_videoStreamIndex];
    FrameQueue::Entry entry;
    const ptrdiff_t lineSizes[4] = {picture->linesize[0], picture->linesize[1], picture->linesize[2],
                                    picture->linesize[3]};
    if (av_image_fill_plane_sizes(entry.planeSizes.data(), static_cast<AVPixelFormat>(picture->format),
                                  picture->height, lineSizes) < 0)
        entry.planeSizes = {};
    entry.timestamp = av_q2d(stream->time_base) * static_cast<double>(picture->pts);
    // The generation being decoded, not the latest one requested: a picture finished while a new
    // seek is pending keeps the old number.
    entry.generation = m_decodeGeneration;
    entry.frame = picture.release();
    // The current time follows the last picture the queue accepted, not the one on screen.
    if (m_frameQueue->push(entry)) {
        std::lock_guard lock(m_stateMutex);
        m_currentTime = entry.timestamp;
    }
}

// Returns a new frame owned by the caller, or null on failure. The source picture is left
// unchanged.
AVFrame* VideoDecoder::convertPicture(const AVFrame& picture)
{
    const auto format = static_cast<AVPixelFormat>(picture.format);
    // Width sits in the upper 32 bits and height in the lower, read in one go so that both belong
    // together; 0 keeps the source size. The clamp lets pictures shrink but not grow: a width of
    // 8000 asked of a 3840 wide picture stays 3840.
    const uint64_t size = m_outputSize;
    const int width = size ? std::clamp(int(size >> 32), 1, picture.width) : picture.width;
    const int height = size ? std::clamp(int(size & 0xFFFFFFFFu), 1, picture.height) : picture.height;
    // Reuses the scaler while the sizes and formats stay the same and otherwise frees it and makes
    // another, so the returned pointer has to replace the stored one.
    m_scaler = sws_getCachedContext(m_scaler, picture.width, picture.height, format, width, height,
                                    m_outputFormat, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler) {
        m_logger->warn("Cannot convert pictures from {} to {}", av_get_pix_fmt_name(format),
                       av_get_pix_fmt_name(m_outputFormat));
        return nullptr;
    }
    // The YUVJ formats are full range whatever the picture says; an unstated matrix is taken as
    // BT.709 for HD pictures and BT.601 below, as players do.
    const bool fullRange = picture.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                           format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
    int matrix = picture.colorspace;
    if (picture.colorspace == AVCOL_SPC_UNSPECIFIED)
        matrix = picture.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    const int* coefficients = sws_getCoefficients(matrix);
    const bool rgbOutput = av_pix_fmt_desc_get(m_outputFormat)->flags & AV_PIX_FMT_FLAG_RGB;
    // RGB output is always written in full range; other output keeps the range of the source. The
    // last three arguments are neutral: brightness 0, and contrast and saturation 1.0 in 16.16
    // fixed point.
    sws_setColorspaceDetails(m_scaler, coefficients, fullRange, coefficients, rgbOutput || fullRange, 0,
                             1 << 16, 1 << 16);

    FfmpegPointer<AVFrame> converted(av_frame_alloc(), [](AVFrame* frame) { av_frame_free(&frame); });
    if (!converted) {
        m_logger->warn("Failed to allocate the converted picture");
        return nullptr;
    }
    // allocatePicture works out the buffer from these three fields, so they are set before it is
    // called.
    converted->format = m_outputFormat;
    converted->width = width;
    converted->height = height;
    if (!allocatePicture(*converted) || av_frame_copy_props(converted.get(), &picture) < 0) {
        m_logger->warn("Failed to allocate the converted picture");
        return nullptr;
    }
    if (sws_scale_frame(m_scaler, converted.get(), &picture) < 0) {
        m_logger->warn("Failed to convert the picture");
        return nullptr;
    }
    // Comes after the copied properties, which still carried the source's range. The timestamp
    // copied with them is kept, as queuePicture reads it next.
    converted->color_range = rgbOutput || fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    return converted.release();
}

// Places all planes in one block from m_pictureMemory, or lets FFmpeg allocate them when that hook
// is unset or returns null. Format and size must already be set in the picture.
bool VideoDecoder::allocatePicture(AVFrame& picture)
{
    // Rows begin at multiples of 64 bytes: 1000 pixels of 4 bytes take 4000 bytes and are padded
    // to 4032.
    constexpr int rowAlignment = 64;
    const auto format = static_cast<AVPixelFormat>(picture.format);
    const int size = av_image_get_buffer_size(format, picture.width, picture.height, rowAlignment);
    if (size < 0)
        return false;
    AVBufferRef* memory = m_pictureMemory ? m_pictureMemory(static_cast<std::size_t>(size)) : nullptr;
    if (!memory)
        return av_frame_get_buffer(&picture, 0) >= 0;
    // From here the frame owns the block and frees it with its last reference, even if filling in
    // the plane pointers fails.
    picture.buf[0] = memory;
    return av_image_fill_arrays(picture.data, picture.linesize, memory->data, format, picture.width,
                                picture.height, rowAlignment) >= 0;
}

// The result is in units of the stream's time base. Counting from the previous picture is the last
// resort, used when the decoder supplies no timestamp at all.
int64_t VideoDecoder::pictureTimestamp(const AVFrame& picture, const AVStream& stream) const
{
    if (picture.best_effort_timestamp != AV_NOPTS_VALUE)
        return picture.best_effort_timestamp;
    if (picture.pts != AV_NOPTS_VALUE)
        return picture.pts;
    // Elementary streams carry no timestamps: count on from the previous picture.
    if (m_lastPts == AV_NOPTS_VALUE)
        return stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    return m_lastPts + pictureDuration(picture, stream);
}

int64_t VideoDecoder::pictureDuration(const AVFrame& picture, const AVStream& stream) const
{
    if (picture.pkt_duration > 0)
        return picture.pkt_duration;
    // The average rate is preferred, then r_frame_rate, then the codec's own rate, and 25 pictures
    // a second if none is known.
    AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = m_codecContext->framerate.num > 0 ? m_codecContext->framerate : AVRational{25, 1};
    // At 25 pictures a second in a time base of 1/90000 this is 3600. The minimum of 1 keeps
    // counted timestamps rising when the time base is coarser than a picture.
    return std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), stream.time_base));
}

// Returns without waiting for the picture; waitForSeek() does that. Ignored while no stream is
// chosen or the thread is not running.
void VideoDecoder::seek(double seconds)
{
    if (!m_formatContext || m_videoStreamIndex < 0 || !m_running)
        return;
    {
        std::lock_guard lock(m_stateMutex);
        m_seekRequested = true;
        m_waitingForFirstFrame = true;
        // std::clamp would let a NaN through, so it is turned into the start of the video.
        const double target = std::isnan(seconds) ? 0.0 : seconds;
        // In a video of 60 s, 75 becomes 60 and -3 becomes 0. An unknown duration counts as 0,
        // which sends every seek to the start. The unlocked variant is used because the mutex is
        // already held.
        m_seekTarget = std::clamp(target, 0.0, std::max(durationUnlocked(), 0.0));
        ++m_seekGeneration;
        // Cleared at once, before the thread gets to the seek. carryOutSeek clears it again, as a
        // picture in progress may have arrived in between.
        if (m_frameQueue)
            m_frameQueue->clear(m_seekGeneration);
    }
    // A thread held by a pause runs on to the seek's first picture.
    wakePauseGate();
}

// Counts from the last queued picture; a negative offset goes back, and seek() limits the result.
// The mutex is released again before seek() takes it.
void VideoDecoder::seekRelative(double offsetSeconds)
{
    seek(currentTimestamp() + offsetSeconds);
}

// Blocks until the first picture after a start or seek is queued, the end of the file is reached
// or the thread finishes. Without a started thread it returns at once.
void VideoDecoder::waitForSeek()
{
    std::unique_lock lock(m_stateMutex);
    m_firstFrameQueued.wait(lock,
                            [this] { return !m_waitingForFirstFrame || !m_running || !m_thread.joinable(); });
}

int VideoDecoder::pictureWidth() const
{
    return m_codecParameters ? m_codecParameters->width : 0;
}

int VideoDecoder::pictureHeight() const
{
    return m_codecParameters ? m_codecParameters->height : 0;
}

double VideoDecoder::currentTimestamp() const
{
    std::lock_guard lock(m_stateMutex);
    return m_currentTime;
}

// Pass false only when m_stateMutex is already held by the caller.
double VideoDecoder::duration(bool lock) const
{
    if (!lock)
        return durationUnlocked();
    std::lock_guard guard(m_stateMutex);
    return durationUnlocked();
}

// The container's duration, in microseconds, goes before the stream's, which is in time base
// units: 12500000 gives 12.5 s. The result is 0 when neither is known or no stream is chosen.
double VideoDecoder::durationUnlocked() const
{
    const AVStream* stream = videoStream(m_formatContext, m_videoStreamIndex);
    if (!stream)
        return 0.0;
    if (m_formatContext->duration != AV_NOPTS_VALUE)
        return static_cast<double>(m_formatContext->duration) / 1000000.0;
    if (stream->duration != AV_NOPTS_VALUE)
        return av_q2d(stream->time_base) * static_cast<double>(stream->duration);
    return 0.0;
}

} // namespace tvk::lumora
