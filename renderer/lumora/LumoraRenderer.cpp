/*
 * Builds the 3D scene and its engine, and carries the application's options, input and camera
 * state into them. `createAspects` has to run first: it makes the render aspect, the scene
 * entities, the picking layer and the render algorithm, and joins them by bindings and signals.
 * After that a load call picks a scene mode, which selects the list of render phases, while
 * `setOption` writes to the entity or algorithm concerned. News such as loading state or video
 * position goes back through the notification callback.
 */
#include <renderer/lumora/LumoraRenderer.h>

#include <renderer/lumora/ColorData.h>
#include <renderer/lumora/Cursor.h>
#include <renderer/lumora/CursorType.h>
#include <renderer/lumora/EyeExtentWatcher.h>
#include <renderer/lumora/FocusArea.h>
#include <renderer/lumora/FocusPlanePreview.h>
#include <renderer/lumora/Frustum.h>
#include <renderer/lumora/FrustumRect.h>
#include <renderer/lumora/LumoraWindow.h>
#include <renderer/lumora/LumoraWindowExtentWatcher.h>
#include <renderer/lumora/MeshLoader.h>
#include <renderer/lumora/PickingApplicationLayer.h>
#include <renderer/lumora/ShaderPair.h>
#include <renderer/lumora/StereoImage.h>
#include <renderer/lumora/StereoRenderAlgorithm.h>

#include <app/ModelNavParameters.h>
#include <app/StereoCamera.h>

#include <Lumora/gui/Camera.h>
#include <Lumora/gui/CameraLens.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/LayerManager.h>
#include <Lumora/gui/Light.h>
#include <Lumora/gui/SpatialAspect.h>
#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/StereoCameraLens.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/TriangleBoundingVolume.h>
#include <Lumora/gui/overlays/AbstractOverlay.h>
#include <Lumora/gui/overlays/imgui/Overlay.h>
#include <Lumora/gui/render/DeviceDecisions.h>
#include <Lumora/gui/render/RenderAspect.h>
#include <Lumora/gui/render/Renderer.h>
#include <OxFoundation/Event.h>
#include <OxGpu/Adapter.h>
#include <OxGui/MouseMoveEvent.h>
#include <OxGui/MousePressEvent.h>
#include <OxGui/MouseReleaseEvent.h>
#include <bindings/Binding.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <imgui.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace tvk::lumora {

namespace {

// Packed as alpha, blue, green, red from the high byte down, ImGui's default order: yellow,
// 0xFF00FFFF, is full green plus full red.
constexpr uint32_t green = 0xFF00FF00;
constexpr uint32_t yellow = 0xFF00FFFF;
constexpr uint32_t red = 0xFF0000FF;

// The phase factories and `createScene` look layers up by these same strings, so a renamed layer
// has to be changed there too.
const std::array<std::string, 9> layerNames = {
    "Alpha",    "Opaque", "StereoImage",         "StereoVideo",    "FocusArea",
    "Frustums", "Skybox", "FocusPlaneAndCursor", "CursorBillboard"};

uint32_t mask(const Lumora::LayerManager& layers, const std::string& name)
{
    return layers.layerMask({name});
}

// Only the listed states differ from a phase's defaults, so only they override a draw's states.
LumoraRenderer::RenderPhase phase(const Lumora::LayerManager& layers, const std::string& layer,
                                  LumoraRenderer::RenderPhase::Type type)
{
    LumoraRenderer::RenderPhase result;
    result.layers = mask(layers, layer);
    result.type = type;
    result.layerFilter = LumoraRenderer::RenderPhase::LayerFilter::AllLayers;
    result.frustumCulling = false;
    return result;
}

// The phases here that switch the test off also pass no writes and `Always`: they paint over what
// is there and leave the depth buffer as it was.
void setDepth(LumoraRenderer::RenderPhase& phase, bool test, bool writes, OxGpu::CompareOperation compare)
{
    Lumora::DepthStencilStateOptions options;
    options.depthTestEnabled = test;
    options.depthWritesEnabled = writes;
    options.depthCompareOperation = compare;
    phase.renderStates.setDepthStencilState(Lumora::DepthStencilState(options));
}

// Blend A mixes by the source alpha; blend B adds the source over what the destination's alpha keeps.
void setBlend(LumoraRenderer::RenderPhase& phase, OxGpu::BlendFactor destination)
{
    OxGpu::RenderTargetOptions target;
    target.format = OxGpu::Format::UNDEFINED;
    target.writeMask = 0xF;
    target.blending.blendingEnabled = true;
    target.blending.color = {OxGpu::BlendOperation::Add, OxGpu::BlendFactor::SrcAlpha, destination};
    target.blending.alpha = {OxGpu::BlendOperation::Add, OxGpu::BlendFactor::SrcAlpha, destination};
    phase.renderStates.setColorBlendState(Lumora::ColorBlendState({{target}}));
}

void setStrip(LumoraRenderer::RenderPhase& phase)
{
    // The rasterizer state is replaced as a whole, so topology and culling are set in one go; a
    // second call that sets this state would discard both.
    Lumora::PrimitiveRasterizerStateOptions options;
    options.topology = OxGpu::PrimitiveTopology::TriangleStrip;
    options.cullMode = 0;
    phase.renderStates.setPrimitiveRasterizerState(Lumora::PrimitiveRasterizerState(options));
}

void setWireframe(LumoraRenderer::RenderPhase& phase, bool wireframe)
{
    // Without wireframe the phase gets no rasterizer state at all, which leaves the draws with
    // their own topology and culling.
    if (wireframe)
        phase.renderStates.setPrimitiveRasterizerState(LumoraRenderer::makeRenderStates());
}

template <typename T> void setIfDifferent(OxBindings::Property<T>& property, const T& value)
{
    // An equal value is not written, so handlers of the property do not run for nothing.
    if (property.get() != value)
        property.set(value);
}

template <typename T> void bindTo(OxBindings::Property<T>& target, const OxBindings::Property<T>& source)
{
    // A binding keeps the target following the source; assigning the source's value would copy it
    // just once.
    target = OxBindings::makeBinding(source);
}

// A box with a bound that is not finite, or inverted (no vertex was finite), frames nothing.
bool isUsable(const Lumora::MathUtils::AABB& box)
{
    for (int axis = 0; axis < 3; ++axis) {
        // Equal bounds pass, so a flat mesh with min.z = max.z = 0 still counts. NaN and infinity
        // are caught by the finite checks, as comparing NaN would not reject it.
        if (!std::isfinite(box.min[axis]) || !std::isfinite(box.max[axis]) || box.min[axis] > box.max[axis])
            return false;
    }
    return true;
}

// Every volume of an entity counts: a node holding several meshes has one per mesh.
void mergeBounds(const Lumora::Entity& entity, std::optional<Lumora::MathUtils::AABB>& box)
{
    for (const auto* volume : entity.components<Lumora::TriangleBoundingVolume>()) {
        const auto& local = volume->localAABB.get();
        if (!isUsable(local))
            continue;
        // The first usable box becomes the start value. Starting from a zero box instead would
        // pull the origin into the bounds of a model that lies away from it.
        if (box) {
            box->min = glm::min(box->min, local.min);
            box->max = glm::max(box->max, local.max);
        } else {
            box = local;
        }
    }
    // The same optional is handed down the tree, so children widen the box their parents began.
    // The boxes are merged as the volumes hold them; no entity transform is applied here.
    for (const auto& child : entity.childEntities())
        mergeBounds(*child, box);
}

} // namespace

