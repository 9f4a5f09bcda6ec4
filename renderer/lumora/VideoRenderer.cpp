/*
 * Plays a video file into a stereo view by copying decoded pictures into textures and drawing them
 * on a quad for the eyes. A new path starts the decoder; after that each render or renderComposed
 * call begins a slot, asks the presentation clock whether the queued picture is due, uploads it if
 * so, and draws whatever the textures hold. Two slots take turns, so the caller must have waited
 * for a slot's earlier frame before using it again. render submits its own command buffers and
 * chains them with semaphores, while renderComposed records into the caller's recorder and leaves
 * submission to the caller. initialize has to come before both, as it supplies the device, the
 * queue and the target's formats. Textures and pipelines are built from the first picture and
 * rebuilt when a later one has another shape.
 */
#include "VideoRenderer.h"

#include <renderer/lumora/ComputeFitScale.h>
#include <renderer/lumora/FrameQueue.h>
#include <renderer/lumora/PictureBars.h>
#include <renderer/lumora/PicturePlacement.h>
#include <renderer/lumora/VideoDecoder.h>

#include <Lumora/gui/render/RenderTarget.h>
#include <OxGpu/Adapter.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Logger.h>
#include <OxGpu/ShaderModule.h>
#include <OxUtils/Dir.h>
#include <OxUtils/File.h>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace tvk::lumora {

namespace {

using OxGpu::Flags;
using OxGpu::Flags64;
using SemaphoreList = std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>;

std::shared_ptr<spdlog::logger> rendererLogger()
{
    // Looked up first because spdlog throws when a logger is created under a name that is already
    // registered, and a second renderer would do just that.
    if (auto logger = spdlog::get("video_renderer"))
        return logger;
    auto logger = spdlog::stdout_color_mt("video_renderer");
    logger->set_level(spdlog::level::debug);
    return logger;
}

// Reads SPIR-V as 32-bit words. A path that exists as given, such as one relative to the working
// directory, wins over the same path under the application's directory. Throws when the file
// cannot be opened.
std::vector<uint32_t> readShaderFile(const std::string& path)
{
    std::string resolved = path;
    if (!std::filesystem::exists(path))
        resolved = OxUtils::Dir::applicationDir().absoluteFilePath(path);
    OxUtils::File file(resolved);
    if (!file.open(std::ios::in | std::ios::binary)) {
        OxGpu::logger()->critical("Failed to open file {}", path);
        throw std::runtime_error("Failed to open file");
    }
    const OxUtils::ByteArray bytes = file.readAll();
    // A trailing partial word is dropped: 10 bytes give 2 words, and the copy below then takes 8
    // bytes, so it stays inside both buffers.
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Draws the quad's two triangles (position, picture coordinate) into one colour target of `format`.
OxGpu::GraphicsPipelineOptions quadPipelineOptions(const char* label, const OxGpu::ShaderModule& vertexShader,
                                                   const OxGpu::ShaderModule& fragmentShader,
                                                   OxGpu::Handle<OxGpu::PipelineLayout_t> layout,
                                                   OxGpu::Format format)
{
    OxGpu::GraphicsPipelineOptions options;
    options.label = label;
    options.shaderStages = {{vertexShader.handle(), OxGpu::ShaderStageFlagBits::VertexBit, "main", {}},
                            {fragmentShader.handle(), OxGpu::ShaderStageFlagBits::FragmentBit, "main", {}}};
    options.layout = layout;
    // The stride and offsets mirror the rows of the array in createQuadBuffer: five floats, 20
    // bytes, a vertex, with the picture coordinate after three floats at byte 12. Change them
    // together.
    options.vertex.buffers = {{0, 5 * sizeof(float), OxGpu::VertexRate::Vertex}};
    options.vertex.attributes = {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0},
                                 {1, 0, OxGpu::Format::R32G32_SFLOAT, 3 * sizeof(float)}};
    OxGpu::RenderTargetOptions colorTarget;
    colorTarget.format = format;
    options.renderTargets = {colorTarget};
    return options;
}

// Fills in what the barriers here have in common. The caller still has to set the stages, access
// masks and layouts that its transition needs.
OxGpu::TextureMemoryBarrierOptions textureBarrier(OxGpu::Handle<OxGpu::Texture_t> texture)
{
    OxGpu::TextureMemoryBarrierOptions barrier;
    barrier.texture = texture;
    barrier.range.aspectMask = Flags(OxGpu::TextureAspectFlagBits::ColorBit);
    return barrier;
}

} // namespace

// Decides whether a new picture can go into the existing textures and pipelines. From the
// conversion just the format, model and range are compared, so a difference in another of its
// members does not cause a rebuild.
bool VideoRenderer::FrameShape::operator==(const FrameShape& other) const
{
    const auto& a = conversion;
    const auto& b = other.conversion;
    return width == other.width && height == other.height && path == other.path && a.format == b.format &&
           a.model == b.model && a.range == b.range;
}

VideoRenderer::VideoRenderer(TimeSource timeSource)
    : m_logger(rendererLogger()), m_timeSource(std::move(timeSource))
{
    objectName = "VideoRenderer";
    path.valueChanged().connect([this](const std::filesystem::path&) {
        // startDecoding replaces the decoder object, so a running one is stopped first. This also
        // leaves isDecoding false if the new file then fails to open.
        if (isDecoding.get())
            stopDecoding();
        startDecoding();
    });
    paused.valueChanged().connect([this](const bool& value) { pauseChanged(value); });
}

void VideoRenderer::pauseChanged(bool value)
{
    if (value) {
        m_presentation.pauseStarted(elapsedMs());
        return;
    }
    // The clock is told about the end of the pause before anything else, so that the time spent
    // paused is accounted for when the next picture's due time is worked out.
    const double duration = m_presentation.pauseEnded(elapsedMs());
    spdlog::default_logger()->warn(">>>>>>>>>>>>>>>>>>>> PAUSE DURATION: {} ms", duration);
    // Play after the last picture starts the video again.
    if (isDecoding.get() && decoder->hasReachedEnd() && decoder->frameQueue()->size(true) == 0) {
        // Makes the next decodeFrame wait for the seek and show the picture it lands on at once,
        // without asking the clock whether it is due.
        seekPending = true;
        decoder->seek(0.0);
    }
}

