#pragma once

#include <renderer/lumora/DisplayMode.h>
#include <renderer/lumora/NotificationCallback.h>
#include <renderer/lumora/SceneMode.h>
#include <renderer/lumora/TopViewCamera.h>

#include <Lumora/gui/AspectEngine.h>
#include <Lumora/gui/MathUtils.h>
#include <Lumora/gui/render/RenderTargetRef.h>
#include <Lumora/gui/render/stereo_forward/StereoForwardAlgorithm.h>
#include <OxGpu/Enums.h>
#include <bindings/Property.h>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace OxFoundation {
class Event;
}
namespace Lumora {
class Camera;
class Entity;
class LayerManager;
class PrimitiveRasterizerState;
class RenderAspect;
class StereoCamera;
namespace ImGui {
class Overlay;
}
} // namespace Lumora
namespace tvk {
class StereoCamera;
struct ModelNavParameters;
} // namespace tvk

namespace tvk::lumora {

class EyeExtentWatcher;

class Cursor;
class FocusArea;
class FocusPlanePreview;
class Frustum;
class FrustumRect;
class LumoraWindow;
class PickingApplicationLayer;
class StereoImage;
class StereoRenderAlgorithm;

// The presenter's renderer on the engine: it builds the scene once (cameras, lights, cursor,
// stereo image, frustum view, focus area and focus plane), installs the stereo render algorithm,
// switches between models, stereo pictures and videos, takes the shell's settings as named
// options and reports back through one notification callback. GUI thread only.
class LumoraRenderer
{
public:
    using RenderPhase = Lumora::StereoForwardAlgorithm::RenderPhase;
    using CompositingMode = Lumora::StereoForwardAlgorithm::CompositingMode;

    // Where the eyes are drawn and where they are shown, for a surface whose swapchain images
    // have `maxImageArrayLayers` layers.
    struct TargetSetup
    {
        std::vector<Lumora::RenderTargetRef> targets;
        uint64_t stereoRenderTargetIndex = 0;
        uint64_t compositingRenderTargetIndex = 0;
        CompositingMode compositingMode = CompositingMode::SideBySide;
        // The offscreen eye target's watcher; null when the swapchain holds the eyes.
        std::shared_ptr<EyeExtentWatcher> eyeExtent;
    };

    // Creates no GPU object and no scene object: that is `createAspects`.
    LumoraRenderer(LumoraWindow* window, tvk::StereoCamera* appCamera, NotificationCallback notify);
    virtual ~LumoraRenderer();

    LumoraRenderer(const LumoraRenderer&) = delete;
    LumoraRenderer& operator=(const LumoraRenderer&) = delete;

    // Once, after the window exists and before any other call; GPU failures are not caught.
    void createAspects(std::shared_ptr<tvk::ModelNavParameters> navParameters, const glm::vec4& clearColor);
    // Unknown names are ignored; a known name with a value of another type throws
    // std::bad_any_cast and changes nothing.
    void setOption(std::string_view name, std::any value);

    // The loader's errors reach the caller, after "is_loading" false; the previous model is gone.
    void loadModel(std::filesystem::path path);
    void loadStereoImage(std::filesystem::path path);
    void loadVideo(std::filesystem::path path);
    // Writes the model's bounds to the navigation parameters and sends "scene_loaded"; nothing
    // without a model that has bounds.
    void viewAll();
    void processInputEvent(OxFoundation::Event* event);
    void updateCameraView();
    void updateCameraProjection();
    void screenshot(std::function<void(const unsigned char* rgba, unsigned width, unsigned height)> callback);
    void seekForward(double seconds);
    void seekBackward(double seconds);

    glm::vec3 sceneCenter() const { return m_sceneCenter; }
    glm::vec3 sceneExtent() const { return m_sceneExtent; }
    glm::vec3 cursorPosition() const;
    bool isFocusAreaHovered() const;
    float cameraAspectRatio() const;
    float cameraFieldOfView() const;
    // Hiding remembers the scale only while the cursor is shown, so hiding twice keeps it.
    void setCursorVisible(bool visible);

    LumoraWindow* window() const { return m_window; }
    SceneMode sceneMode() const { return m_sceneMode; }
    uint64_t vertexCount() const { return m_vertexCount; }
    bool stereoSwapchain() const { return m_stereoSwapchain; }
    Lumora::AspectEngine& engine() { return m_engine; }
    Cursor* cursor() const { return m_cursor; }
    StereoImage* stereoImage() const { return m_stereoImage; }
    FocusArea* focusArea() const { return m_focusArea; }
    FocusPlanePreview* focusPlanePreview() const { return m_focusPlanePreview; }
    FrustumRect* frustumRect() const { return m_frustumRect; }
    Frustum* leftFrustum() const { return m_leftFrustum; }
    Frustum* rightFrustum() const { return m_rightFrustum; }
    Lumora::Entity* modelEntity() const { return m_modelEntity; }
    PickingApplicationLayer* pickingLayer() const { return m_pickingLayer; }
    Lumora::StereoCamera* camera() const { return m_camera; }
    Lumora::Camera* topViewCamera() const { return m_topViewCamera; }
    // The installed algorithm, looked up in the render aspect; null before `createAspects`.
    StereoRenderAlgorithm* algorithm() const;