// Only stores its arguments. The scene entities and the algorithm come from `createAspects`, which
// must have run before options, input events or camera updates are passed in.
LumoraRenderer::LumoraRenderer(LumoraWindow* window, tvk::StereoCamera* appCamera,
                               NotificationCallback notify)
    : m_window(window), m_notify(std::move(notify)), m_appCamera(appCamera)
{
}

LumoraRenderer::~LumoraRenderer() = default;

void LumoraRenderer::addLayers(Lumora::LayerManager& layerManager)
{
    for (const auto& name : layerNames)
        layerManager.addLayer(name);
}

// Chooses where the eyes are drawn. A surface with two or more image layers takes both eyes
// directly, one target serving as stereo and compositing target. A surface with one layer needs a
// two-layer offscreen target at index 0 for the eyes, which are then composed into the swapchain
// at index 1, side by side at first.
LumoraRenderer::TargetSetup LumoraRenderer::targetSetup(uint32_t maxImageArrayLayers,
                                                        OxGpu::Handle<OxGpu::Surface_t> surface,
                                                        LumoraWindow* window)
{
    using Usage = Lumora::RenderTargetUsageFlags;
    // The layer count is capped at the two eyes: a surface that offers 8 layers still gets 2, and
    // one that offers 1 gets 1.
    Lumora::RenderTargetRef swapchain{
        Lumora::RenderTarget::Type::Swapchain, surface, std::make_shared<LumoraWindowExtentWatcher>(window),
        std::min(maxImageArrayLayers, 2u), uint32_t(Usage::TransferSource) | uint32_t(Usage::Sampled)};
    TargetSetup setup;
    setup.eyeExtent = std::make_shared<EyeExtentWatcher>(window);
    Lumora::RenderTargetRef offscreen{
        Lumora::RenderTarget::Type::Offscreen, {}, setup.eyeExtent, 2, uint32_t(Usage::TransferSource)};
    if (maxImageArrayLayers > 1) {
        // No eye target of its own exists on this path, so the watcher is dropped;
        // `followCompositingMode` takes the null as having nothing to resize.
        setup.eyeExtent.reset();
        setup.targets = {swapchain};
        setup.compositingRenderTargetIndex = 0;
        setup.compositingMode = CompositingMode::None;
    } else {
        setup.targets = {offscreen, swapchain};
        setup.compositingRenderTargetIndex = 1;
        setup.compositingMode = CompositingMode::SideBySide;
    }
    setup.stereoRenderTargetIndex = 0;
    return setup;
}

// Only the stereo mode depends on the swapchain: with two layers the eyes need no composing, with
// one they go side by side. The mono and single-eye modes map the same way on both.
std::optional<LumoraRenderer::CompositingMode> LumoraRenderer::compositingModeFor(tvk::DisplayMode mode,
                                                                                  bool stereoSwapchain)
{
    switch (mode) {
    case tvk::DisplayMode::Stereo:
        return stereoSwapchain ? CompositingMode::None : CompositingMode::SideBySide;
    case tvk::DisplayMode::Mono:
        return CompositingMode::Mono;
    case tvk::DisplayMode::Left:
        return CompositingMode::LeftEye;
    case tvk::DisplayMode::Right:
        return CompositingMode::RightEye;
    }
    // Reached for a value outside the enumeration; `applyDisplayMode` then keeps the current mode.
    return std::nullopt;
}