VideoRenderer::~VideoRenderer()
{
    stopDecoding();
    // Without initialize there is no device and nothing on it to release. With one, the GPU must
    // be idle first, because submitted frames may still use the buffers, semaphores and textures
    // dropped here.
    if (m_device) {
        m_device->waitUntilIdle();
        releaseSlotPictures();
        releaseFrameResources();
        m_vertexBuffer = {};
        m_commandBuffers = {};
        m_stagingBuffers = {};
        m_stagingSizes = {};
        m_uploadSemaphores = {};
        m_renderSemaphores = {};
        m_queue = {};
    }
    // The decoder goes before the pool: the function it was given by pictureMemory holds a plain
    // pointer to the pool and must not outlive it.
    decoder.reset();
    m_picturePool.reset();
}

void VideoRenderer::releaseSlotPictures()
{
    // av_buffer_unref sets the pointer to null and accepts one that is null already, so empty
    // slots and repeated calls do no harm.
    for (AVBufferRef*& picture : m_slotPictures)
        av_buffer_unref(&picture);
}

// Gives the decoder a function that hands out staging buffers, so a converted picture is written
// straight into memory the GPU can copy from. Returns an empty function when FFmpeg cannot work
// out a size for the format. The result is tied to the current pool and must not be used after
// that pool is replaced.
VideoDecoder::PictureMemory VideoRenderer::pictureMemory(AVPixelFormat format)
{
    const int size = av_image_get_buffer_size(format, decoder->pictureWidth(), decoder->pictureHeight(), 64);
    if (size <= 0)
        return {};
    // A pool whose buffers are large enough is kept, even for a smaller video; it is replaced just
    // when the full picture size no longer fits.
    if (!m_picturePool || m_picturePool->bufferSize() < static_cast<std::size_t>(size)) {
        if (m_picturePool) {
            // The last pictures' uploads may still read the old buffers.
            m_device->waitUntilIdle();
            // The slots' references point into the old pool's buffers, so they are given up before
            // the pool itself goes.
            releaseSlotPictures();
            m_picturePool.reset();
        }
        // The queue's pictures, one for each frame slot and the one being converted.
        m_picturePool = std::make_unique<VideoStagingPool>(*m_device, static_cast<std::size_t>(size),
                                                           FrameQueue::capacity + 3);
    }
    return [pool = m_picturePool.get()](std::size_t bytes) { return pool->take(bytes); };
}

// Milliseconds since startDecoding last set the origin, from the caller's time source if there is
// one and otherwise from the renderer's own clock, where 2,500,000 ns become 2.5 ms. The
// presentation clock gets its times from here, so both sources must share that origin.
double VideoRenderer::elapsedMs() const
{
    if (m_timeSource)
        return m_timeSource() - m_timeSourceStartMs;
    return static_cast<double>(m_clock.elapsedNanoseconds()) / 1e6;
}

void VideoRenderer::initialize(OxGpu::Device* device, const Lumora::RenderTarget* renderTarget,
                               uint32_t sampleCount, const Lumora::Render::DeviceDecisions& decisions)
{
    m_device = device;
    // Uploads and draws are both submitted to this one queue.
    m_queue = device->queues().front();
    const OxGpu::Adapter* adapter = device->adapter();
    m_viewPath = decisions.stereoViewPath.value;
    m_deviceTraits.conversion = decisions.videoConversion.value;
    if (adapter)
        m_deviceTraits.formatProperties = [adapter](OxGpu::Format f) { return adapter->formatProperties(f); };
    // Without the feature pictures are converted in the fragment shader, or on a CPU device while
    // decoding.
    if (!adapter || !adapter->features().samplerYcbcrConversion)
        m_logger->error("Adapter has no support for YUV sampler conversions");
    // Kept because the picture pipeline is not built until the first picture arrives, and it has
    // to match the target's formats and sample count.
    m_depthFormat = renderTarget->depthFormat();
    m_viewWidth = renderTarget->width();
    m_viewHeight = renderTarget->height();
    m_colorFormat = renderTarget->colorFormat();
    m_sampleCount = sampleCount;
    // One set of semaphores for each slot, since a frame may still be using its own while the next
    // one is recorded.
    for (uint32_t slot = 0; slot < 2; ++slot) {
        const std::string uploadLabel = fmt::format("UploadSem[{}]", slot);
        const std::string renderLabel = fmt::format("RenderSem[{}]", slot);
        m_uploadSemaphores[slot] = device->createGpuSemaphore({uploadLabel});
        m_renderSemaphores[slot] = device->createGpuSemaphore({renderLabel});
        m_stagingSizes[slot] = 0;
    }
    // Comes last because the render pass options made there depend on the view path and sample
    // count set above.
    createQuadBuffer();
}

void VideoRenderer::createQuadBuffer()
{
    // x, y, z, u, v: two triangles over the whole view, u = (x + 1) / 2 and v = (y + 1) / 2.
    const float vertices[6][5] = {{-1, -1, 0, 0, 0}, {-1, 1, 0, 0, 1}, {1, 1, 0, 1, 1},
                                  {1, 1, 0, 1, 1},   {1, -1, 0, 1, 0}, {-1, -1, 0, 0, 0}};
    OxGpu::BufferOptions options;
    options.label = "VideoQuad";
    options.size = sizeof(vertices);
    options.usage = Flags(OxGpu::BufferUsageFlagBits::VertexBufferBit);
    options.memoryUsage = OxGpu::MemoryUsage::CpuToGpu;
    m_vertexBuffer = m_device->createBuffer(options);
    if (void* mapped = m_vertexBuffer.map()) {
        std::memcpy(mapped, vertices, sizeof(vertices));
        m_vertexBuffer.unmap();
    }

    OxGpu::ColorAttachment color;
    color.clearValue = {{0.0f, 0.0f, 0.0f, 1.0f}};
    // The image is left in the attachment layout, so whoever reads or presents it next has to
    // expect that layout or change it.
    color.finalLayout = OxGpu::TextureLayout::ColorAttachmentOptimal;
    m_renderPassOptions.colorAttachments = {color};
    m_renderPassOptions.depthStencilAttachment = {};
    m_renderPassOptions.samples = static_cast<OxGpu::SampleCountFlagBits>(m_sampleCount);
    // The layered path has a framebuffer of two layers and draws one instance per eye; the other
    // path uses two views and a single instance. The view count of m_pipeline and the instance
    // count in recordRenderPass follow the same choice, so the three must be changed together.
    if (m_viewPath == Lumora::Render::StereoViewPath::Layered) {
        m_renderPassOptions.viewCount = 1;
        m_renderPassOptions.framebufferArrayLayers = 2;
    } else {
        m_renderPassOptions.viewCount = 2;
    }
}

