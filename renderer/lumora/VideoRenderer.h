#pragma once

#include <renderer/lumora/ComposedBackgrounds.h>
#include <renderer/lumora/PicturePlacement.h>
#include <renderer/lumora/PresentationClock.h>
#include <renderer/lumora/VideoDecoder.h>
#include <renderer/lumora/VideoStagingPool.h>
#include <renderer/lumora/VideoUploadPath.h>

#include <Lumora/gui/render/DeviceDecisions.h>
#include <OxFoundation/Object.h>
#include <OxGpu/BindGroup.h>
#include <OxGpu/BindGroupLayout.h>
#include <OxGpu/Buffer.h>
#include <OxGpu/CommandBuffer.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Device.h>
#include <OxGpu/DrawCommands.h>
#include <OxGpu/GpuSemaphore.h>
#include <OxGpu/GraphicsPipeline.h>
#include <OxGpu/PipelineLayout.h>
#include <OxGpu/Queue.h>
#include <OxGpu/RenderPassCommandRecorderOptions.h>
#include <OxGpu/Sampler.h>
#include <OxGpu/Texture.h>
#include <OxGpu/TextureView.h>
#include <OxGpu/YCbCrConversion.h>
#include <OxUtils/Stopwatch.h>
#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AVBufferRef;
struct AVFrame;

namespace spdlog {
class logger;
}

namespace Lumora {
class RenderTarget;
}

namespace tvk::lumora {

// Shows one video file on the stereo display: decodes it on a thread of its own, uploads at most
// one due picture per rendered frame and draws it as a quad into both eyes of a stereo pass, on the
// device's stereo path.
// Everything runs on the GUI thread; the caller records frames in two slots (0 and 1) and waits
// for a slot's previous frame before rendering into it again.
class VideoRenderer : public OxFoundation::Object
{
public:
    // The presentation clock's reading in milliseconds; by default a steady clock. Decoding
    // restarts take their own reading as zero.
    using TimeSource = std::function<double()>;

    explicit VideoRenderer(TimeSource timeSource = {});
    ~VideoRenderer() override;

    OxBindings::Property<bool> paused{false};
    // Setting it (re)starts decoding of that file.
    OxBindings::Property<std::filesystem::path> path{};
    OxBindings::Property<bool> isDecoding{false};
    OxBindings::Property<bool> sideBySide{false};
    OxBindings::Property<bool> topBottom{false};
    OxBindings::Property<bool> stretch{false};
    OxBindings::Property<float> zoom{1.0f};
    OxBindings::Property<glm::vec2> translation{glm::vec2(0.0f)};

    // width / height of the pictures, whenever their texture is made.
    OxBindings::Signal<float> aspectRatio;

    // GPU set-up that does not depend on the video. The device outlives the renderer. The
    // decisions taken for it choose how the quad reaches both eye layers and where pictures are
    // converted.
    void initialize(OxGpu::Device* device, const Lumora::RenderTarget* renderTarget, uint32_t sampleCount,
                    const Lumora::Render::DeviceDecisions& decisions);

    void startDecoding();
    void stopDecoding();

    // Uploads the picture that is due, if any, then clears the views and draws the latest
    // picture. The colour view is the multisample view when multisampling (the resolve view then
    // being the presented one), else the presented view; both views have two layers, one per eye.
    // Returns the semaphore the pass signals.
    OxGpu::Handle<OxGpu::GpuSemaphore_t>
    render(uint32_t frameIndex, uint32_t width, uint32_t height,
           const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waits,
           OxGpu::Handle<OxGpu::TextureView_t> colorView, OxGpu::Handle<OxGpu::TextureView_t> resolveView,
           OxGpu::Handle<OxGpu::TextureView_t> depthView, bool flipEyes);