std::optional<std::vector<LumoraRenderer::RenderPhase>>
LumoraRenderer::renderPhasesFor(SceneMode mode, const Lumora::LayerManager& layers, bool wireframe)
{
    switch (mode) {
    case SceneMode::Model:
        // The skybox comes first because it neither tests nor writes depth: drawn after the opaque
        // phase it would cover the model. The opaque phase precedes the alpha and focus plane
        // phases, which test against the depth it writes.
        return std::vector<RenderPhase>{makeSkyboxPhase(layers, wireframe),
                                        makeOpaquePhase(layers, wireframe),
                                        makeAlphaPhase(layers, wireframe),
                                        makeCursorBillboardPhase(layers),
                                        makeFocusPlaneAndCursorPhase(layers),
                                        makeFocusAreaPhase(layers),
                                        makeFrustumsPhase(layers)};
    case SceneMode::StereoImage:
        return std::vector<RenderPhase>{makeStereoImagePhase(layers)};
    case SceneMode::StereoVideo:
        return std::vector<RenderPhase>{makeStereoVideoPhase(layers)};
    case SceneMode::None:
        // With nothing loaded the cursor, focus plane, focus area and frustums are still drawn, in
        // the same order as in model mode.
        return std::vector<RenderPhase>{makeCursorBillboardPhase(layers),
                                        makeFocusPlaneAndCursorPhase(layers), makeFocusAreaPhase(layers),
                                        makeFrustumsPhase(layers)};
    }
    return std::nullopt;
}

// Gives no box when the tree holds no usable volume, which `viewAll` takes as nothing to frame.
std::optional<Lumora::MathUtils::AABB> LumoraRenderer::modelBounds(const Lumora::Entity& model)
{
    std::optional<Lumora::MathUtils::AABB> box;
    mergeBounds(model, box);
    return box;
}

uint32_t LumoraRenderer::fpsColor(double fps)
{
    // The lower bounds are inclusive: 60.0 is green, 59.9 and 30.0 are yellow, 29.9 is red. NaN
    // fails both comparisons and ends up red.
    return fps >= 60.0 ? green : fps >= 30.0 ? yellow : red;
}

uint32_t LumoraRenderer::vertexCountColor(uint64_t vertexCount)
{
    // Here the limits belong to the worse colour: 249999 is green, 250000 is yellow and 500000 is
    // red.
    return vertexCount < 250000 ? green : vertexCount < 500000 ? yellow : red;
}

LumoraRenderer::RenderPhase LumoraRenderer::makeCursorBillboardPhase(const Lumora::LayerManager& layers)
{
    auto result = phase(layers, "CursorBillboard", RenderPhase::Type::Transparent);
    // Without a depth test the billboard stays visible when the model lies in front of it.
    setDepth(result, false, false, OxGpu::CompareOperation::Always);
    setBlend(result, OxGpu::BlendFactor::OneMinusSrcAlpha);
    return result;
}

LumoraRenderer::RenderPhase LumoraRenderer::makeFocusAreaPhase(const Lumora::LayerManager& layers)
{
    auto result = phase(layers, "FocusArea", RenderPhase::Type::Opaque);
    // No blend state is set, so the draws in this phase keep their own.
    setDepth(result, false, false, OxGpu::CompareOperation::Always);
    return result;
}

LumoraRenderer::RenderPhase LumoraRenderer::makeFocusPlaneAndCursorPhase(const Lumora::LayerManager& layers)
{
    auto result = phase(layers, "FocusPlaneAndCursor", RenderPhase::Type::Transparent);
    // Tested but not written: nearer opaque geometry hides the focus plane and cursor, while they
    // themselves hide nothing drawn later.
    setDepth(result, true, false, OxGpu::CompareOperation::Less);
    setBlend(result, OxGpu::BlendFactor::OneMinusSrcAlpha);
    return result;
}

LumoraRenderer::RenderPhase LumoraRenderer::makeFrustumsPhase(const Lumora::LayerManager& layers)
{
    auto result = phase(layers, "Frustums", RenderPhase::Type::Transparent);
    setDepth(result, false, false, OxGpu::CompareOperation::Always);
    // The source is weighted by its alpha and added to the destination weighted by the stored
    // alpha. Where that is 1 the picture keeps its full strength: a red of 1.0 at alpha 0.5647
    // over 0.2 gives about 0.76.
    setBlend(result, OxGpu::BlendFactor::DstAlpha);
    return result;
}

LumoraRenderer::RenderPhase LumoraRenderer::makeOpaquePhase(const Lumora::LayerManager& layers,
                                                            bool wireframe)
{
    auto result = phase(layers, "Opaque", RenderPhase::Type::Opaque);
    // In model mode this is the one phase that writes depth; the alpha and focus plane phases rely
    // on it to be hidden behind solid surfaces.
    setDepth(result, true, true, OxGpu::CompareOperation::Less);
    setWireframe(result, wireframe);
    return result;
}

LumoraRenderer::RenderPhase LumoraRenderer::makeSkyboxPhase(const Lumora::LayerManager& layers,
                                                            bool wireframe)
{
    auto result = phase(layers, "Skybox", RenderPhase::Type::Opaque);
    setDepth(result, false, false, OxGpu::CompareOperation::Always);
    setWireframe(result, wireframe);
    return result;
}

LumoraRenderer::RenderPhase LumoraRenderer::makeStereoImagePhase(const Lumora::LayerManager& layers)
{
    auto result = phase(layers, "StereoImage", RenderPhase::Type::Opaque);
    setDepth(result, false, false, OxGpu::CompareOperation::Always);
    setStrip(result);
    return result;
}