// Opens the current path with a new decoder and starts the timeline again from zero. The early
// returns come before isDecoding is set, so after a failure frames are still drawn, but no picture
// is fetched. Callers stop a running decoder first.
void VideoRenderer::startDecoding()
{
    const std::string narrowPath = path.get().string();
    decoder = std::make_unique<VideoDecoder>();
    decoder->path = narrowPath.c_str();
    decoder->paused = OxBindings::makeBinding(paused);
    if (!decoder->open()) {
        m_logger->warn("Unable to open video file");
        return;
    }
    if (!decoder->selectCodecs()) {
        m_logger->warn("No suitable decoder found for file");
        return;
    }
    if (!decoder->canDecode()) {
        m_logger->warn("Unable to decode video file");
        return;
    }
    // Pictures are converted while decoding either because the device decisions ask for it or
    // because restartConverting found a format with no upload path.
    if (m_deviceTraits.conversion == Lumora::Render::VideoConversion::WhileDecoding || m_convertPictures) {
        const AVPixelFormat format = videoConversionFormat(m_deviceTraits);
        // Before initialize there is no device to take staging memory from. Pictures that do not
        // lie in pool memory are copied by copyToStaging when they are uploaded.
        decoder->setOutputFormat(format, m_device ? pictureMemory(format) : VideoDecoder::PictureMemory{});
        // The first pictures already at the size the view shows them.
        m_conversionSize = {};
        followConversionSize(m_viewWidth, m_viewHeight);
    }
    decoder->start();
    isDecoding = true;
    // The origin is set before the pause below is reported, because pauseStarted takes a time
    // measured from it. The other way round, a video opened while paused would record its pause
    // against the previous file's clock.
    m_clock.restart();
    if (m_timeSource)
        m_timeSourceStartMs = m_timeSource();
    // Another file, or the same one again, starts from its own first picture.
    m_presentation.reset();
    m_picturesShown = 0;
    m_picturesDropped = 0;
    if (paused.get())
        m_presentation.pauseStarted(elapsedMs());
    // A seek asked of the previous decoder has no picture in this one, which starts at the
    // beginning anyway.
    seekPending = false;
}

// Clears the flag first, so the frame and pause code leaves the decoder alone. The decoder object
// is kept and can still answer for its timestamp and duration. Can be called when there is none.
void VideoRenderer::stopDecoding()
{
    isDecoding = false;
    if (decoder)
        decoder->stop();
}

double VideoRenderer::currentTimestamp() const
{
    return decoder ? decoder->currentTimestamp() : 0.0;
}

double VideoRenderer::duration() const
{
    return decoder ? decoder->duration(true) : 0.0;
}

bool VideoRenderer::isDecoderRunning() const
{
    return decoder && decoder->isRunning();
}

// Draws one frame for both eyes with submissions of its own and returns the semaphore that the
// caller must wait on before using the image.
OxGpu::Handle<OxGpu::GpuSemaphore_t> VideoRenderer::render(uint32_t frameIndex, uint32_t width,
                                                           uint32_t height, const SemaphoreList& waits,
                                                           OxGpu::Handle<OxGpu::TextureView_t> colorView,
                                                           OxGpu::Handle<OxGpu::TextureView_t> resolveView,
                                                           OxGpu::Handle<OxGpu::TextureView_t> depthView,
                                                           bool flipEyes)
{
    const uint32_t slot = frameIndex % 2;
    beginSlot(slot, width, height, waits, nullptr);
    // The caller's semaphores are waited on once. If a picture was uploaded, that submission has
    // already waited on them and the draw waits for the upload; otherwise the draw waits on them
    // itself. Passing them to both would wait twice for one signal.
    const SemaphoreList drawWaits = m_uploaded ? SemaphoreList{m_uploadSemaphores[slot].handle()} : waits;
    recordRenderPass(slot, width, height, drawWaits, colorView, resolveView, depthView, flipEyes);
    return m_renderSemaphores[slot].handle();
}

