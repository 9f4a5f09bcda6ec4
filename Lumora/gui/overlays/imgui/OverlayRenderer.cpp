/*
 * Turns one ImGui context's output into indexed draws inside a render pass the caller has already
 * begun. initialize builds the font atlas and bind groups; createRenderTargetResources then builds
 * the pipeline from the bind-group layout and sample count left by initialize. On an enabled
 * frame, render runs NewFrame, drawUi and Render in that order, then updateBuffers copies the
 * geometry and recordDrawData replays the clipped commands from the same draw data. The two share
 * m_currentFrame, which updateBuffers sets before anything is recorded. cleanup passes GPU objects
 * to the renderer's deleter and clears m_context, after which render does nothing.
 */
#include "OverlayRenderer.h"

#include "Overlay.h"

#include <Lumora/gui/Aspect.h>
#include <Lumora/gui/AspectEngine.h>
#include <Lumora/gui/EmbeddedFilesystem.h>
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/render/RenderTarget.h>
#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/Renderer.h>

#include <OxGpu/Device.h>
#include <OxGpu/RenderPassCommandRecorder.h>
#include <OxGpu/SamplerOptions.h>
#include <OxGpu/ShaderModule.h>
#include <OxGpuUtils/ResourceDeleter.h>
#include <OxUtils/Logger.h>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace Lumora::ImGui {

namespace {

constexpr const char* fontPath = "fonts/Roboto-Medium.ttf";
constexpr uint32_t vertexStride = sizeof(ImDrawVert);
constexpr OxGpu::PushConstantRange projectionRange{0, 64, uint32_t(OxGpu::ShaderStageFlagBits::VertexBit)};
// ImGui 1.86 asserts on a delta time of 0, which two frames started within one clock tick give.
constexpr float firstFrameDeltaTime = 1.0f / 60.0f;
constexpr float minimumDeltaTime = 1.0e-5f;

// Position and texture coordinate take 8 bytes each and the packed colour 4, which gives 20. A
// custom ImDrawVert of another size stops the build here.
static_assert(sizeof(ImDrawVert) == 20, "the pipeline's vertex layout is ImGui's default vertex");
// Must agree with the IndexType::Uint16 that recordDrawData gives to setIndexBuffer.
static_assert(sizeof(ImDrawIdx) == 2, "the index buffer holds 16-bit indices");

ImVec4 opaque(int r, int g, int b)
{
    return ImVec4(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f);
}

OxGpu::Buffer createHostBuffer(OxGpu::Device& device, uint64_t size, OxGpu::BufferUsageFlagBits usage)
{
    OxGpu::BufferOptions options;
    options.size = size;
    options.usage = uint32_t(usage);
    options.memoryUsage = OxGpu::MemoryUsage::CpuToGpu;
    return device.createBuffer(options);
}

const EmbeddedFilesystem::File& embeddedFile(const EmbeddedFilesystem& filesystem, const char* path)
{
    const EmbeddedFilesystem::Entry* entry = embeddedResource(filesystem, path);
    if (!entry || !entry->file())
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), path);
    return *entry->file();
}

// A texture's default sampling (linear, repeating) without anisotropy. ImGui fills shapes from
// one white texel with a constant texture coordinate; lavapipe's anisotropic filtering mixes
// transparent neighbours into it even then, leaving every filled shape partly transparent. A
// screen-aligned atlas gains nothing from anisotropy.
OxGpu::SamplerOptions fontSamplerOptions()
{
    OxGpu::SamplerOptions options;
    options.magFilter = OxGpu::FilterMode::Linear;
    options.minFilter = OxGpu::FilterMode::Linear;
    options.mipmapFilter = OxGpu::MipmapFilterMode::Linear;
    options.addressModeU = OxGpu::AddressMode::Repeat;
    options.addressModeV = OxGpu::AddressMode::Repeat;
    options.addressModeW = OxGpu::AddressMode::Repeat;
    options.lodMinClamp = 0.0f;
    options.lodMaxClamp = 2147483648.0f;
    options.anisotropyEnabled = false;
    return options;
}

// Counter-clockwise quarter turns of the pre-rotation codes; any other code draws unrotated.
glm::mat4 preRotation(uint32_t rotation)
{
    // Code 1 turns by 90 degrees and takes (x, y) to (-y, x), so the clip-space corner (-1, -1)
    // lands on (1, -1). scissorRect makes the same turns in pixels; the two must change together.
    if (rotation > 3)
        return glm::mat4(1.0f);
    return glm::rotate(glm::mat4(1.0f), float(rotation) * glm::half_pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f));
}