LumoraRenderer::RenderPhase LumoraRenderer::makeStereoVideoPhase(const Lumora::LayerManager& layers)
{
    auto result = phase(layers, "StereoVideo", RenderPhase::Type::Opaque);
    setDepth(result, false, false, OxGpu::CompareOperation::Always);
    setStrip(result);
    return result;
}

LumoraRenderer::RenderPhase LumoraRenderer::makeAlphaPhase(const Lumora::LayerManager& layers, bool wireframe)
{
    auto result = phase(layers, "Alpha", RenderPhase::Type::Transparent);
    // Leaving depth unwritten lets a transparent surface still blend with one drawn after it but
    // lying behind it, which a depth write would reject.
    setDepth(result, true, false, OxGpu::CompareOperation::Less);
    setBlend(result, OxGpu::BlendFactor::OneMinusSrcAlpha);
    setWireframe(result, wireframe);
    return result;
}

Lumora::PrimitiveRasterizerState LumoraRenderer::makeRenderStates()
{
    Lumora::PrimitiveRasterizerState state;
    // Everything but the polygon mode stays at the defaults, so this state also replaces whatever
    // topology or culling a draw had chosen.
    state.polygonMode = OxGpu::PolygonMode::Line;
    return state;
}

// Builds everything in an order that later steps depend on: device decisions, shader path, layers,
// entities, algorithm, picking layer, render aspect, targets and last the root entity. The local
// unique pointers own the root and the algorithm until they are handed over near the end; the raw
// members point at the same objects throughout.
void LumoraRenderer::createAspects(std::shared_ptr<tvk::ModelNavParameters> navParameters,
                                   const glm::vec4& clearColor)
{
    m_navParameters = std::move(navParameters);
    // Made first, so that the decisions its renderer takes for the device are there for the scene.
    auto renderAspect = std::make_unique<Lumora::RenderAspect>(m_window->createDevice());
    // This reference is read again below, after the pointer has moved into the engine. The move
    // changes the owner and not the aspect's address, so it stays valid.
    const Lumora::Render::DeviceDecisions& decisions = renderAspect->renderer()->deviceDecisions();
    // Before any shader pair is made: the path decides which variant they load.
    setShaderPairPath(decisions.stereoViewPath.value);

    // The engine owns its layer manager from construction; the layers go there.
    m_layerManager = m_engine.layerManager();
    addLayers(*m_layerManager);

    auto root = std::make_unique<Lumora::Entity>();
    root->objectName = "Root Entity";
    m_rootEntity = root.get();
    m_camera = m_rootEntity->createChildEntity<Lumora::StereoCamera>();
    m_topViewSourceCamera = m_rootEntity->createChildEntity<Lumora::StereoCamera>();
    m_topViewCamera = m_rootEntity->createChildEntity<Lumora::Camera>();

    // Needs the layer manager, the root entity and the three cameras made above, since it looks up
    // masks and binds to those cameras.
    createScene();

    auto algorithm = std::make_unique<StereoRenderAlgorithm>(*m_appCamera);
    m_algorithm = algorithm.get();
    // The values go out as `double` and `bool` inside the callback's argument, so a receiver has
    // to cast to exactly these types.
    m_algorithm->videoDuration.valueChanged().connect(
        [this](const double& value) { m_notify("video_duration", value); });
    m_algorithm->videoCurrentTimestamp.valueChanged().connect(
        [this](const double& value) { m_notify("current_video_timestamp", value); });
    m_algorithm->videoDecoderRunning.valueChanged().connect(
        [this](const bool& value) { m_notify("video_decoder_running", value); });

    // Asked while the local pointer still holds the aspect; it is moved from further down.
    const uint32_t maxLayers = renderAspect->renderer()
                                   ->device()
                                   ->adapter()
                                   ->querySwapchainProperties(m_window->surface().handle())
                                   .capabilities.maxImageArrayLayers;

    auto* spatialAspect = m_engine.registerAspect(std::make_unique<Lumora::SpatialAspect>());
    m_pickingLayer = m_engine.addApplicationLayer(std::make_unique<PickingApplicationLayer>(spatialAspect));
    // The picking layer is wired after `createScene` because the cursor and focus area are made
    // there.
    setIfDifferent(m_pickingLayer->camera, m_camera);
    setIfDifferent(m_pickingLayer->window, m_window);
    setIfDifferent(m_pickingLayer->cursor, m_cursor);
    setIfDifferent(m_pickingLayer->focusArea, m_focusArea);
    m_pickingLayer->autoFocusDistanceChanged.connect(
        [this](float distance) { m_notify("auto_focus_distance", distance); });

    m_renderAspect = m_engine.registerAspect(std::move(renderAspect));
    m_stereoSwapchain = maxLayers > 1;

    auto setup = targetSetup(maxLayers, m_window->surface().handle(), m_window);
    m_eyeExtent = setup.eyeExtent;
    m_algorithm->renderTargets = std::move(setup.targets);
    m_algorithm->stereoRenderTargetIndex = setup.stereoRenderTargetIndex;
    m_algorithm->compositingRenderTargetIndex = setup.compositingRenderTargetIndex;
    setIfDifferent(m_algorithm->compositingMode, setup.compositingMode);
    // Connected once the initial mode is set, so the handler sees later changes only; the direct
    // call below covers the initial mode. Both need `m_renderAspect`, which the handler reads.
    m_algorithm->compositingMode.valueChanged().connect(
        [this](const CompositingMode& mode) { followCompositingMode(mode); });

    setIfDifferent(m_algorithm->clearColor, clearColor);
    setIfDifferent(m_algorithm->camera, m_camera);
    followCompositingMode(m_algorithm->compositingMode.get());
    setIfDifferent(m_algorithm->samples, decisions.eyeSamples.value);

    m_algorithm->overlays = std::vector<Lumora::AbstractOverlay*>{createImGuiOverlay()};
    m_algorithm->videoAspectRatio.connect([this](float aspect) { notifyStereoModeFromAspect(aspect); });

    // From here on `algorithm()` finds the object. The call to `updateRenderPhases` has to come
    // after this, as it returns without effect while there is no algorithm.
    m_renderAspect->setRenderAlgorithm(std::move(algorithm));
    updateRenderPhases();
    m_engine.setRootEntity(std::move(root));
    // Started last, with the targets, phases and scene already in place.
    m_engine.running = true;
}