    // An image the eyes are shown in side by side (or one of them alone), each in a viewport of
    // its own: the picture is drawn straight into it, with no eye images in between.
    struct ComposedView
    {
        struct Eye
        {
            OxGpu::Viewport viewport;
            uint32_t eye = 0; // 0 left, 1 right
        };
        // One layer, one sample; left in `finalLayout`. `image` is its index among the target's
        // images, each of which keeps its background while the view, the background and the
        // viewports stay.
        OxGpu::Handle<OxGpu::TextureView_t> view;
        uint32_t image = 0;
        OxGpu::Format format = OxGpu::Format::UNDEFINED;
        OxGpu::TextureLayout finalLayout = OxGpu::TextureLayout::ColorAttachmentOptimal;
        // Outside the eyes' viewports; inside them the picture's bars stay black, as in an eye image.
        glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
        std::vector<Eye> eyes;
    };

    // As `render`, but records the upload, if any, and the drawing into `recorder`, which the
    // caller submits.
    void renderComposed(uint32_t frameIndex, OxGpu::CommandRecorder& recorder, const ComposedView& target,
                        bool flipEyes);

    // Another drawing went into the composed target's images: the next `renderComposed` into
    // each clears it whole.
    void forgetComposedBackgrounds() { m_composedBackgrounds.forget(); }

    // Timestamp of the picture queued last (ahead of the one on screen), in seconds.
    double currentTimestamp() const;
    double duration() const;
    bool isDecoderRunning() const;
    // Whether the last `render` uploaded a new picture.
    bool pictureUploaded() const { return m_uploaded; }
    // Since decoding started: pictures uploaded, and pictures the presentation clock dropped
    // (too late, or older than the one shown) without showing them.
    uint64_t picturesShown() const { return m_picturesShown; }
    uint64_t picturesDropped() const { return m_picturesDropped; }

    // Set by the stereo algorithm before it seeks `decoder`.
    bool seekPending = false;
    std::unique_ptr<VideoDecoder> decoder;

private:
    // What the textures and their sampler were made for; another picture shape makes them anew.
    struct FrameShape
    {
        uint32_t width = 0;
        uint32_t height = 0;
        VideoUploadPath path = VideoUploadPath::Planes;
        OxGpu::YCbCrConversionOptions conversion;
        bool operator==(const FrameShape& other) const;
    };

    double elapsedMs() const;
    // Frees what the slot's previous frame held and uploads the picture that is due, if any: into
    // `into` when given, else in a submission of its own that waits on `waits`.
    void beginSlot(uint32_t slot, uint32_t viewWidth, uint32_t viewHeight,
                   const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waits,
                   OxGpu::CommandRecorder* into);
    void decodeFrame(uint32_t slot, const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waits,
                     OxGpu::CommandRecorder* into);
    // Makes the textures and pipeline for the picture's size and format unless they fit already.
    // False when the picture's format has no upload path.
    bool prepareFrameResources(const AVFrame& picture);
    // Decodes the file again, with every picture converted to three-plane 4:2:0 on the decoding
    // thread.
    void restartConverting();
    void pauseChanged(bool value);
    // Where pictures are converted while decoding, has them scaled to what the eyes show of them
    // in a view of `width` x `height`.
    void followConversionSize(uint32_t width, uint32_t height);
    void createQuadBuffer();
    void createFrameResources(const FrameShape& shape);
    void releaseFrameResources();
    // Where the decoder converts pictures of `format`: the staging pool, made for the stream's
    // picture size.
    VideoDecoder::PictureMemory pictureMemory(AVPixelFormat format);
    void releaseSlotPictures();
    // Copies the planes of a picture the decoder allocated itself into the slot's staging buffer.
    bool copyToStaging(uint32_t slot, const AVFrame& picture, const std::array<std::size_t, 4>& planeSizes,
                       std::size_t planes, uint64_t total);
    void uploadFrame(uint32_t slot, const AVFrame& picture, const std::array<std::size_t, 4>& planeSizes,
                     const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waits,
                     OxGpu::CommandRecorder* into);
    // Textures never written yet go to the layout they are sampled in.
    void transitionUnwrittenTextures(OxGpu::CommandRecorder& recorder);
    PicturePlacement placement(uint32_t width, uint32_t height, bool flipEyes) const;
    // The pipeline drawing one eye into a one-layer image of `format`, made on first use.
    void prepareEyePipeline(OxGpu::Format format);
    void recordRenderPass(uint32_t slot, uint32_t width, uint32_t height,
                          const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waits,
                          OxGpu::Handle<OxGpu::TextureView_t> colorView,
                          OxGpu::Handle<OxGpu::TextureView_t> resolveView,
                          OxGpu::Handle<OxGpu::TextureView_t> depthView, bool flipEyes);