// Hands a GPU object to the deleter; objects never made (a frame that drew nothing) are skipped.
template <typename T> void defer(std::vector<T>& bucket, T& object)
{
    if (object.isValid())
        bucket.push_back(std::move(object));
}

} // namespace

// The context is made current first because GetStyle, used by applyStyle, works on the current
// one. Two buffer sets exist from the start so that m_currentFrame has a target before the first
// frame.
OverlayRenderer::OverlayRenderer(Overlay* overlay, Renderer* renderer)
    : AbstractOverlayRenderer(overlay, renderer), m_logger(OxUtils::createLogger("overlay", 3)),
      m_context(overlay->context())
{
    ::ImGui::SetCurrentContext(m_context);
    applyStyle(renderer->contentScale());
    m_frames.resize(2);
    m_currentFrame = &m_frames[0];
}

// Does nothing more if cleanup has already run, since that resets m_initialized. Otherwise the
// renderer and its deleter must still be alive here.
OverlayRenderer::~OverlayRenderer()
{
    cleanup();
}

ImGuiStyle OverlayRenderer::scaledStyle(const ImGuiStyle& base, float scale)
{
    ImGuiStyle style = base;
    style.WindowRounding = 5.0f;
    style.ChildRounding = 5.0f;
    style.PopupRounding = 5.0f;
    style.FrameRounding = 2.0f;
    style.ItemSpacing = ImVec2(8.0f, 8.0f);
    style.ItemInnerSpacing = ImVec2(6.0f, 6.0f);
    style.AntiAliasedLines = true;
    style.AntiAliasedFill = true;
    style.Colors[ImGuiCol_Text] = opaque(226, 232, 240);
    style.Colors[ImGuiCol_WindowBg] = opaque(15, 23, 42);
    style.Colors[ImGuiCol_TitleBg] = opaque(30, 41, 59);
    style.Colors[ImGuiCol_TitleBgActive] = opaque(51, 65, 85);
    style.Colors[ImGuiCol_TitleBgCollapsed] = opaque(30, 41, 59);
    for (ImGuiCol colour : {ImGuiCol_FrameBg, ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive})
        style.Colors[colour] = opaque(14, 165, 233);
    // Comes last so that the sizes set above are scaled as well: at scale 2 a window rounding of 5
    // becomes 10 and an item spacing of 8 becomes 16.
    style.ScaleAllSizes(scale);
    return style;
}

// Always from the overlay's unscaled style: scaling the current one again would compound with
// every new renderer and every change of scale.
void OverlayRenderer::applyStyle(float scale)
{
    ::ImGui::GetStyle() = scaledStyle(static_cast<Overlay*>(m_overlay)->baseStyle(), scale);
    // Lets recordDrawData rebuild the style when the content scale changes instead of on every
    // frame.
    m_styleScale = scale;
}

// The order matters: a bind group needs the layout as well as the font's view and sampler.
// m_initialized is set last, so if a step throws, cleanup treats the renderer as not initialized.
void OverlayRenderer::initialize(uint32_t samples)
{
    m_samples = samples;
    createBindGroupLayout();
    createFontTexture();
    createBindGroups();
    m_initialized = true;
}

void OverlayRenderer::createBindGroupLayout()
{
    OxGpu::BindGroupLayoutOptions options;
    OxGpu::ResourceBindingLayout font;
    font.resourceType = OxGpu::ResourceBindingType::CombinedImageSampler;
    font.shaderStages = uint32_t(OxGpu::ShaderStageFlagBits::FragmentBit);
    options.bindings = {font};
    m_bindGroupLayout = m_renderer->device()->createBindGroupLayout(options);
}