void LumoraRenderer::createScene()
{
    // Four alternate corners of a cube: the directions sum to zero and are evenly spread, so the
    // model is lit from all around. Normalising turns each component into about 0.577 in size.
    static constexpr std::array<glm::vec3, 4> lightDirections = {
        glm::vec3(1.0f, -1.0f, 1.0f), glm::vec3(-1.0f, -1.0f, -1.0f), glm::vec3(1.0f, 1.0f, -1.0f),
        glm::vec3(-1.0f, 1.0f, 1.0f)};
    for (const auto& direction : lightDirections) {
        auto* light = m_rootEntity->createComponent<Lumora::Light>();
        light->type = Lumora::Light::Type::Directional;
        light->color = glm::vec4(1.0f);
        light->direction = glm::normalize(direction);
        light->parameter2 = 0.5f;
        // The four lights share one property, so the "light_intensity" option reaches them with a
        // single write.
        bindTo(light->intensity, m_lightIntensity);
    }

    m_cursor = m_rootEntity->createChildEntity<Cursor>(m_layerManager, m_window);
    m_cursor->type = CursorType::Ball;
    m_cursor->camera = m_camera;

    m_stereoImage =
        m_rootEntity->createChildEntity<StereoImage>(mask(*m_layerManager, "StereoImage"), m_window);
    // The picture swaps its eyes with the application camera's own flag, without a separate
    // option.
    bindTo(m_stereoImage->flipped, m_appCamera->flipped);

    auto* source = m_topViewSourceCamera;
    bindTo(source->convergenceDistance, m_camera->convergenceDistance);
    // The source camera copies the main camera except for the eye distance, which is 20 times
    // larger and spreads the two frustums apart in the top view: 0.06 becomes 1.2. As a binding it
    // also follows later changes.
    source->interocularDistance = OxBindings::makeBinding(m_camera->interocularDistance * 20.0f);
    bindTo(source->toeIn, m_camera->toeIn);
    bindTo(source->lens()->nearPlane, m_camera->lens()->nearPlane);
    bindTo(source->lens()->farPlane, m_camera->lens()->farPlane);
    bindTo(source->lens()->verticalFieldOfView, m_camera->lens()->verticalFieldOfView);
    bindTo(source->lens()->aspectRatio, m_camera->lens()->aspectRatio);
    bindTo(source->transform()->localMatrix, m_camera->transform()->localMatrix);

    // Both handlers are connected before the bindings below are made, so the first values those
    // give can already reach the top-view camera.
    m_topViewLookAt.valueChanged().connect([this](const TopViewCameraLookAtInfo& info) {
        Lumora::setTransformLookAt(m_topViewCamera, info.position, info.center, info.up, false);
    });
    m_topViewProjection.valueChanged().connect([this](const TopViewCameraProjInfo& info) {
        // One number per axis is enough, as the opposite bound is its negative: the top view is
        // symmetric about its axis.
        m_topViewCamera->lens()->setFrustumProjection(info.x, -info.x, info.y, -info.y, info.nearPlane,
                                                      info.farPlane);
    });
    m_topViewLookAt = OxBindings::makeBinding(
        OxBindings::makeOperatorNode(&topViewLookAtFrom, source->position, source->viewDirection,
                                     source->upVector, source->lens()->nearPlane, source->lens()->farPlane));
    // The eye distance comes from the main camera, without the factor 20; the other inputs are the
    // source camera's.
    m_topViewProjection = OxBindings::makeBinding(OxBindings::makeOperatorNode(
        &topViewProjectionFrom, source->lens()->nearPlane, source->lens()->farPlane,
        source->lens()->verticalFieldOfView, source->lens()->aspectRatio, m_camera->interocularDistance,
        source->toeIn));

    const uint32_t frustums = mask(*m_layerManager, "Frustums");
    m_frustumRect = m_rootEntity->createChildEntity<FrustumRect>();
    m_frustumRect->layerMask = frustums;

    const auto makeFrustum = [&](const glm::vec4& color, const OxBindings::Property<glm::mat4>& view,
                                 const OxBindings::Property<glm::mat4>& projection) {
        auto* frustum = m_rootEntity->createChildEntity<Frustum>();
        frustum->color = color;
        // The camera is set before the matrices are bound, so the geometry updates those bindings
        // cause also fill the view-projection block.
        frustum->camera = m_topViewCamera;
        bindTo(frustum->viewMatrix, view);
        bindTo(frustum->projectionMatrix, projection);
        bindTo(frustum->convergenceDistance, source->convergenceDistance);
        frustum->layerMask = frustums;
        return frustum;
    };
    // The colour components are 8-bit values over 255: 0.5019608 is 128/255, and the alpha of
    // 0.5647059 is 144/255.
    m_leftFrustum = makeFrustum(glm::vec4(1.0f, 0.5019608f, 0.5019608f, 0.5647059f),
                                source->leftEyeViewMatrix, source->lens()->leftEyeProjectionMatrix);
    m_rightFrustum = makeFrustum(glm::vec4(0.0f, 0.5019608f, 1.0f, 0.5647059f), source->rightEyeViewMatrix,
                                 source->lens()->rightEyeProjectionMatrix);

    m_focusArea = m_rootEntity->createChildEntity<FocusArea>();
    m_focusArea->camera = m_camera;
    m_focusArea->window = m_window;
    m_focusArea->layerMask = mask(*m_layerManager, "FocusArea");

    m_focusPlanePreview = m_rootEntity->createChildEntity<FocusPlanePreview>();
    m_focusPlanePreview->layerMask = mask(*m_layerManager, "FocusPlaneAndCursor");
    m_focusPlanePreview->camera = m_camera;
}