// Draws the eyes side by side or otherwise placed into one target image, one quad for each eye.
// What the image holds from an earlier frame is kept where possible, so the background and bars
// are painted again just when they have to be.
void VideoRenderer::renderComposed(uint32_t frameIndex, OxGpu::CommandRecorder& recorder,
                                   const ComposedView& target, bool flipEyes)
{
    const uint32_t slot = frameIndex % 2;
    // Every eye's viewport has one size: the one the picture is fitted to and converted for.
    const OxGpu::Viewport eyeView = target.eyes.empty() ? OxGpu::Viewport{} : target.eyes.front().viewport;
    // With no eyes the default viewport is used and the loops below do nothing, but the pass still
    // loads or clears the target.
    const uint32_t width = uint32_t(std::lround(eyeView.width));
    const uint32_t height = uint32_t(std::lround(eyeView.height));
    beginSlot(slot, width, height, {}, &recorder);
    // Done before the pass begins, since these layout changes must be recorded outside it.
    transitionUnwrittenTextures(recorder);
    if (!m_textures.empty())
        prepareEyePipeline(target.format);

    // The pixels whose centres lie in each eye's viewport, as its rasterisation covers them.
    ComposedBackgrounds::Background background{target.view, target.clearColor, {}};
    for (const ComposedView::Eye& eye : target.eyes) {
        const OxGpu::Viewport& v = eye.viewport;
        // Both edges are rounded and the size is their difference, so neighbouring eyes meet
        // exactly. An eye at x 0.4 with width 100.3 covers pixels 0 up to 101, and one that starts
        // at 100.7 begins at 101, with no gap or overlap.
        const long x0 = std::lround(v.x);
        const long y0 = std::lround(v.y);
        background.viewports.push_back({int32_t(x0), int32_t(y0), uint32_t(std::lround(v.x + v.width) - x0),
                                        uint32_t(std::lround(v.y + v.height) - y0)});
    }
    const ComposedBackgrounds::Kept* kept = m_composedBackgrounds.kept(target.image, background);
    const bool drawn = !m_textures.empty() && m_eyePipeline.isValid();
    // Shared by the eyes, with its eye member left as it was made. The loop sets that member on a
    // copy, so the value stored and compared from frame to frame describes the picture's place
    // alone.
    const PicturePlacement common = placement(width, height, flipEyes);
    const std::optional<PicturePlacement> picture = drawn ? std::optional(common) : std::nullopt;

    OxGpu::ColorAttachment color;
    color.view = target.view;
    for (int c = 0; c < 4; ++c)
        color.clearValue.float32[c] = target.clearColor[c];
    // Loading keeps the earlier pixels, and for that the initial layout must be the one the last
    // pass left the image in. Without a kept background the target is cleared instead.
    if (kept) {
        color.loadOperation = OxGpu::AttachmentLoadOperation::Load;
        color.initialLayout = kept->layout;
    }
    color.finalLayout = target.finalLayout;
    OxGpu::RenderPassCommandRecorderOptions options;
    options.colorAttachments = {color};
    OxGpu::RenderPassCommandRecorder pass = recorder.beginRenderPass(options);
    // The bars beside the picture are black, as in an eye image. A loaded image holds them already
    // where the picture was drawn in the same place, and may hold the last picture where they are
    // now otherwise; a cleared one holds the background, which may be black already.
    const glm::vec4 black{0.0f, 0.0f, 0.0f, 1.0f};
    const OxGpu::ColorClearValue barColor{{black.r, black.g, black.b, black.a}};
    // If the image is loaded, the bars are cleared when the placement changed, or when a picture
    // appeared or went away, since an empty optional differs from any placement. If it is cleared,
    // they are needed unless the clear colour is opaque black: a blue background needs them, a
    // black one does not.
    const bool clearBars = kept ? kept->picture != picture : target.clearColor != black;
    if (drawn) {
        pass.setPipeline(m_eyePipeline.handle());
        pass.setVertexBuffer(0, m_vertexBuffer.handle());
        pass.setBindGroup(0, m_bindGroup.handle());
    }
    for (size_t i = 0; i < target.eyes.size(); ++i) {
        const OxGpu::Viewport& v = target.eyes[i].viewport;
        const OxGpu::Rect2D& rect = background.viewports[i];
        // With a picture just the bars around it are cleared, because the quad covers the rest.
        // Without one the eye's whole rectangle is made black.
        if (clearBars) {
            for (const OxGpu::Rect2D& bar : drawn ? pictureBars(common, v, rect) : std::vector{rect})
                pass.clearColorRect(0, barColor, bar);
        }
        if (!drawn)
            continue;
        // The viewport keeps its fractional position so the picture is not shifted, while the
        // scissor uses the rounded rectangle to keep a zoomed or moved picture out of the other
        // eye.
        pass.setViewport(v);
        pass.setScissor(rect);
        PicturePlacement placed = common;
        placed.eye = target.eyes[i].eye;
        pass.pushConstant(m_pushConstantRange, &placed);
        pass.draw({6, 1});
    }
    pass.end();
    // Records the layout this pass ends in and the placement drawn, for the comparison the next
    // time this image comes round. The background is moved from, so this has to stay after the
    // loop that reads its rectangles.
    m_composedBackgrounds.keep(target.image, std::move(background), {target.finalLayout, picture});
}

// Readies a slot for a new frame and fetches a picture if decoding is on. With a recorder in into,
// the upload is recorded there and waits is not used; otherwise the upload is submitted on its own
// after waits.
void VideoRenderer::beginSlot(uint32_t slot, uint32_t viewWidth, uint32_t viewHeight,
                              const SemaphoreList& waits, OxGpu::CommandRecorder* into)
{
    // The caller has waited for this slot's previous frame: its command buffers and the staging
    // memory its upload read are done with.
    m_commandBuffers[slot].clear();
    // Hands the slot's staging picture back to the pool. It also leaves the pointer null, which
    // uploadFrame relies on: it stores a new reference without releasing an old one.
    av_buffer_unref(&m_slotPictures[slot]);
    m_uploaded = false;
    // Remembered so that startDecoding can ask for a fitting conversion size before the next frame
    // is drawn.
    m_viewWidth = viewWidth;
    m_viewHeight = viewHeight;
    if (isDecoding.get()) {
        followConversionSize(viewWidth, viewHeight);
        decodeFrame(slot, waits, into);
    }
}

void VideoRenderer::followConversionSize(uint32_t width, uint32_t height)
{
    // Only a CPU device converts every picture while decoding: there the conversion and the copy
    // into the texture cost in proportion to the pixels, and the eyes sample the texture once a
    // fragment. Pictures already queued keep their size.
    if (m_deviceTraits.conversion != Lumora::Render::VideoConversion::WhileDecoding || m_convertPictures)
        return;
    const float pictureWidth = float(decoder->pictureWidth());
    const float pictureHeight = float(decoder->pictureHeight());
    // A side-by-side picture holds both eyes, so each has half its width: 3840 by 1080 is fitted
    // as 1920 by 1080. With stretch the full width counts for each eye instead. placement uses the
    // same rule, and the two must agree.
    const float xf = sideBySide.get() && !stretch.get() ? 0.5f : 1.0f;
    const float yf = topBottom.get() ? 0.5f : 1.0f;
    const glm::vec2 fitScale =
        computeFitScale(float(width), float(height), pictureWidth * xf, pictureHeight * yf);
    // A negative zoom counts as zero here.
    const float zoomed = std::max(zoom.get(), 0.0f);
    // The fitted size is that of one eye's part, so the whole picture needs double along the
    // split. Side by side in a 960 by 540 view, with a fit scale of 1 by 1 and zoom 1, 1920 by 540
    // is asked for.
    const std::array<int, 2> size =
        videoConversionSize(decoder->pictureWidth(), decoder->pictureHeight(),
                            fitScale.x * float(width) * zoomed * (sideBySide.get() ? 2.0f : 1.0f),
                            fitScale.y * float(height) * zoomed * (topBottom.get() ? 2.0f : 1.0f));
    decoder->setOutputSize(size[0], size[1]);
    // A smaller size is passed on for later pictures but needs no new decode, since the picture on
    // show already has enough pixels for it.
    const bool grows = size[0] > m_conversionSize[0] || size[1] > m_conversionSize[1];
    const bool firstSize = m_conversionSize == std::array<int, 2>{};
    m_conversionSize = size;
    // Paused, the decoder makes no new pictures: one shown smaller than the view now asks for
    // (zoomed in, the window grown) is decoded again at the new size, as a seek to itself.
    if (grows && !firstSize && paused.get() && m_picturesShown > 0 && !seekPending) {
        // Also keeps the following frames from asking for the same seek again while this one is
        // outstanding. Timestamps are kept in milliseconds and seek takes seconds, so 2500 becomes
        // 2.5.
        seekPending = true;
        decoder->seek(m_presentation.lastShownPtsMs() / 1000.0);
    }
}

