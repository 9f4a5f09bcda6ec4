#pragma once

#include <Lumora/gui/overlays/AbstractOverlayRenderer.h>
#include <Lumora/gui/render/TextureResource.h>
#include <Lumora/gui/render/algorithm/PipelineCache.h>

#include <OxGpu/BindGroup.h>
#include <OxGpu/BindGroupLayout.h>
#include <OxGpu/Buffer.h>
#include <OxGpu/DrawCommands.h>
#include <OxGpu/PipelineLayout.h>

#include <glm/mat4x4.hpp>
#include <imgui.h>

#include <memory>
#include <optional>
#include <vector>

namespace spdlog {
class logger;
}

namespace Lumora::ImGui {

class Overlay;

// Draws an ImGui overlay inside the compositing pass: each frame one ImGui frame (input, the
// application's UI, Render), its draw data copied into the frame index's vertex and index
// buffers, then one pipeline, one font texture and a projection that also applies the target's
// pre-rotation. GUI thread only; every entry point makes the overlay's context current first.
class OverlayRenderer : public AbstractOverlayRenderer
{
public:
    // One per frame index: the GPU reads them two frames later than they are written, after the
    // frame's fence has been waited on, so they are written and replaced unsynchronised.
    struct FrameBuffers
    {
        OxGpu::Buffer vertexBuffer;
        std::vector<OxGpu::Handle<OxGpu::Buffer_t>> vertexBufferHandles;
        // Follows the draw data's vertex count exactly, up and down.
        uint32_t vertexCount{0};
        OxGpu::Buffer indexBuffer;
        // Only grows.
        uint32_t indexCapacity{0};
    };

    static constexpr float fontSize = 18.0f;

    OverlayRenderer(Overlay* overlay, Renderer* renderer);
    ~OverlayRenderer() override;

    // Throws std::system_error (no such file or directory) when the font is not embedded.
    void initialize(uint32_t samples) override;
    // Hands every GPU object but the bind-group layout to the deleter; nothing before initialize.
    void cleanup() override;
    void releaseRenderTargetResources(RenderTarget* target) override;
    // Throws std::system_error (no such file or directory) when a shader is not embedded.
    void createRenderTargetResources(RenderTarget* target) override;
    void preRender(OxGpu::CommandRecorder*, uint32_t) override {}
    // Nothing once the overlay is gone or while it is disabled: no ImGui frame runs then.
    void render(OxGpu::RenderPassCommandRecorder* recorder, uint32_t frameIndex) override;
    void postRender(OxGpu::CommandRecorder*, uint32_t) override {}

    // The base style with the overlay's look, every size scaled by `scale` once.
    static ImGuiStyle scaledStyle(const ImGuiStyle& base, float scale);
    // The scissor of a clip rectangle (x1, y1, x2, y2) on a target whose render extent is
    // width x height and whose pre-rotation code is `rotation`. The rectangle is first cut to
    // the display, so the scissor never starts left of or above the target; an empty rectangle
    // or an unknown rotation gives nothing to draw.
    static std::optional<OxGpu::Rect2D> scissorRect(const ImVec4& clipRect, uint32_t rotation, uint32_t width,
                                                    uint32_t height);

    bool isInitialized() const { return m_initialized; }
    ImGuiContext* context() const { return m_context; }
    const std::vector<FrameBuffers>& frames() const { return m_frames; }
    const FrameBuffers* currentFrame() const { return m_currentFrame; }
    const glm::mat4& projection() const { return m_projection; }
    const Render::GraphicsPipeline& pipeline() const { return m_pipeline; }
    const TextureResource& font() const { return m_font; }

private:
    void createBindGroupLayout();
    void createFontTexture();
    void createBindGroups();
    void createPipeline(RenderTarget* target);
    // False when the frame drew nothing; the buffers then stay as they were.
    bool updateBuffers(uint32_t frameIndex);
    void recordDrawData(OxGpu::RenderPassCommandRecorder* recorder, uint32_t frameIndex);
    void applyStyle(float scale);
    float deltaTime() const;

    std::shared_ptr<spdlog::logger> m_logger;
    Render::GraphicsPipeline m_pipeline;
    OxGpu::PipelineLayout m_pipelineLayout;
    std::vector<OxGpu::BindGroup> m_bindGroups;
    OxGpu::BindGroupLayout m_bindGroupLayout;
    TextureResource m_font;
    std::vector<FrameBuffers> m_frames;
    FrameBuffers* m_currentFrame;
    glm::mat4 m_projection{1.0f};
    bool m_initialized{false};
    ImGuiContext* m_context;
    // The content scale the context's style was last scaled for.
    float m_styleScale{1.0f};
};

} // namespace Lumora::ImGui