Lumora::ImGui::Overlay* LumoraRenderer::createImGuiOverlay()
{
    // Runs at draw time, not here, so it may use the render aspect and read the frame rate and
    // vertex count as they are then.
    auto draw = [this](ImGuiContext* context) {
        // ImGui's calls act on a global current context, so the one handed in has to be selected
        // before any of them.
        ImGui::SetCurrentContext(context);
        ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(0.0f, 0.0f), ImGuiCond_FirstUseEver);
        ImGui::Begin("Brakwell Lumora", nullptr,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize);
        ImGui::Text("GPU: %s",
                    m_renderAspect->renderer()->device()->adapter()->properties().deviceName.c_str());
        const double fps = m_engine.fps.get();
        ImGui::PushStyleColor(ImGuiCol_Text, fpsColor(fps));
        // Frame time is derived from the rate: 50 fps shows as 20.00 ms.
        ImGui::Text("%.2f ms/frame (%.1f fps)", 1000.0 / fps, fps);
        ImGui::PopStyleColor();
        ImGui::PushStyleColor(ImGuiCol_Text, vertexCountColor(m_vertexCount));
        ImGui::Text("%llu Drawn Vertices", static_cast<unsigned long long>(m_vertexCount));
        ImGui::PopStyleColor();
        ImGui::End();
    };
    // The algorithm owns the overlay; the returned pointer is only for its overlay list.
    return m_algorithm->adoptObject(std::make_unique<Lumora::ImGui::Overlay>(draw));
}

StereoRenderAlgorithm* LumoraRenderer::algorithm() const
{
    // Null before the render aspect is registered, and also when the aspect has no algorithm or
    // one of another type. Callers check for it and drop their request.
    if (!m_renderAspect)
        return nullptr;
    return dynamic_cast<StereoRenderAlgorithm*>(m_renderAspect->renderAlgorithm());
}

// Dispatches by name, and an unknown name is ignored. The value must hold exactly the type cast
// to: a `double` given for "cursor_scale_factor" throws `std::bad_any_cast`, since `std::any` does
// not convert. Branches that use scene entities directly need `createAspects` to have run.
void LumoraRenderer::setOption(std::string_view name, std::any value)
{
    if (name == "cursor_scale_factor") {
        setIfDifferent(m_cursor->scaleFactor, std::any_cast<float>(value));
    } else if (name == "cursor_type") {
        setIfDifferent(m_cursor->type, std::any_cast<tvk::CursorType>(value));
    } else if (name == "cursor_locked") {
        setIfDifferent(m_cursor->locked, std::any_cast<bool>(value));
    } else if (name == "cursor_color") {
        const auto c = std::any_cast<std::array<float, 4>>(value);
        setIfDifferent(m_cursor->color, ColorData{c[0], c[1], c[2], c[3]});
    } else if (name == "display_mode") {
        applyDisplayMode(std::any_cast<tvk::DisplayMode>(value));
    } else if (name == "frustum_view_enabled") {
        // Cast once, then given to the backdrop and both frustums, so that the three show and hide
        // together.
        const bool enabled = std::any_cast<bool>(value);
        m_frustumRect->visible = enabled;
        m_leftFrustum->visible = enabled;
        m_rightFrustum->visible = enabled;
    } else if (name == "show_focus_area") {
        m_focusArea->visible = std::any_cast<bool>(value);
    } else if (name == "auto_focus") {
        m_pickingLayer->autoFocus = std::any_cast<bool>(value);
    } else if (name == "show_focus_plane") {
        m_focusPlanePreview->visible = std::any_cast<bool>(value);
    } else if (name == "wireframe_enabled") {
        m_wireframe = std::any_cast<bool>(value);
        // Wireframe is part of the phases' states, so the list has to be rebuilt for the flag to
        // take effect.
        updateRenderPhases();
    } else if (name == "show_render_stats") {
        // The cast comes before the null check, so a wrong type throws even when there is no
        // algorithm; the video options below do the same.
        const bool show = std::any_cast<bool>(value);
        if (auto* a = algorithm())
            a->showRenderStats = show;
    } else if (name == "side_by_side") {
        setOnPicture(&StereoImage::sideBySide, &StereoRenderAlgorithm::sideBySide,
                     std::any_cast<bool>(value));
    } else if (name == "top_bottom") {
        setOnPicture(&StereoImage::topBottom, &StereoRenderAlgorithm::topBottom, std::any_cast<bool>(value));
    } else if (name == "stretch") {
        setOnPicture(&StereoImage::stretch, &StereoRenderAlgorithm::stretch, std::any_cast<bool>(value));
    } else if (name == "ev_gain") {
        // A loaded model was given a pointer to this property, and `m_contrast` below likewise, so
        // no reload is started here.
        m_evGain = std::any_cast<float>(value);
    } else if (name == "light_intensity") {
        m_lightIntensity = std::any_cast<float>(value);
    } else if (name == "contrast") {
        m_contrast = std::any_cast<float>(value);
    } else if (name == "image_zoom") {
        setOnPicture(&StereoImage::zoom, &StereoRenderAlgorithm::imageZoom, std::any_cast<float>(value));
    } else if (name == "image_translation") {
        const auto t = std::any_cast<std::array<float, 2>>(value);
        setOnPicture(&StereoImage::translation, &StereoRenderAlgorithm::imageTranslation,
                     glm::vec2(t[0], t[1]));
    } else if (name == "pause_video") {
        const bool pause = std::any_cast<bool>(value);
        if (auto* a = algorithm())
            a->pauseVideo = pause;
    } else if (name == "seek_forward") {
        const double seconds = std::any_cast<double>(value);
        if (auto* a = algorithm())
            a->seekForward(seconds);
    } else if (name == "seek_backward") {
        const double seconds = std::any_cast<double>(value);
        if (auto* a = algorithm())
            a->seekBackward(seconds);
    } else if (name == "seek_at") {
        const double seconds = std::any_cast<double>(value);
        if (auto* a = algorithm())
            a->seekAt(seconds);
    }
}