void OverlayRenderer::createFontTexture()
{
    // Looked up before the allocation, so a missing font throws with nothing to free. The copy
    // below comes from ImGui's allocator because the atlas releases it with the matching function.
    const EmbeddedFilesystem::File& file = embeddedFile(EmbeddedFilesystem::fonts(), fontPath);
    // The atlas takes the copy over and frees it.
    void* bytes = ::ImGui::MemAlloc(file.size());
    std::memcpy(bytes, file.begin, file.size());

    ::ImGui::SetCurrentContext(m_context);
    ImGuiIO& io = ::ImGui::GetIO();
    ImFontConfig config;
    std::snprintf(config.Name, IM_ARRAYSIZE(config.Name), "Roboto-Medium, %.0fpx", double(fontSize));
    io.Fonts->AddFontFromMemoryTTF(bytes, int(file.size()), fontSize, &config,
                                   io.Fonts->GetGlyphRangesDefault());
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Builds the atlas if that has not happened yet. The pixels belong to the atlas, so they are
    // not freed here.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    Texture2D atlas;
    atlas.width.set(uint32_t(width));
    atlas.height.set(uint32_t(height));
    atlas.format.set(OxGpu::Format::R8G8B8A8_UNORM);
    atlas.dataSize.set(uint64_t(width) * uint64_t(height) * 4);
    atlas.data.set(pixels);
    Render::createTexture(*m_renderer->device(), *m_renderer->graphicsQueue(), atlas, m_font);

    OxGpu::TextureViewOptions viewOptions;
    viewOptions.viewType = OxGpu::ViewType::ViewType2D;
    viewOptions.format = OxGpu::Format::R8G8B8A8_UNORM;
    viewOptions.range = {uint32_t(OxGpu::TextureAspectFlagBits::ColorBit), 0, 1, 0, 1};
    m_font.view = m_font.texture.createView(viewOptions);
    m_font.sampler = m_renderer->device()->createSampler(fontSamplerOptions());
}

void OverlayRenderer::createBindGroups()
{
    // The groups have the same contents; there is one per frame in flight so that recordDrawData
    // can pick by frameIndex.
    m_bindGroups.reserve(Renderer::framesInFlight);
    for (uint32_t i = 0; i < Renderer::framesInFlight; ++i) {
        OxGpu::BindGroupOptions options;
        options.layout = m_bindGroupLayout.handle();
        options.resources = {
            {0, OxGpu::TextureViewSamplerBinding{m_font.view.handle(), m_font.sampler.handle()}}};
        m_bindGroups.push_back(m_renderer->device()->createBindGroup(options));
    }
}

void OverlayRenderer::createRenderTargetResources(RenderTarget* target)
{
    m_renderTarget = target;
    if (m_overlay) {
        ::ImGui::SetCurrentContext(m_context);
        ::ImGui::GetIO().DisplaySize = ImVec2(float(target->width()), float(target->height()));
    }
    createPipeline(target);
}

void OverlayRenderer::createPipeline(RenderTarget* target)
{
    OxGpu::Device& device = *m_renderer->device();
    const std::vector<uint32_t> vertexCode = Render::embeddedShaderCode("shaders/overlay.vert.spv");
    const std::vector<uint32_t> fragmentCode = Render::embeddedShaderCode("shaders/overlay.frag.spv");
    const OxGpu::ShaderModule vertexModule = device.createShaderModule(vertexCode);
    const OxGpu::ShaderModule fragmentModule = device.createShaderModule(fragmentCode);

    OxGpu::PipelineLayoutOptions layoutOptions;
    layoutOptions.bindGroupLayouts = {m_bindGroupLayout.handle()};
    layoutOptions.pushConstantRanges = {projectionRange};
    m_pipelineLayout = device.createPipelineLayout(layoutOptions);
    // Only a handle: m_pipelineLayout owns the layout, so both are cleared together.
    m_pipeline.pipelineLayout = m_pipelineLayout.handle();

    OxGpu::GraphicsPipelineOptions options;
    options.shaderStages = {{vertexModule.handle(), OxGpu::ShaderStageFlagBits::VertexBit, "main", {}},
                            {fragmentModule.handle(), OxGpu::ShaderStageFlagBits::FragmentBit, "main", {}}};
    options.layout = m_pipelineLayout.handle();
    options.vertex.buffers = {{0, vertexStride, OxGpu::VertexRate::Vertex}};
    options.vertex.attributes = {
        {0, 0, OxGpu::Format::R32G32_SFLOAT, offsetof(ImDrawVert, pos)},
        {1, 0, OxGpu::Format::R32G32_SFLOAT, offsetof(ImDrawVert, uv)},
        {2, 0, OxGpu::Format::R8G8B8A8_UNORM, offsetof(ImDrawVert, col)},
    };
    // The attachment formats and the sample count must match the pass the pipeline is used in,
    // which is why it is built per target.
    OxGpu::RenderTargetOptions colour;
    colour.format = target->colorFormat();
    colour.writeMask = 0xF;
    colour.blending.blendingEnabled = true;
    colour.blending.color = {OxGpu::BlendOperation::Add, OxGpu::BlendFactor::SrcAlpha,
                             OxGpu::BlendFactor::OneMinusSrcAlpha};
    // Alpha uses One as source factor so that coverage accumulates: 0.5 over 0.5 gives 0.5 + 0.5 x
    // 0.5 = 0.75. With the colour factors it would come out as 0.5, and the target would not gain
    // opacity.
    colour.blending.alpha = {OxGpu::BlendOperation::Add, OxGpu::BlendFactor::One,
                             OxGpu::BlendFactor::OneMinusSrcAlpha};
    options.renderTargets = {colour};
    // The format is named although depth is neither tested nor written, because a pipeline has to
    // agree with its pass's attachments. With testing off, the overlay lands on top of what was
    // drawn before it.
    options.depthStencil.format = target->depthFormat();
    options.depthStencil.depthTestEnabled = false;
    options.depthStencil.depthWritesEnabled = false;
    options.depthStencil.depthCompareOperation = OxGpu::CompareOperation::Always;
    // Nothing is culled, so ImGui's triangles need no consistent winding.
    options.primitive.cullMode = 0;
    options.multisample.samples = OxGpu::SampleCountFlagBits(m_samples);
    options.viewCount = 1;
    m_pipeline.pipeline = device.createGraphicsPipeline(options);
}