// Takes at most one picture from the queue and uploads it to the textures. When it returns early
// the textures keep the previous picture and the frame draws that one again.
void VideoRenderer::decodeFrame(uint32_t slot, const SemaphoreList& waits, OxGpu::CommandRecorder* into)
{
    const double now = m_presentation.now(elapsedMs());
    // Waits before the queue's mutex is locked, so the queue is not held while the decoder works
    // on the seek.
    if (seekPending)
        decoder->waitForSeek();

    FrameQueue* queue = decoder->frameQueue();
    // Held from here through the upload and the pop, so the picture looked at is still the front
    // one when it is removed.
    std::unique_lock lock(queue->mutex());
    // An empty queue leaves seekPending set, so a seek whose picture is not there yet is tried
    // again on the next frame.
    std::optional<FrameQueue::Entry> entry = queue->peek();
    if (!entry)
        return;
    double ptsMs = entry->timestamp * 1000.0;

    // True for the first picture after startDecoding has reset the clock. Its timestamp is tied to
    // the present time, so a file whose first timestamp is not zero still starts at once.
    if (!m_presentation.isReferenced()) {
        const AVFrame& picture = *entry->frame;
        m_logger->warn("Width: {}, Height: {}, Format: {}", picture.width, picture.height, picture.format);
        m_logger->warn("Line Sizes [0]:{}, [1]:{}, [2]:{}, [3]:{}", picture.linesize[0], picture.linesize[1],
                       picture.linesize[2], picture.linesize[3]);
        m_logger->warn("Data[0]: {:p}, Data[1]: {:p}, Data[2]: {:p}, Data[3]: {:p}",
                       static_cast<const void*>(picture.data[0]), static_cast<const void*>(picture.data[1]),
                       static_cast<const void*>(picture.data[2]), static_cast<const void*>(picture.data[3]));
        m_logger->warn("BufferSize[0]: {}, BufferSize[1]: {}, BufferSize[2]: {}, BufferSize[3]: {}",
                       entry->planeSizes[0], entry->planeSizes[1], entry->planeSizes[2],
                       entry->planeSizes[3]);
        m_presentation.referenceFirstPicture(ptsMs, now);
    }

    if (seekPending) {
        seekPending = false;
        if (!prepareFrameResources(*entry->frame)) {
            // restartConverting stops and replaces the decoder this queue came from, so the lock
            // has to be given up while its mutex still exists.
            lock.unlock();
            restartConverting();
            return;
        }
        // The upload comes before the pop, as it reads the planes through the queue's entry.
        uploadFrame(slot, *entry->frame, entry->planeSizes, waits, into);
        queue->pop();
        // The time is read again instead of using now, because waiting for the seek and uploading
        // the picture have taken time since.
        m_presentation.referenceSeekPicture(ptsMs, elapsedMs(), paused.get());
        return;
    }

    // Works through the queue until a picture is to be shown. Wait leaves the front picture queued
    // for a later frame, Show ends the loop with it still at the front, and any other step drops
    // it and looks at the next. An empty queue ends the search with nothing uploaded.
    for (;;) {
        const PresentationClock::Decision decision = m_presentation.decide(ptsMs, queue->size(false), now);
        if (decision.step == PresentationClock::Step::Wait)
            return;
        if (decision.step == PresentationClock::Step::Show) {
            // dueMs is negative for a late picture, so -50 is logged as 50 ms.
            if (decision.reportLate)
                m_logger->warn("Frame is late by {}ms, can't keep up due to slow decoding", -decision.dueMs);
            break;
        }
        queue->pop();
        ++m_picturesDropped;
        entry = queue->peek();
        if (!entry)
            return;
        // The time must follow the entry, as both the next decision and the final call to shown
        // use it.
        ptsMs = entry->timestamp * 1000.0;
    }

    if (!prepareFrameResources(*entry->frame)) {
        lock.unlock();
        restartConverting();
        return;
    }
    uploadFrame(slot, *entry->frame, entry->planeSizes, waits, into);
    m_presentation.shown(ptsMs);
    queue->pop();
}

// Starts the file again with pictures converted to a format the device can take. The flag is set
// first because startDecoding reads it when it sets up the decoder's output.
void VideoRenderer::restartConverting()
{
    m_convertPictures = true;
    stopDecoding();
    startDecoding();
}

// Makes sure the textures and pipelines suit this picture. Returns false when the device has no
// upload path for its pixel format; nothing has been changed then, and the caller must restart
// with conversion.
bool VideoRenderer::prepareFrameResources(const AVFrame& picture)
{
    const auto format = static_cast<AVPixelFormat>(picture.format);
    const std::optional<VideoUploadPath> path = chooseVideoUploadPath(m_deviceTraits, format);
    if (!path) {
        m_logger->warn("Pictures in {} are converted to {}", av_get_pix_fmt_name(format),
                       av_get_pix_fmt_name(videoConversionFormat(m_deviceTraits)));
        return false;
    }
    FrameShape shape;
    shape.width = static_cast<uint32_t>(picture.width);
    shape.height = static_cast<uint32_t>(picture.height);
    shape.path = *path;
    // The colour range, colour space and height feed into the conversion, so a change in them
    // during a video can lead to a rebuild even when the picture size stays the same. A new
    // conversion size also ends up here, as a new width or height.
    shape.conversion =
        videoYCbCrConversion(shape.path, format, picture.color_range, picture.colorspace, picture.height);
    if (m_textures.empty() || !(shape == m_frameShape)) {
        if (!m_textures.empty()) {
            // Frames in flight may still sample the old textures.
            m_device->waitUntilIdle();
            releaseFrameResources();
        }
        createFrameResources(shape);
    }
    return true;
}

// Drops the objects in order of use: the bind group and pipelines first, then the layouts, views
// and textures they refer to, and the sampler before its conversion. The caller must have made
// sure the GPU no longer uses them.
void VideoRenderer::releaseFrameResources()
{
    m_bindGroup = {};
    m_pipeline = {};
    m_eyePipeline = {};
    m_eyePipelineFormat = OxGpu::Format::UNDEFINED;
    m_pipelineLayout = {};
    m_bindGroupLayout = {};
    m_textureViews.clear();
    m_textures.clear();
    m_sampler = {};
    m_yCbCrConversion = {};
    m_conversionBuffer = {};
}