template <typename T>
void LumoraRenderer::setOnPicture(OxBindings::Property<T> StereoImage::*imageProperty,
                                  OxBindings::Property<T> StereoRenderAlgorithm::*algorithmProperty,
                                  const T& value)
{
    // Still pictures are shown by an entity and video by the algorithm. Writing to both, whatever
    // the scene mode, keeps the setting when the user goes from one to the other.
    if (m_stereoImage)
        (m_stereoImage->*imageProperty) = value;
    if (auto* a = algorithm())
        (a->*algorithmProperty) = value;
}

void LumoraRenderer::applyDisplayMode(tvk::DisplayMode mode)
{
    const auto compositing = compositingModeFor(mode, m_stereoSwapchain);
    if (!compositing)
        return;
    if (auto* a = algorithm())
        setIfDifferent(a->compositingMode, *compositing);
}

void LumoraRenderer::followCompositingMode(CompositingMode mode)
{
    // The eye extent is made with the render aspect: both are there together.
    if (m_eyeExtent)
        m_eyeExtent->setHalved(m_renderAspect->renderer()->deviceDecisions().eyesAtComposedSize.value &&
                               mode == CompositingMode::SideBySide);
}

void LumoraRenderer::updateRenderPhases()
{
    auto* a = algorithm();
    if (!a)
        return;
    // The mode is passed on even if no phase list exists for it; in that case the previous phases
    // stay.
    setIfDifferent(a->sceneMode, m_sceneMode);
    if (auto phases = renderPhasesFor(m_sceneMode, *m_layerManager, m_wireframe))
        a->renderPhases = std::move(*phases);
}

void LumoraRenderer::setSceneMode(SceneMode mode)
{
    if (m_sceneMode == mode)
        return;
    // Stored even while there is no algorithm: `createAspects` calls `updateRenderPhases` itself
    // and so picks up a mode chosen early.
    m_sceneMode = mode;
    updateRenderPhases();
}

// Before `createAspects` only the scene mode is kept and the path is dropped, so the load has to
// be asked for again. Otherwise "is_loading" is sent as true and then false around the read,
// whether it succeeds or throws.
void LumoraRenderer::loadModel(std::filesystem::path path)
{
    setSceneMode(SceneMode::Model);
    if (!m_rootEntity)
        return;
    m_notify("is_loading", true);
    // The old model goes before the new one is read, and no pointer to it may survive a failed read.
    if (m_modelEntity) {
        // The local copy lets the member be cleared before the entity is taken out of the tree.
        Lumora::Entity* old = m_modelEntity;
        m_modelEntity = nullptr;
        m_rootEntity->takeChild(old);
    }
    // The loader receives this count by reference, so the old model's number must be gone before
    // it starts.
    m_vertexCount = 0;
    std::unique_ptr<Lumora::Entity> model;
    try {
        model = MeshLoader::load(std::move(path), m_layerManager, &m_evGain, &m_contrast, m_vertexCount);
    } catch (...) {
        // Sent before rethrowing, so listeners are not left in the loading state; the caller still
        // gets the exception.
        m_notify("is_loading", false);
        throw;
    }
    m_notify("is_loading", false);
    // With a null result the scene stays without a model and "scene_loaded" is not sent.
    if (model) {
        m_modelEntity = m_rootEntity->addChild(std::move(model));
        viewAll();
    }
}

void LumoraRenderer::loadStereoImage(std::filesystem::path path)
{
    setSceneMode(SceneMode::StereoImage);
    if (!m_rootEntity)
        return;
    m_stereoImage->path = std::move(path);
    m_vertexCount = 6;
    // Read after the path is assigned and sent at each load, even if the aspect ratio equals that
    // of the last picture.
    notifyStereoModeFromAspect(m_stereoImage->aspectRatio.get());
}