void OverlayRenderer::releaseRenderTargetResources(RenderTarget*)
{
    // Drops what depends on the target and keeps the font, bind groups and frame buffers, so
    // createRenderTargetResources alone is enough to draw to a new target.
    m_pipelineLayout = {};
    m_pipeline.pipelineLayout = {};
    m_pipeline.pipeline = {};
}

float OverlayRenderer::deltaTime() const
{
    const auto* aspect = dynamic_cast<const Aspect*>(m_renderer->parent());
    const AspectEngine* engine = aspect ? aspect->engine : nullptr;
    // Without an engine, or while no previous start time is set, there is no interval to measure,
    // so a nominal 1/60 s stands in.
    if (!engine || engine->previousFrameStart() == AspectEngine::TimePoint{})
        return firstFrameDeltaTime;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
        engine->currentFrameStart() - engine->previousFrameStart());
    // A difference of 16,666,667 ns becomes about 0.0167 s; two equal start times give 0, which is
    // raised to 0.00001 s.
    return std::max(float(double(nanoseconds.count()) * 1e-9), minimumDeltaTime);
}

void OverlayRenderer::render(OxGpu::RenderPassCommandRecorder* recorder, uint32_t frameIndex)
{
    // The overlay destroys its context as it goes: nothing may touch it afterwards.
    auto* overlay = static_cast<Overlay*>(m_overlay);
    if (!overlay || !m_context)
        return;
    ::ImGui::SetCurrentContext(m_context);
    ImGuiIO& io = ::ImGui::GetIO();
    // The interval lies between the engine's frames, not between ImGui's, so enabling the overlay
    // after a long pause does not pass the whole pause on as one step.
    io.DeltaTime = deltaTime();
    if (!overlay->enabled.get())
        return;
    // The UI is laid out in the target's width and height. The render extent used for the viewport
    // and scissors can be turned a quarter against it.
    io.DisplaySize = ImVec2(float(m_renderTarget->width()), float(m_renderTarget->height()));

    overlay->updateInput();
    ::ImGui::NewFrame();
    try {
        overlay->drawUi(m_context);
    } catch (...) {
        // An open frame would make the next NewFrame assert.
        ::ImGui::EndFrame();
        // Rethrown before Render is reached, so nothing is uploaded or recorded for this frame.
        throw;
    }
    ::ImGui::Render();
    if (updateBuffers(frameIndex))
        recordDrawData(recorder, frameIndex);
}