// Builds everything that depends on the picture's shape. Expects the previous set to be released,
// because textures and views are appended to their lists.
void VideoRenderer::createFrameResources(const FrameShape& shape)
{
    const bool separatePlanes = shape.path == VideoUploadPath::Planes;
    const bool ycbcrSampler =
        shape.path == VideoUploadPath::TwoPlane420 || shape.path == VideoUploadPath::ThreePlane420;
    // Read first: a missing file throws before anything is made, so the next picture tries again
    // instead of drawing with half the objects.
    const std::string folder =
        std::string("lumora/shaders/") + Lumora::Render::stereoViewPathFolder(m_viewPath);
    const std::vector<uint32_t> vertexCode = readShaderFile(folder + "video_quad.vert.spv");
    // The name is kept because prepareEyePipeline loads the same fragment shader later, when the
    // composed target's format is known.
    m_fragmentShaderFile = folder + (separatePlanes ? "video_planes.frag.spv" : "video_quad.frag.spv");
    const std::vector<uint32_t> fragmentCode = readShaderFile(m_fragmentShaderFile);

    m_frameShape = shape;
    // The ratio is that of the whole picture, with both eyes in it: a 3840 by 1080 side-by-side
    // picture reports about 3.56, not 1.78.
    aspectRatio.emit(static_cast<float>(shape.width) / static_cast<float>(shape.height));
    const OxGpu::Format format = videoTextureFormat(shape.path);

    // The extents of the textures: the picture's, and for separate planes its chroma planes'.
    std::vector<OxGpu::Extent3D> extents{{shape.width, shape.height, 1}};
    if (separatePlanes) {
        // Zero line sizes will do, as just the texture extents are taken from these regions.
        const int lineSizes[4] = {};
        for (const OxGpu::BufferTextureCopyRegion& region :
             videoCopyRegions(shape.path, shape.width, shape.height, lineSizes, {}))
            extents.push_back(region.textureExtent);
        // The list began with the whole picture and then gained one extent for each plane.
        // Removing the first leaves exactly one texture per plane, in the order of the copy
        // regions.
        extents.erase(extents.begin());
    }
    for (const OxGpu::Extent3D& extent : extents) {
        OxGpu::TextureOptions textureOptions;
        textureOptions.label = "VideoTexture";
        textureOptions.format = format;
        textureOptions.extent = extent;
        textureOptions.usage =
            Flags(OxGpu::TextureUsageFlagBits::TransferDstBit | OxGpu::TextureUsageFlagBits::SampledBit);
        textureOptions.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
        // Mutable format lets the planes of a multi-planar texture be viewed on their own.
        textureOptions.createFlags = ycbcrSampler ? 8 : 0;
        m_textures.push_back(m_device->createTexture(textureOptions));
    }

    if (ycbcrSampler)
        m_yCbCrConversion = m_device->createYCbCrConversion(shape.conversion);
    for (OxGpu::Texture& texture : m_textures) {
        OxGpu::TextureViewOptions viewOptions;
        viewOptions.format = format;
        viewOptions.range.aspectMask = Flags(OxGpu::TextureAspectFlagBits::ColorBit);
        // View and sampler must name the same conversion for the device to apply it. Where none
        // was made, this is an empty handle in both.
        viewOptions.yCbCrConversion = m_yCbCrConversion.handle();
        m_textureViews.push_back(texture.createView(viewOptions));
    }

    OxGpu::SamplerOptions samplerOptions;
    samplerOptions.magFilter = OxGpu::FilterMode::Linear;
    samplerOptions.minFilter = OxGpu::FilterMode::Linear;
    // Clamping keeps the linear filter from mixing in pixels of the opposite edge at the picture's
    // border.
    samplerOptions.addressModeU = OxGpu::AddressMode::ClampToEdge;
    samplerOptions.addressModeV = OxGpu::AddressMode::ClampToEdge;
    samplerOptions.addressModeW = OxGpu::AddressMode::ClampToEdge;
    samplerOptions.yCbCrConversion = m_yCbCrConversion.handle();
    m_sampler = m_device->createSampler(samplerOptions);
    // New textures are in an undefined layout, so the next barrier must not claim that they were
    // readable by shaders.
    m_imageTransitioned = false;

    const OxGpu::ShaderModule vertexShader = m_device->createShaderModule(vertexCode);
    const OxGpu::ShaderModule fragmentShader = m_device->createShaderModule(fragmentCode);

    // Bindings 0 to 2 are the textures, 3 the conversion of separate planes.
    std::vector<OxGpu::ResourceBindingLayout> bindings;
    OxGpu::BindGroupOptions bindGroupOptions;
    for (uint32_t plane = 0; plane < m_textureViews.size(); ++plane) {
        OxGpu::ResourceBindingLayout binding;
        binding.binding = plane;
        binding.resourceType = OxGpu::ResourceBindingType::CombinedImageSampler;
        binding.shaderStages = Flags(OxGpu::ShaderStageFlagBits::FragmentBit);
        // The sampler is fixed in the layout, as Vulkan requires for one with a YCbCr conversion.
        // That is why the bindings below pass an empty sampler handle.
        binding.immutableSamplers = {m_sampler.handle()};
        bindings.push_back(binding);
        bindGroupOptions.resources.push_back(
            {plane, OxGpu::TextureViewSamplerBinding{m_textureViews[plane].handle(), {}}});
    }
    if (separatePlanes) {
        // Separate planes are sampled without a YCbCr sampler, so the shader gets the colour
        // conversion as a matrix. It is written once here, because a picture with another
        // conversion leads to a new set of resources.
        const glm::mat4 matrix = videoPlaneConversionMatrix(shape.conversion);
        OxGpu::BufferOptions bufferOptions;
        bufferOptions.label = "VideoPlaneConversion";
        bufferOptions.size = sizeof(matrix);
        bufferOptions.usage = Flags(OxGpu::BufferUsageFlagBits::UniformBufferBit);
        bufferOptions.memoryUsage = OxGpu::MemoryUsage::CpuToGpu;
        m_conversionBuffer = m_device->createBuffer(bufferOptions, &matrix);
        OxGpu::ResourceBindingLayout binding;
        binding.binding = 3;
        binding.resourceType = OxGpu::ResourceBindingType::UniformBuffer;
        binding.shaderStages = Flags(OxGpu::ShaderStageFlagBits::FragmentBit);
        bindings.push_back(binding);
        bindGroupOptions.resources.push_back({3, OxGpu::UniformBufferBinding{m_conversionBuffer.handle()}});
    }
    m_bindGroupLayout = m_device->createBindGroupLayout({"VideoBindGroupLayout", bindings});

    // recordRenderPass and renderComposed push a whole PicturePlacement through this range, so its
    // size and stages must agree with what the shaders declare.
    m_pushConstantRange = {
        0, sizeof(PicturePlacement),
        Flags(OxGpu::ShaderStageFlagBits::VertexBit | OxGpu::ShaderStageFlagBits::FragmentBit)};
    m_pipelineLayout = m_device->createPipelineLayout(
        {"VideoPipelineLayout", {m_bindGroupLayout.handle()}, {m_pushConstantRange}});

    OxGpu::GraphicsPipelineOptions pipelineOptions = quadPipelineOptions(
        "VideoPipeline", vertexShader, fragmentShader, m_pipelineLayout.handle(), m_colorFormat);
    pipelineOptions.depthStencil.format = m_depthFormat;
    pipelineOptions.depthStencil.depthTestEnabled = true;
    pipelineOptions.depthStencil.depthWritesEnabled = true;
    pipelineOptions.depthStencil.depthCompareOperation = OxGpu::CompareOperation::Less;
    // Samples, view count and formats must match the render pass set up in createQuadBuffer and
    // completed in recordRenderPass, or the pipeline cannot be used in it.
    pipelineOptions.multisample.samples = static_cast<OxGpu::SampleCountFlagBits>(m_sampleCount);
    pipelineOptions.viewCount = m_viewPath == Lumora::Render::StereoViewPath::Layered ? 1 : 2;
    m_pipeline = m_device->createGraphicsPipeline(pipelineOptions);

    bindGroupOptions.label = "VideoBindGroup";
    bindGroupOptions.layout = m_bindGroupLayout.handle();
    m_bindGroup = m_device->createBindGroup(bindGroupOptions);
}