void LumoraRenderer::loadVideo(std::filesystem::path path)
{
    setSceneMode(SceneMode::StereoVideo);
    if (!m_rootEntity)
        return;
    if (auto* a = algorithm()) {
        // The renderer of the previous video is released before the new path is set. The aspect
        // ratio is not sent from here, unlike for pictures: it arrives through the algorithm's
        // `videoAspectRatio` signal.
        a->releaseVideoRenderer();
        a->videoPath = std::move(path);
    }
    m_vertexCount = 6;
}

void LumoraRenderer::viewAll()
{
    if (!m_modelEntity)
        return;
    const auto box = modelBounds(*m_modelEntity);
    if (!box)
        return;
    // The navigation parameters get the corners, and the centre and extent are derived from them:
    // (-1, 0, -2) to (3, 2, 2) gives centre (1, 1, 0) and extent (4, 2, 4). The notification goes
    // out last, when these are up to date, and carries no value.
    m_navParameters->min = box->min;
    m_navParameters->max = box->max;
    m_sceneCenter = (box->min + box->max) * 0.5f;
    m_sceneExtent = box->max - box->min;
    m_notify("scene_loaded", std::any());
}

void LumoraRenderer::processInputEvent(OxFoundation::Event* event)
{
    auto* a = algorithm();
    // The event type decides which class the pointer is cast to, so type and class must agree.
    // Other types skip the focus area.
    switch (event->type) {
    case OxFoundation::Event::MousePress:
        m_focusArea->handleMousePress(*static_cast<OxGui::MousePressEvent*>(event));
        break;
    case OxFoundation::Event::MouseRelease:
        m_focusArea->handleMouseRelease(*static_cast<OxGui::MouseReleaseEvent*>(event));
        break;
    case OxFoundation::Event::MouseMove:
        m_focusArea->handleMouseMove(*static_cast<OxGui::MouseMoveEvent*>(event));
        break;
    default:
        break;
    }
    if (!a)
        return;
    // Overlays get the event as well, whatever its type and whether or not the focus area handled
    // it.
    for (auto* overlay : a->overlays.get())
        overlay->event(overlay, event);
}

void LumoraRenderer::updateCameraView()
{
    const float interocular = m_appCamera->interocularDistance.get();
    // A negative eye distance swaps the left and right eye: 0.06 becomes -0.06 when flipped. The
    // top-view source camera is bound to this value, so its frustums swap too.
    m_camera->interocularDistance = m_appCamera->flipped.get() ? -interocular : interocular;
    m_camera->convergenceDistance = m_appCamera->convergenceDistance.get();
    m_camera->toeIn = m_appCamera->mode.get() == tvk::StereoCamera::Mode::ToeIn;
    const glm::vec3 position = m_appCamera->position.get();
    // The look-at call wants a point, so the direction is added to the position; only where that
    // point lies matters, not its distance.
    Lumora::setTransformLookAt(m_camera, position, position + m_appCamera->viewDirection.get(),
                               m_appCamera->upVector.get(), false);
}

void LumoraRenderer::updateCameraProjection()
{
    // Near, far, field of view and aspect ratio also reach the top-view source camera, which is
    // bound to this lens.
    m_camera->lens()->setPerspectiveProjection(m_appCamera->verticalFieldOfView.get(),
                                               m_appCamera->aspectRatio.get(), m_appCamera->nearPlane.get(),
                                               m_appCamera->farPlane.get());
}

void LumoraRenderer::screenshot(std::function<void(const unsigned char*, unsigned, unsigned)> callback)
{
    // Without an algorithm the request is dropped and the callback is not called.
    if (auto* a = algorithm())
        a->Screenshot(callback);
}

void LumoraRenderer::seekForward(double seconds)
{
    if (auto* a = algorithm())
        a->seekForward(seconds);
}

void LumoraRenderer::seekBackward(double seconds)
{
    if (auto* a = algorithm())
        a->seekBackward(seconds);
}

glm::vec3 LumoraRenderer::cursorPosition() const
{
    return m_cursor->position();
}

bool LumoraRenderer::isFocusAreaHovered() const
{
    return m_focusArea->hoveredZone() != FocusArea::Zone::None;
}

float LumoraRenderer::cameraAspectRatio() const
{
    // The value the engine's camera holds, which follows the application camera only when
    // `updateCameraProjection` is called.
    return m_camera->lens()->aspectRatio.get();
}

float LumoraRenderer::cameraFieldOfView() const
{
    return m_camera->lens()->verticalFieldOfView.get();
}

// Hides the cursor by scaling it to zero and keeps the former scale for showing it again.
void LumoraRenderer::setCursorVisible(bool visible)
{
    if (visible) {
        m_cursor->scaleFactor = m_savedCursorScale;
        return;
    }
    const float current = m_cursor->scaleFactor.get();
    // A second hide finds 0 and must not store it: from 1.5, hiding twice still leaves 1.5 saved,
    // and showing brings that back.
    if (current != 0.0f)
        m_savedCursorScale = current;
    m_cursor->scaleFactor = 0.0f;
}

void LumoraRenderer::notifyStereoModeFromAspect(float aspect)
{
    // Only the ratio is sent, as a `float`; choosing a stereo layout from it is left to the
    // receiver.
    m_notify("update_stereo_mode_based_on_aspect_ratio", aspect);
}

} // namespace tvk::lumora
