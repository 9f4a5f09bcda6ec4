#pragma once

#include <app/ModelNavParameters.h>
#include <renderer/lumora/LumoraWindow.h>
#include <renderer/lumora/NotificationCallback.h>

#include <OxFoundation/Object.h>
#include <OxGpu/Device.h>
#include <OxGpu/Fence.h>
#include <OxGpu/GpuSemaphore.h>
#include <OxGpu/Swapchain.h>
#include <OxGpu/TextureView.h>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <any>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace tvk {
class StereoCamera;
}

namespace tvk::lumora {

// What the shell drives until the application renderer exists: the renderer's construction,
// aspect set-up, options, input and camera calls, with a frame that only clears the window to
// the background colour. Frames are paced like the engine's: one per update event the renderer
// posts itself through the foundation loop, presented with FIFO. GUI thread only.
class BackgroundRenderer : public OxFoundation::Object
{
public:
    BackgroundRenderer(LumoraWindow* window, tvk::StereoCamera* appCamera, NotificationCallback notify);
    // Waits for the device, then releases the swapchain and the device.
    ~BackgroundRenderer() override;

    // Creates the device and renders the first frame at once; later frames follow the loop.
    void createAspects(std::shared_ptr<tvk::ModelNavParameters> navParameters, glm::vec4 backgroundColor);
    // Knows no option: every name is ignored, as the application renderer ignores unknown ones.
    void setOption(std::string_view name, std::any value);
    // The background does not react to input or to the camera.
    void processInputEvent(OxFoundation::Event* event);
    void updateCameraView() {}
    void updateCameraProjection() {}

    // Media are not shown: the loads are accepted and leave the empty scene, which has no bounds,
    // so `viewAll` reports nothing, and there is no video to seek.
    void loadModel(std::filesystem::path) {}
    void loadStereoImage(std::filesystem::path) {}
    void loadVideo(std::filesystem::path) {}
    void viewAll() {}
    void seekForward(double) {}
    void seekBackward(double) {}
    // The picture is the background colour over the window's size, handed over at once.
    void
    screenshot(const std::function<void(const unsigned char* rgba, unsigned width, unsigned height)>& done);
    // The empty scene: no cursor, no focus area, the camera's own lens.
    glm::vec3 sceneCenter() const { return glm::vec3(0.0f); }
    glm::vec3 sceneExtent() const { return glm::vec3(0.0f); }
    glm::vec3 cursorPosition() const { return glm::vec3(0.0f); }
    bool isFocusAreaHovered() const { return false; }
    void setCursorVisible(bool) {}
    float cameraAspectRatio() const;
    float cameraFieldOfView() const;

    void event(OxFoundation::EventReceiver* target, OxFoundation::Event* event) override;

    LumoraWindow* window() const { return m_window; }
    uint64_t framesPresented() const { return m_framesPresented; }

private:
    void renderFrame();
    void requestUpdate();
    bool recreateSwapchain();

    LumoraWindow* m_window;
    tvk::StereoCamera* m_appCamera;
    NotificationCallback m_notify;
    std::shared_ptr<tvk::ModelNavParameters> m_navParameters;
    glm::vec4 m_backgroundColor{0.0f};
    OxGpu::Device m_device;
    OxGpu::Swapchain m_swapchain;
    std::vector<OxGpu::TextureView> m_views;
    // One per swapchain image: an image's semaphore is free again once the image is acquired anew.
    std::vector<OxGpu::GpuSemaphore> m_renderedSemaphores;
    OxGpu::GpuSemaphore m_acquiredSemaphore;
    OxGpu::Fence m_frameFence;
    uint32_t m_swapchainWidth = 0;
    uint32_t m_swapchainHeight = 0;
    bool m_updatePending = false;
    uint64_t m_framesPresented = 0;
};

} // namespace tvk::lumora