bool OverlayRenderer::updateBuffers(uint32_t frameIndex)
{
    const ImDrawData* drawData = ::ImGui::GetDrawData();
    if (!drawData || drawData->TotalVtxCount == 0 || drawData->TotalIdxCount == 0)
        return false;
    // Growing the vector can move its elements and leave m_currentFrame dangling, so the pointer
    // is taken again right after.
    if (m_frames.size() <= frameIndex)
        m_frames.resize(frameIndex + 1);
    m_currentFrame = &m_frames[frameIndex];
    FrameBuffers& frame = *m_currentFrame;
    OxGpu::Device& device = *m_renderer->device();

    const auto vertexCount = uint32_t(drawData->TotalVtxCount);
    // A change of count in either direction replaces the buffer: going from 400 to 396 vertices
    // allocates a new one of 7,920 bytes.
    if (!frame.vertexBuffer.isValid() || frame.vertexCount != vertexCount) {
        frame.vertexBuffer = createHostBuffer(device, uint64_t(vertexCount) * vertexStride,
                                              OxGpu::BufferUsageFlagBits::VertexBufferBit);
        frame.vertexBufferHandles = {frame.vertexBuffer.handle()};
        frame.vertexCount = vertexCount;
    }
    const auto indexCount = uint32_t(drawData->TotalIdxCount);
    // With room for 600 indices, 450 fit and the buffer is kept; 700 replace it with one of 1,400
    // bytes and raise the capacity to 700.
    if (!frame.indexBuffer.isValid() || frame.indexCapacity < indexCount) {
        frame.indexBuffer = createHostBuffer(device, uint64_t(indexCount) * sizeof(ImDrawIdx),
                                             OxGpu::BufferUsageFlagBits::IndexBufferBit);
        frame.indexCapacity = indexCount;
    }

    auto* vertices = static_cast<uint8_t*>(frame.vertexBuffer.map());
    auto* indices = static_cast<uint8_t*>(frame.indexBuffer.map());
    // Packs the lists back to back. recordDrawData walks them in the same order to work out its
    // offsets, so neither loop may skip or reorder a list on its own.
    for (int i = 0; i < drawData->CmdListsCount; ++i) {
        const ImDrawList* list = drawData->CmdLists[i];
        const size_t vertexBytes = size_t(list->VtxBuffer.Size) * vertexStride;
        const size_t indexBytes = size_t(list->IdxBuffer.Size) * sizeof(ImDrawIdx);
        std::memcpy(vertices, list->VtxBuffer.Data, vertexBytes);
        std::memcpy(indices, list->IdxBuffer.Data, indexBytes);
        vertices += vertexBytes;
        indices += indexBytes;
    }
    frame.vertexBuffer.unmap();
    frame.indexBuffer.unmap();
    return frame.vertexCount != 0;
}

std::optional<OxGpu::Rect2D> OverlayRenderer::scissorRect(const ImVec4& clipRect, uint32_t rotation,
                                                          uint32_t width, uint32_t height)
{
    if (rotation > 3)
        return std::nullopt;
    // The display in ImGui's coordinates lies across the render extent when turned a quarter.
    const bool quarterTurn = rotation == 1 || rotation == 3;
    const float displayWidth = float(quarterTurn ? height : width);
    const float displayHeight = float(quarterTurn ? width : height);
    // Clamping the far corner and truncating both start and extent keeps the scissor within the
    // right and bottom edges. A clip from 10.6 to 20.4 gives x = 10 and w = 9.
    const float x1 = std::clamp(clipRect.x, 0.0f, displayWidth);
    const float y1 = std::clamp(clipRect.y, 0.0f, displayHeight);
    const float x2 = std::clamp(clipRect.z, 0.0f, displayWidth);
    const float y2 = std::clamp(clipRect.w, 0.0f, displayHeight);
    const auto x = int32_t(std::trunc(x1));
    const auto y = int32_t(std::trunc(y1));
    const auto w = int32_t(std::trunc(x2 - x1));
    const auto h = int32_t(std::trunc(y2 - y1));
    // Also catches inverted rectangles and those less than a pixel wide or high.
    if (w <= 0 || h <= 0)
        return std::nullopt;
    const auto W = int32_t(width);
    const auto H = int32_t(height);
    // Take a 1920 x 1080 display and the clip (100, 50, 300, 150), so x = 100, y = 50, w = 200, h
    // = 100. Code 1 has a 1080 x 1920 extent and gives offset (1080 - 100 - 50, 100) = (930, 100),
    // size 100 x 200. Code 2 gives (1620, 930), size 200 x 100. Code 3 gives (50, 1920 - 200 -
    // 100) = (50, 1620), size 100 x 200.
    switch (rotation) {
    case 0:
        return OxGpu::Rect2D{x, y, uint32_t(w), uint32_t(h)};
    case 1:
        return OxGpu::Rect2D{W - h - y, x, uint32_t(h), uint32_t(w)};
    case 2:
        return OxGpu::Rect2D{W - w - x, H - h - y, uint32_t(w), uint32_t(h)};
    default:
        return OxGpu::Rect2D{y, H - w - x, uint32_t(h), uint32_t(w)};
    }
}

