#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Format.h>
#include <OxGpu/Texture.h>
#include <OxGpu/TextureOptions.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace OxGpu {
class CommandRecorder;
}

namespace Lumora {

class RenderAlgorithm;

namespace Render::BuildingBlocks::Algorithm {

// Reads render targets back to the CPU: copies recorded into a frame are handed to their
// callbacks when that frame index comes round again, its fence then waited on. The layers of a
// target lie side by side in one image. Renderer thread only.
class CaptureRecorder
{
public:
    // Pixels valid during the call only; width is one layer's, a row holds every layer and is
    // layout.rowPitch bytes long.
    using CaptureCallback = std::function<void(const uint8_t* pixels, uint32_t width, uint32_t height,
                                               OxGpu::Format format, const OxGpu::SubresourceLayout& layout)>;
    // The layout the target's colour image is in when the copy is recorded, by target index.
    using SourceLayout = std::function<OxGpu::TextureLayout(uint32_t renderTargetIndex)>;

    struct CaptureRequest
    {
        uint32_t renderTargetIndex{0};
        CaptureCallback callback;
    };

    struct PendingCapture
    {
        uint32_t renderTargetIndex{0};
        CaptureCallback callback;
        OxGpu::Format format{OxGpu::Format::UNDEFINED};
        OxGpu::Texture blitTexture;
        OxGpu::Texture readbackTexture;
        uint32_t width{0};
        uint32_t height{0};
        uint32_t frameIndex{0};
    };

    // Without a source layout, an offscreen target is taken to be a colour attachment and a
    // swapchain image ready to present.
    explicit CaptureRecorder(RenderAlgorithm* algorithm, SourceLayout sourceLayout = {});

    void requestCapture(uint32_t renderTargetIndex, const CaptureCallback& callback);
    bool hasCaptureRequests() const { return !m_requests.empty(); }
    bool hasCaptureRequest(uint32_t renderTargetIndex) const;
    // Outside any render pass, after the pass that fills the targets. A target whose format
    // cannot be blitted to RGBA8 is logged and its request dropped.
    void recordCaptures(OxGpu::CommandRecorder* recorder, uint32_t frameIndex);
    // Once frame frameIndex's fence has been waited on. An empty callback throws
    // std::bad_function_call; its capture is dropped all the same.
    void readBackCaptures(uint32_t frameIndex);

    const std::vector<PendingCapture>& pending() const { return m_pending; }

    // The 8-bit format a target's colour format is read back in, by the table alone.
    static std::optional<OxGpu::Format> captureFormatFor(OxGpu::Format targetFormat);

private:
    RenderAlgorithm* m_algorithm;
    SourceLayout m_sourceLayout;
    std::vector<CaptureRequest> m_requests;
    std::vector<PendingCapture> m_pending;
};

} // namespace Render::BuildingBlocks::Algorithm
} // namespace Lumora