    const OxBindings::Property<TopViewCameraLookAtInfo>& topViewLookAt() const { return m_topViewLookAt; }
    const OxBindings::Property<TopViewCameraProjInfo>& topViewProjection() const
    {
        return m_topViewProjection;
    }
    const OxBindings::Property<float>& evGain() const { return m_evGain; }
    const OxBindings::Property<float>& lightIntensity() const { return m_lightIntensity; }
    const OxBindings::Property<float>& contrast() const { return m_contrast; }

    // The nine layers, in the order that gives them bits 0 to 8.
    static void addLayers(Lumora::LayerManager& layerManager);
    static TargetSetup targetSetup(uint32_t maxImageArrayLayers, OxGpu::Handle<OxGpu::Surface_t> surface,
                                   LumoraWindow* window);
    // Empty for a value outside the enumeration.
    static std::optional<CompositingMode> compositingModeFor(tvk::DisplayMode mode, bool stereoSwapchain);
    // In recording order; empty for a mode outside the enumeration.
    static std::optional<std::vector<RenderPhase>>
    renderPhasesFor(SceneMode mode, const Lumora::LayerManager& layers, bool wireframe);
    // Every triangle bounding volume of every entity of the tree, merged from their local boxes;
    // empty when there is none.
    static std::optional<Lumora::MathUtils::AABB> modelBounds(const Lumora::Entity& model);
    // The statistics window's text colours, as ImGui packs them.
    static uint32_t fpsColor(double fps);
    static uint32_t vertexCountColor(uint64_t vertexCount);

    static RenderPhase makeCursorBillboardPhase(const Lumora::LayerManager& layers);
    static RenderPhase makeFocusAreaPhase(const Lumora::LayerManager& layers);
    static RenderPhase makeFocusPlaneAndCursorPhase(const Lumora::LayerManager& layers);
    static RenderPhase makeFrustumsPhase(const Lumora::LayerManager& layers);
    static RenderPhase makeOpaquePhase(const Lumora::LayerManager& layers, bool wireframe);
    static RenderPhase makeSkyboxPhase(const Lumora::LayerManager& layers, bool wireframe);
    static RenderPhase makeStereoImagePhase(const Lumora::LayerManager& layers);
    static RenderPhase makeStereoVideoPhase(const Lumora::LayerManager& layers);
    static RenderPhase makeAlphaPhase(const Lumora::LayerManager& layers, bool wireframe);
    static Lumora::PrimitiveRasterizerState makeRenderStates();

private:
    void createScene();
    void updateRenderPhases();
    void applyDisplayMode(tvk::DisplayMode mode);
    // Where the device decisions say so (a CPU device), the eye target is drawn at the size
    // side-by-side composition shows it.
    void followCompositingMode(CompositingMode mode);
    void notifyStereoModeFromAspect(float aspect);
    Lumora::ImGui::Overlay* createImGuiOverlay();
    void setSceneMode(SceneMode mode);
    // A picture setting goes to the still picture and to the algorithm, which hands it to the video.
    template <typename T>
    void setOnPicture(OxBindings::Property<T> StereoImage::*imageProperty,
                      OxBindings::Property<T> StereoRenderAlgorithm::*algorithmProperty, const T& value);

    LumoraWindow* m_window;
    uint64_t m_vertexCount = 0;
    SceneMode m_sceneMode = SceneMode::None;
    NotificationCallback m_notify;
    Lumora::AspectEngine m_engine;
    Lumora::RenderAspect* m_renderAspect = nullptr;
    Lumora::LayerManager* m_layerManager = nullptr;
    Lumora::Entity* m_modelEntity = nullptr;
    StereoImage* m_stereoImage = nullptr;
    Lumora::Entity* m_rootEntity = nullptr;
    Cursor* m_cursor = nullptr;
    FocusPlanePreview* m_focusPlanePreview = nullptr;
    FocusArea* m_focusArea = nullptr;
    Frustum* m_leftFrustum = nullptr;
    Frustum* m_rightFrustum = nullptr;
    FrustumRect* m_frustumRect = nullptr;
    tvk::StereoCamera* m_appCamera;
    bool m_stereoSwapchain = false;
    std::shared_ptr<EyeExtentWatcher> m_eyeExtent;
    std::shared_ptr<tvk::ModelNavParameters> m_navParameters;
    Lumora::StereoCamera* m_camera = nullptr;
    Lumora::StereoCamera* m_topViewSourceCamera = nullptr;
    Lumora::Camera* m_topViewCamera = nullptr;
    PickingApplicationLayer* m_pickingLayer = nullptr;
    StereoRenderAlgorithm* m_algorithm = nullptr;
    OxBindings::Property<TopViewCameraLookAtInfo> m_topViewLookAt;
    OxBindings::Property<TopViewCameraProjInfo> m_topViewProjection;
    float m_savedCursorScale = 1.0f;
    glm::vec3 m_sceneCenter{0.0f};
    glm::vec3 m_sceneExtent{0.0f};
    bool m_wireframe = false;
    OxBindings::Property<float> m_evGain{0.0f};
    OxBindings::Property<float> m_lightIntensity{0.5f};
    OxBindings::Property<float> m_contrast{0.5f};
};

} // namespace tvk::lumora