// Builds the pipeline for composed targets on first use and again when the target's format
// differs. It needs the pipeline layout and shader name from createFrameResources, so call it just
// when there are textures.
void VideoRenderer::prepareEyePipeline(OxGpu::Format format)
{
    if (m_eyePipeline.isValid() && m_eyePipelineFormat == format)
        return;
    const std::string folder =
        std::string("lumora/shaders/") + Lumora::Render::stereoViewPathFolder(m_viewPath);
    const OxGpu::ShaderModule vertexShader =
        m_device->createShaderModule(readShaderFile(folder + "video_eye.vert.spv"));
    const OxGpu::ShaderModule fragmentShader =
        m_device->createShaderModule(readShaderFile(m_fragmentShaderFile));
    // No depth: the composed target has none, and one quad per eye needs none.
    m_eyePipeline = m_device->createGraphicsPipeline(quadPipelineOptions(
        "VideoEyePipeline", vertexShader, fragmentShader, m_pipelineLayout.handle(), format));
    m_eyePipelineFormat = format;
}

// Copies the planes into the slot's own staging buffer, for pictures that are not in pool memory.
// Returns false if the buffer cannot be mapped, and uploadFrame then leaves the textures as they
// are.
bool VideoRenderer::copyToStaging(uint32_t slot, const AVFrame& picture,
                                  const std::array<std::size_t, 4>& planeSizes, std::size_t planes,
                                  uint64_t total)
{
    // The buffer can be replaced here because beginSlot is called after the slot's previous upload
    // has finished reading it.
    if (!m_stagingBuffers[slot].isValid() || m_stagingSizes[slot] != total) {
        OxGpu::BufferOptions options;
        options.label = "VideoStaging";
        options.size = total;
        options.usage = Flags(OxGpu::BufferUsageFlagBits::TransferSrcBit);
        options.memoryUsage = OxGpu::MemoryUsage::CpuOnly;
        m_stagingBuffers[slot] = m_device->createBuffer(options);
        m_stagingSizes[slot] = total;
    }
    auto* mapped = static_cast<uint8_t*>(m_stagingBuffers[slot].map());
    if (!mapped)
        return false;
    // The planes are packed without gaps: sizes of 100, 25 and 25 start at 0, 100 and 125. The
    // copy regions are computed from the same sizes and must follow the same packing.
    uint64_t offset = 0;
    for (std::size_t plane = 0; plane < planes; ++plane) {
        std::memcpy(mapped + offset, picture.data[plane], planeSizes[plane]);
        offset += planeSizes[plane];
    }
    return true;
}

