#pragma once

#include <renderer/lumora/LumoraWindow.h>

#include <Lumora/gui/AbstractCamera.h>
#include <Lumora/gui/LayerManager.h>
#include <Lumora/gui/Transform.h>

#include <cstring>
#include <filesystem>
#include <vector>

// A window of a given size with a mouse position the test moves; it has no GPU objects.
class FakeWindow : public tvk::lumora::LumoraWindow
{
public:
    FakeWindow(uint32_t width, uint32_t height) : pixelWidth(width), pixelHeight(height) {}

    uint32_t width() const override { return pixelWidth; }
    uint32_t height() const override { return pixelHeight; }
    glm::vec4 viewport() const override
    {
        return {0.0f, 0.0f, static_cast<float>(pixelWidth), static_cast<float>(pixelHeight)};
    }
    glm::vec2 cursorPosition() const override { return mouse; }
    float devicePixelRatio() const override { return pixelRatio; }
    OxGpu::Instance& instance() override { return gpuInstance; }
    OxGpu::Surface& surface() override { return gpuSurface; }
    OxGpu::Device createDevice() override { return {}; }

    uint32_t pixelWidth;
    uint32_t pixelHeight;
    glm::vec2 mouse{0.0f};
    float pixelRatio = 1.0f;
    OxGpu::Instance gpuInstance;
    OxGpu::Surface gpuSurface;
};

// Runs a test in the presenter's run-time folder, where shader pairs and cursor pictures are
// read from, and returns to the previous folder afterwards.
class RuntimeFolder
{
public:
    RuntimeFolder() : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(OX_RUNTIME_DIR);
    }
    ~RuntimeFolder() { std::filesystem::current_path(m_previous); }

    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// Points a camera as the spatial aspect would leave it after a frame: the world matrix is the
// local one, so position, directions and view matrices follow at once.
inline void placeCamera(Lumora::AbstractCamera& camera, const glm::vec3& position, const glm::vec3& target,
                        const glm::vec3& up = {0.0f, 1.0f, 0.0f})
{
    Lumora::setTransformLookAt(&camera, position, target, up, false);
    camera.transform()->worldMatrix = camera.transform()->localMatrix.get();
}

// A buffer's data read back as values of T.
template <typename T, typename BufferT> std::vector<T> valuesOf(const BufferT* buffer)
{
    const auto& bytes = buffer->data.get();
    std::vector<T> values(bytes.size() / sizeof(T));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

// The presenter's layers, in its order, for markers that pick their layer by name.
inline Lumora::LayerManager* presenterLayers(Lumora::LayerManager& layers)
{
    for (const char* name : {"Alpha", "Opaque", "StereoImage", "StereoVideo", "FocusArea", "Frustums",
                             "Skybox", "FocusPlaneAndCursor", "CursorBillboard"})
        layers.addLayer(name);
    return &layers;
}