    OxGpu::Buffer m_vertexBuffer;
    OxGpu::PushConstantRange m_pushConstantRange;
    OxGpu::BindGroupLayout m_bindGroupLayout;
    OxGpu::PipelineLayout m_pipelineLayout;
    OxGpu::GraphicsPipeline m_pipeline;
    OxGpu::GraphicsPipeline m_eyePipeline;
    ComposedBackgrounds m_composedBackgrounds;
    OxGpu::Format m_eyePipelineFormat = OxGpu::Format::UNDEFINED;
    std::string m_fragmentShaderFile;
    OxGpu::BindGroup m_bindGroup;
    // One multi-planar texture, or Y, Cb and Cr in three.
    std::vector<OxGpu::Texture> m_textures;
    std::vector<OxGpu::TextureView> m_textureViews;
    OxGpu::Sampler m_sampler;
    OxGpu::YCbCrConversion m_yCbCrConversion;
    // The colour conversion the fragment shader applies to separate planes.
    OxGpu::Buffer m_conversionBuffer;

    FrameShape m_frameShape;
    OxGpu::RenderPassCommandRecorderOptions m_renderPassOptions;
    uint32_t m_sampleCount = 1;
    // The view the pictures were last drawn into (the render target's until the first frame).
    uint32_t m_viewWidth = 0;
    uint32_t m_viewHeight = 0;
    // The size the decoder was last asked to convert pictures to; 0 x 0 before it was.
    std::array<int, 2> m_conversionSize{};
    std::shared_ptr<spdlog::logger> m_logger;
    OxGpu::Device* m_device = nullptr;
    OxGpu::Queue m_queue;
    OxGpu::Format m_colorFormat = OxGpu::Format::UNDEFINED;
    OxGpu::Format m_depthFormat = OxGpu::Format::UNDEFINED;
    VideoDeviceTraits m_deviceTraits;
    Lumora::Render::StereoViewPath m_viewPath = Lumora::Render::StereoViewPath::Multiview;
    // Set when a picture arrived in a format without an upload path: from then on the decoding
    // thread converts every picture.
    bool m_convertPictures = false;
    bool m_imageTransitioned = false;
    bool m_uploaded = false;
    uint64_t m_picturesShown = 0;
    uint64_t m_picturesDropped = 0;

    // Converted pictures are written straight into the pool's buffers; each slot holds the one
    // its upload read until its frame has finished. Pictures from elsewhere are copied into the
    // slot's own buffer, mapped for its whole life.
    std::unique_ptr<VideoStagingPool> m_picturePool;
    std::array<AVBufferRef*, 2> m_slotPictures{};
    std::array<OxGpu::Buffer, 2> m_stagingBuffers;
    std::array<uint64_t, 2> m_stagingSizes{};
    std::array<std::vector<OxGpu::CommandBuffer>, 2> m_commandBuffers;
    std::array<OxGpu::GpuSemaphore, 2> m_uploadSemaphores;
    std::array<OxGpu::GpuSemaphore, 2> m_renderSemaphores;

    OxUtils::Stopwatch m_clock;
    TimeSource m_timeSource;
    double m_timeSourceStartMs = 0.0;
    PresentationClock m_presentation;
};

} // namespace tvk::lumora