void OverlayRenderer::recordDrawData(OxGpu::RenderPassCommandRecorder* recorder, uint32_t frameIndex)
{
    const ImDrawData* drawData = ::ImGui::GetDrawData();
    if (!drawData || drawData->CmdListsCount <= 0)
        return;
    // A new scale shows from the next ImGui frame on; the geometry recorded now was already
    // finished by Render.
    const float scale = m_renderer->contentScale();
    ::ImGui::GetIO().FontGlobalScale = scale;
    if (scale != m_styleScale)
        applyStyle(scale);
    // A display of no size has no projection and no viewport.
    const uint32_t W = m_renderTarget->renderWidth();
    const uint32_t H = m_renderTarget->renderHeight();
    if (drawData->DisplaySize.x <= 0.0f || drawData->DisplaySize.y <= 0.0f || W == 0 || H == 0)
        return;

    recorder->setPipeline(m_pipeline.pipeline.handle());
    // frameIndex must be below Renderer::framesInFlight: unlike m_frames, the bind groups do not
    // grow on demand.
    recorder->setBindGroup(0, m_bindGroups[frameIndex].handle());

    const ImVec2 size = drawData->DisplaySize;
    const ImVec2 position = drawData->DisplayPos;
    // S applies first, then T. On a display 800 wide at position 0, x = 0 maps to -1, 400 to 0 and
    // 800 to 1; a display position of 100 shifts this so that x = 100 maps to -1. ImGui's y and
    // Vulkan's clip-space y both grow downwards, so there is no flip.
    const glm::mat4 S = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f / size.x, 2.0f / size.y, 1.0f));
    const glm::mat4 T = glm::translate(glm::mat4(1.0f), glm::vec3(-1.0f - position.x * 2.0f / size.x,
                                                                  -1.0f - position.y * 2.0f / size.y, 0.0f));
    m_projection = preRotation(m_renderTarget->rotation()) * T * S;
    recorder->pushConstant(projectionRange, &m_projection);

    recorder->setViewport({0.0f, 0.0f, float(W), float(H), 0.0f, 1.0f});
    recorder->setScissor({0, 0, W, H});
    recorder->setVertexBuffer(0, m_currentFrame->vertexBuffer.handle(), 0);
    recorder->setIndexBuffer(m_currentFrame->indexBuffer.handle(), 0, OxGpu::IndexType::Uint16);

    uint32_t firstIndex = 0;
    int32_t vertexOffset = 0;
    for (int i = 0; i < drawData->CmdListsCount; ++i) {
        const ImDrawList* list = drawData->CmdLists[i];
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (const auto scissor = scissorRect(command.ClipRect, m_renderTarget->rotation(), W, H)) {
                recorder->setScissor(*scissor);
                recorder->drawIndexed({command.ElemCount, 1, firstIndex, vertexOffset, 0});
            }
            // Advances for clipped commands too, because their indices are in the buffer all the
            // same; otherwise later draws would read the wrong range.
            firstIndex += command.ElemCount;
        }
        // Indices count from the start of their own list: after a first list of 100 vertices,
        // index 0 of the second must fetch vertex 100. firstIndex is not reset, as it runs over
        // the whole buffer.
        vertexOffset += list->VtxBuffer.Size;
    }
}

void OverlayRenderer::cleanup()
{
    if (!m_initialized)
        return;
    // Submitted frames may still be using these objects, so they go to the deleter instead of
    // being destroyed on the spot.
    OxGpuUtils::FrameResources& deferred = m_renderer->resourceDeleter()->resourcesForCurrentFrame();
    for (OxGpu::BindGroup& bindGroup : m_bindGroups)
        defer(deferred.bindGroups, bindGroup);
    defer(deferred.samplers, m_font.sampler);
    defer(deferred.textureViews, m_font.view);
    defer(deferred.textures, m_font.texture);
    defer(deferred.graphicsPipelines, m_pipeline.pipeline);
    defer(deferred.pipelineLayouts, m_pipelineLayout);
    m_pipeline.pipelineLayout = {};
    for (FrameBuffers& frame : m_frames) {
        defer(deferred.buffers, frame.vertexBuffer);
        defer(deferred.buffers, frame.indexBuffer);
    }
    m_bindGroupLayout = {};
    m_bindGroups.clear();
    m_font = {};
    m_frames.clear();
    // Pointed into the vector just cleared.
    m_currentFrame = nullptr;
    m_initialized = false;
    m_context = nullptr;
}

} // namespace Lumora::ImGui