// Brings a picture's planes into the textures, recording into the caller's recorder or submitting
// on its own. prepareFrameResources must have accepted this picture first, since the copy regions
// use the stored shape.
void VideoRenderer::uploadFrame(uint32_t slot, const AVFrame& picture,
                                const std::array<std::size_t, 4>& planeSizes, const SemaphoreList& waits,
                                OxGpu::CommandRecorder* into)
{
    if (m_textures.empty())
        return;
    const uint32_t width = m_frameShape.width;
    const uint32_t height = m_frameShape.height;
    const std::vector<OxGpu::BufferTextureCopyRegion> regions =
        videoCopyRegions(m_frameShape.path, width, height, picture.linesize, planeSizes);
    uint64_t total = 0;
    for (std::size_t plane = 0; plane < regions.size(); ++plane)
        total += planeSizes[plane];

    // A picture converted into staging memory goes up from there, its planes lying one after the
    // other from the buffer's start; the slot holds it until its frame has finished.
    const AVBufferRef* memory = picture.buf[0];
    const OxGpu::Buffer* source = m_picturePool ? m_picturePool->stagingBuffer(memory) : nullptr;
    // Uploading in place needs memory from the pool, the first plane at the very start of the
    // buffer, and room for the planes' total. If any of these fails, the planes are copied into
    // the slot's staging buffer instead.
    if (source && picture.data[0] == memory->data && total <= memory->size) {
        // The extra reference keeps the pool from handing this memory out again after the queue
        // drops the picture, until beginSlot releases it.
        m_slotPictures[slot] = av_buffer_ref(memory);
    } else {
        if (!copyToStaging(slot, picture, planeSizes, regions.size(), total))
            return;
        source = &m_stagingBuffers[slot];
    }

    OxGpu::CommandRecorder own;
    if (!into)
        own = m_device->createCommandRecorder({m_queue.handle()});
    OxGpu::CommandRecorder& recorder = into ? *into : own;
    for (const OxGpu::Texture& texture : m_textures) {
        OxGpu::TextureMemoryBarrierOptions toTransfer = textureBarrier(texture.handle());
        // After the previous picture's draws have sampled it; before any, there is nothing to keep.
        toTransfer.srcStages = Flags64(m_imageTransitioned ? OxGpu::PipelineStageFlagBit::FragmentShaderBit
                                                           : OxGpu::PipelineStageFlagBit::TopOfPipeBit);
        toTransfer.dstStages = Flags64(OxGpu::PipelineStageFlagBit::TransferBit);
        toTransfer.dstMask = Flags64(OxGpu::AccessFlagBit::TransferWriteBit);
        toTransfer.oldLayout = m_imageTransitioned ? OxGpu::TextureLayout::ShaderReadOnlyOptimal
                                                   : OxGpu::TextureLayout::Undefined;
        toTransfer.newLayout = OxGpu::TextureLayout::TransferDstOptimal;
        recorder.textureMemoryBarrier(toTransfer);
    }
    // A single texture takes the regions in one copy, including those for the planes of a
    // multi-planar format. Separate plane textures get one region each, matched by index.
    if (m_textures.size() == 1) {
        recorder.copyBufferToTexture(
            {source->handle(), m_textures[0].handle(), OxGpu::TextureLayout::TransferDstOptimal, regions});
    } else {
        for (std::size_t plane = 0; plane < m_textures.size(); ++plane)
            recorder.copyBufferToTexture({source->handle(),
                                          m_textures[plane].handle(),
                                          OxGpu::TextureLayout::TransferDstOptimal,
                                          {regions[plane]}});
    }
    // Makes the copied pixels visible to the draw and moves the textures to the layout in which
    // they are sampled.
    for (const OxGpu::Texture& texture : m_textures) {
        OxGpu::TextureMemoryBarrierOptions toShader = textureBarrier(texture.handle());
        toShader.srcStages = Flags64(OxGpu::PipelineStageFlagBit::TransferBit);
        toShader.srcMask = Flags64(OxGpu::AccessFlagBit::TransferWriteBit);
        toShader.dstStages = Flags64(OxGpu::PipelineStageFlagBit::AllGraphicsBit);
        toShader.dstMask = Flags64(OxGpu::AccessFlagBit::MemoryReadBit);
        toShader.oldLayout = OxGpu::TextureLayout::TransferDstOptimal;
        toShader.newLayout = OxGpu::TextureLayout::ShaderReadOnlyOptimal;
        recorder.textureMemoryBarrier(toShader);
    }
    // The picture is in place: the draw must not move the textures out of undefined again.
    m_imageTransitioned = true;

    if (!into) {
        // The finished buffer is kept in the slot's list because it must live until the GPU has
        // run it; beginSlot clears the list once that is so.
        m_commandBuffers[slot].push_back(own.finish());
        m_queue.submit(
            {{m_commandBuffers[slot].back().handle()}, waits, {m_uploadSemaphores[slot].handle()}, {}});
    }
    // Tells render that the upload semaphore will be signalled, so that the draw waits on it
    // rather than on the caller's semaphores.
    m_uploaded = true;
    ++m_picturesShown;
}

// Covers textures that were created but not yet filled, for instance when the staging buffer could
// not be mapped. A draw would still sample them, so they need a readable layout, though their
// contents are undefined. After an upload it does nothing.
void VideoRenderer::transitionUnwrittenTextures(OxGpu::CommandRecorder& recorder)
{
    if (m_imageTransitioned || m_textures.empty())
        return;
    for (const OxGpu::Texture& texture : m_textures) {
        OxGpu::TextureMemoryBarrierOptions toShader = textureBarrier(texture.handle());
        toShader.srcStages = Flags64(OxGpu::PipelineStageFlagBit::TopOfPipeBit);
        toShader.dstStages = Flags64(OxGpu::PipelineStageFlagBit::FragmentShaderBit);
        toShader.oldLayout = OxGpu::TextureLayout::Undefined;
        toShader.newLayout = OxGpu::TextureLayout::ShaderReadOnlyOptimal;
        recorder.textureMemoryBarrier(toShader);
    }
    m_imageTransitioned = true;
}

PicturePlacement VideoRenderer::placement(uint32_t width, uint32_t height, bool flipEyes) const
{
    const float xf = sideBySide.get() && !stretch.get() ? 0.5f : 1.0f;
    const float yf = topBottom.get() ? 0.5f : 1.0f;
    PicturePlacement placed;
    // Uses the size of the textures rather than the decoder's, so a picture converted to a smaller
    // size is still fitted by its own proportions.
    placed.fitScale = computeFitScale(static_cast<float>(width), static_cast<float>(height),
                                      static_cast<float>(m_frameShape.width) * xf,
                                      static_cast<float>(m_frameShape.height) * yf);
    placed.flipEyes = flipEyes ? 1 : 0;
    placed.layoutBits = (topBottom.get() ? PicturePlacement::topBottom : 0) |
                        (sideBySide.get() ? PicturePlacement::sideBySide : 0);
    placed.translation = translation.get();
    placed.zoom = zoom.get();
    return placed;
}

void VideoRenderer::recordRenderPass(uint32_t slot, uint32_t width, uint32_t height,
                                     const SemaphoreList& waits,
                                     OxGpu::Handle<OxGpu::TextureView_t> colorView,
                                     OxGpu::Handle<OxGpu::TextureView_t> resolveView,
                                     OxGpu::Handle<OxGpu::TextureView_t> depthView, bool flipEyes)
{
    OxGpu::CommandRecorder recorder = m_device->createCommandRecorder({m_queue.handle()});
    // Layout changes belong before the pass, which then finds the textures ready for sampling.
    transitionUnwrittenTextures(recorder);

    m_renderPassOptions.colorAttachments[0].view = colorView;
    if (resolveView.isValid())
        m_renderPassOptions.colorAttachments[0].resolveView = resolveView;
    m_renderPassOptions.depthStencilAttachment.view = depthView;
    OxGpu::RenderPassCommandRecorder pass = recorder.beginRenderPass(m_renderPassOptions);
    // Before the first picture the pass still runs: it clears the view to black, and the
    // submission signals the semaphore that render returns, so the caller's wait can finish.
    if (!m_textures.empty()) {
        pass.setPipeline(m_pipeline.handle());
        pass.setVertexBuffer(0, m_vertexBuffer.handle());
        pass.setBindGroup(0, m_bindGroup.handle());
        const PicturePlacement placed = placement(width, height, flipEyes);
        pass.pushConstant(m_pushConstantRange, &placed);
        // One instance per eye on the layered path.
        pass.draw({6, m_viewPath == Lumora::Render::StereoViewPath::Layered ? 2u : 1u});
    }
    pass.end();
    // Added behind a possible upload buffer, so back() below is this draw and the upload is not
    // submitted a second time.
    m_commandBuffers[slot].push_back(recorder.finish());
    m_queue.submit(
        {{m_commandBuffers[slot].back().handle()}, waits, {m_renderSemaphores[slot].handle()}, {}});
}

} // namespace tvk::lumora
