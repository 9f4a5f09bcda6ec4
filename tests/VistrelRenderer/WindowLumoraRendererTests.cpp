/*
 * Runs the application's renderer on a real X window and checks it from outside: through the state
 * of its render algorithm, the notifications it sends and the pixels of its screenshots. The
 * fixture builds surface, window and renderer in that order, then has the scene created, and takes
 * them down in reverse. Frames run only when a test asks for them, so a test sets options or loads
 * a medium, runs frames and then looks. Picture tests compare the eyes with a colour computed on
 * the CPU from the same lighting formula, or with the known colours of the test media.
 */
#include "LumoraRendererTestSupport.h"
#include "MarkerTestSupport.h"
#include "ModelFiles.h"
#include "Screenshot.h"
#include "SurfaceWindow.h"

#include <renderer/lumora/Cursor.h>
#include <renderer/lumora/CursorType.h>
#include <renderer/lumora/FocusArea.h>
#include <renderer/lumora/FocusPlanePreview.h>
#include <renderer/lumora/Frustum.h>
#include <renderer/lumora/FrustumRect.h>
#include <renderer/lumora/LumoraRenderer.h>
#include <renderer/lumora/PhongMaterial.h>
#include <renderer/lumora/PickingApplicationLayer.h>
#include <renderer/lumora/StereoImage.h>
#include <renderer/lumora/StereoRenderAlgorithm.h>
#include <renderer/lumora/VideoRenderer.h>

#include <app/ModelNavParameters.h>
#include <app/NavigationMath.h>
#include <app/StereoCamera.h>
#include <tests/Lumora/support/StereoScene.h>
#include <tests/OxGpu/support/GpuTest.h>
#include <tests/OxGpu/support/XcbTestWindow.h>
#include <tests/media/TestMedia.h>

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/overlays/imgui/Overlay.h>
#include <Lumora/gui/render/RenderTarget.h>
#include <Lumora/gui/render/Renderer.h>
#include <OxFoundation/CoreApplication.h>
#include <OxGpu/Adapter.h>
#include <OxGpu/Device.h>
#include <OxGui/KeyPressEvent.h>
#include <OxGui/MouseMoveEvent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

using tvk::lumora::LumoraRenderer;
using tvk::lumora::SceneMode;
using Compositing = LumoraRenderer::CompositingMode;

namespace {

// Small, so that whole pictures can be checked pixel by pixel, and even, so that half a window is
// still whole pixels: 32x24.
constexpr uint32_t windowWidth = 64;
constexpr uint32_t windowHeight = 48;

// One call of the renderer's callback. The value can be empty, as it is for scene_loaded, so a
// test must know the type before it casts.
struct Notification
{
    std::string name;
    std::any value;
};

// The application renderer set up on a real window, its frames run by the foundation's loop.
class WindowLumoraRenderer : public OxGpuTest::GpuTest
{
protected:
    // Presenting needs the general surface extension and the one for X windows, so both are asked
    // for before the instance exists.
    WindowLumoraRenderer()
        : GpuTest({VK_KHR_SURFACE_EXTENSION_NAME, OxGpuTest::XcbTestWindow::surfaceExtension()}, false)
    {
    }

    void SetUp() override
    {
        // Asked before the base class sets up, so a machine without a display skips without
        // creating anything on the GPU.
        if (!xWindow.available())
            GTEST_SKIP() << "no X display to open a window on";
        GpuTest::SetUp();
        // A skip or fatal failure in the base class only returns from the base's own function.
        // Without this check the lines below would go on without a usable instance.
        if (IsSkipped() || HasFatalFailure())
            return;
        surface = std::make_unique<TestWindowSurface>(xWindow, vkInstance(), manager(), instance());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // renderer without checking it.
        ASSERT_TRUE(surface->isValid());
        window = std::make_unique<SurfaceWindow>(windowWidth, windowHeight, instance(), *surface);
        // The renderer keeps the address of the fixture's camera; tests change that camera and
        // then tell the renderer to take the change over.
        renderer = std::make_unique<LumoraRenderer>(
            window.get(), &appCamera, [this](std::string_view name, std::any value) {
                // The name is copied into a string, because the view is only sure to be valid
                // during the call.
                notifications.push_back({std::string(name), std::move(value)});
            });
        // Builds the scene and the render algorithm. Helpers such as algorithm() dereference what
        // this call installs.
        renderer->createAspects(navParameters, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    }

    void TearDown() override
    {
        // The renderer goes first, since it points to the window, and the window before the
        // surface it refers to. After a skip the pointers are still null and these calls do
        // nothing.
        renderer.reset();
        window.reset();
        surface.reset();
    }

    // Each round lets the loop handle what is pending. Nothing is drawn behind a test's back,
    // which makes the state between two calls stable.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            app.processEvents(0);
    }

    // The names in order of arrival, repeats included, so a test can compare a whole sequence at
    // once.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& n : notifications)
            result.push_back(n.name);
        return result;
    }

    tvk::lumora::StereoRenderAlgorithm& algorithm() const { return *renderer->algorithm(); }

    // The layer masks in drawing order, which is enough to tell the phases apart.
    std::vector<uint32_t> phaseLayers() const
    {
        std::vector<uint32_t> result;
        for (const auto& phase : algorithm().renderPhases.get())
            result.push_back(phase.layers);
        return result;
    }

    // The Phong block of the loaded model's first material.
    tvk::lumora::PhongData modelPhongBlock() const
    {
        // Searches the entities below the model depth first with a stack of its own, taking the
        // last child first, and stops at the first Phong material. A model must be loaded, as the
        // root is used without a null check.
        tvk::lumora::PhongData block;
        std::vector<const Lumora::Entity*> pending{renderer->modelEntity()};
        while (!pending.empty()) {
            const Lumora::Entity* entity = pending.back();
            pending.pop_back();
            if (const auto* meshRenderer = entity->component<Lumora::MeshRenderer>())
                if (const auto* phong =
                        dynamic_cast<const tvk::lumora::PhongMaterial*>(meshRenderer->material.get())) {
                    const auto& bytes = phong->uniformBuffer()->data.get();
                    // Copies no more than either side holds; fields beyond a shorter buffer keep
                    // their default values.
                    std::memcpy(&block, bytes.data(), std::min(bytes.size(), sizeof(block)));
                    return block;
                }
            for (const auto& child : entity->childEntities())
                pending.push_back(child.get());
        }
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and a default block returned.
        ADD_FAILURE() << "the model has no Phong material";
        return block;
    }

    // The eyes at `position` looking along `direction`, `eyeDistance` apart and converging at
    // `convergence`, with the window's aspect.
    void lookFrom(const glm::vec3& position, const glm::vec3& direction, float eyeDistance, float convergence)
    {
        appCamera.position = position;
        appCamera.setViewDirection(direction);
        appCamera.interocularDistance = eyeDistance;
        appCamera.convergenceDistance = convergence;
        // The cast comes before the division: 64 / 48 in whole numbers would be 1, not 1.333.
        appCamera.aspectRatio = float(windowWidth) / windowHeight;
        // The values above touch both view and projection, so both are passed on; setting the
        // camera's fields alone is not enough.
        renderer->updateCameraView();
        renderer->updateCameraProjection();
    }

    // Only the model in the eyes: no frustum view, focus area, focus plane or cursor.
    void showTheModelAlone()
    {
        // Each of these would put pixels of its own into the eyes, and the picture tests read any
        // pixel that is not background as the model.
        renderer->setOption("frustum_view_enabled", false);
        renderer->setOption("show_focus_area", false);
        renderer->setOption("show_focus_plane", false);
        renderer->setCursorVisible(false);
    }

    // Frames run until the eyes arrive; a failure when they never do.
    Screenshot screenshot()
    {
        // The request only registers a callback; the picture comes with a later frame, so frames
        // are run in between. Callers check that the pixels are not empty before they index them.
        return takeScreenshot([&](ScreenshotDelivery callback) { renderer->screenshot(std::move(callback)); },
                              [&] { frames(1); }, 20);
    }

    // The red-blue media: the middle of the left eye red, of the right eye blue.
    static void expectRedLeftBlueRight(const Screenshot& shot)
    {
        // Both eyes lie side by side in one image of four bytes per pixel, rows without padding.
        // The row is widened to size_t before it is multiplied.
        const auto pixel = [&](unsigned x, unsigned y) {
            const unsigned char* p = &shot.rgba[(size_t(y) * shot.width + x) * 4];
            return glm::ivec3(p[0], p[1], p[2]);
        };
        // Ten steps per channel are allowed, because video compression does not bring back pure
        // red and blue exactly.
        const auto near = [](glm::ivec3 actual, glm::ivec3 expected) {
            const glm::ivec3 d = glm::abs(actual - expected);
            return d.x <= 10 && d.y <= 10 && d.z <= 10;
        };
        // A quarter and three quarters of the width are the middles of the left and right halves.
        const glm::ivec3 left = pixel(shot.width / 4, shot.height / 2);
        const glm::ivec3 right = pixel(shot.width * 3 / 4, shot.height / 2);
        EXPECT_TRUE(near(left, {255, 0, 0})) << "left eye " << left.x << "," << left.y << "," << left.z;
        EXPECT_TRUE(near(right, {0, 0, 255})) << "right eye " << right.x << "," << right.y << "," << right.z;
    }

    // Declared first, so the application object exists before the window and renderer and outlives
    // them.
    OxFoundation::CoreApplication app;
    RuntimeFolder runtime;
    OxGpuTest::XcbTestWindow xWindow{windowWidth, windowHeight};
    std::unique_ptr<TestWindowSurface> surface;
    std::unique_ptr<SurfaceWindow> window;
    tvk::StereoCamera appCamera;
    // Shared with the renderer, which writes the box of a loaded model into it; the tests read the
    // framing from here.
    std::shared_ptr<tvk::ModelNavParameters> navParameters = std::make_shared<tvk::ModelNavParameters>();
    // Declared before the renderer, so the list still exists if a notification arrives while the
    // renderer is being destroyed.
    std::vector<Notification> notifications;
    std::unique_ptr<LumoraRenderer> renderer;
};

TEST_F(WindowLumoraRenderer, CreateAspectsBuildsTheSceneAndInstallsTheAlgorithmForThisSurface)
{
    ASSERT_NE(renderer->algorithm(), nullptr);
    EXPECT_EQ(renderer->sceneMode(), SceneMode::None);
    EXPECT_EQ(algorithm().sceneMode.get(), SceneMode::None);
    // A separate manager given the same layers by the same function, so expected masks can be
    // written by name instead of as numbers.
    Lumora::LayerManager layers;
    LumoraRenderer::addLayers(layers);
    // Without a medium only the four helper phases exist. Loading a model raises the number to
    // seven, as the model test checks.
    EXPECT_EQ(phaseLayers(),
              (std::vector<uint32_t>{layers.layerMask({"CursorBillboard"}),
                                     layers.layerMask({"FocusPlaneAndCursor"}),
                                     layers.layerMask({"FocusArea"}), layers.layerMask({"Frustums"})}));

    // The targets are the ones this surface's layer count calls for.
    const auto& targets = algorithm().renderTargets.get();
    // With a stereo swapchain the eyes are drawn straight into its layers, so one target is enough
    // and nothing is composed. Otherwise the eyes go to an offscreen target first and are then put
    // side by side on the window's surface, which is the second target.
    if (renderer->stereoSwapchain()) {
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(algorithm().compositingMode.get(), Compositing::None);
    } else {
        ASSERT_EQ(targets.size(), 2u);
        EXPECT_EQ(targets[0].type, Lumora::RenderTarget::Type::Offscreen);
        EXPECT_EQ(targets[1].surface, surface->surface.handle());
        EXPECT_EQ(algorithm().compositingMode.get(), Compositing::SideBySide);
    }
    EXPECT_EQ(algorithm().camera.get(), renderer->camera());
    EXPECT_EQ(algorithm().overlays.get().size(), 1u);

    // The scene hangs under the engine's root; the picking layer follows the cursor and camera.
    auto* root = renderer->engine().rootEntity();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->objectName, "Root Entity");
    EXPECT_EQ(renderer->cursor()->parentEntity(), root);
    EXPECT_EQ(renderer->stereoImage()->parentEntity(), root);
    EXPECT_EQ(renderer->pickingLayer()->cursor.get(), renderer->cursor());
    EXPECT_EQ(renderer->pickingLayer()->camera.get(), renderer->camera());
    EXPECT_EQ(renderer->leftFrustum()->layerMask.get(), layers.layerMask({"Frustums"}));
    EXPECT_EQ(renderer->focusArea()->layerMask.get(), layers.layerMask({"FocusArea"}));
    EXPECT_EQ(renderer->focusPlanePreview()->layerMask.get(), layers.layerMask({"FocusPlaneAndCursor"}));

    // An empty scene must also draw, and drawing it sends nothing.
    frames(3);
    EXPECT_TRUE(notifications.empty());
}

TEST_F(WindowLumoraRenderer, AModelIsBracketedByLoadingAndFramedByItsBox)
{
    const auto cube = writeObjCube("renderer-window");
    renderer->loadModel(cube);
    // No frame runs between the load and this check, so all three notifications are sent within
    // the call: loading on, loading off, then the scene with no value attached.
    EXPECT_EQ(names(), (std::vector<std::string>{"is_loading", "is_loading", "scene_loaded"}));
    EXPECT_TRUE(std::any_cast<bool>(notifications[0].value));
    EXPECT_FALSE(std::any_cast<bool>(notifications[1].value));
    EXPECT_FALSE(notifications[2].value.has_value());

    EXPECT_EQ(renderer->sceneMode(), SceneMode::Model);
    EXPECT_EQ(algorithm().sceneMode.get(), SceneMode::Model);
    EXPECT_EQ(algorithm().renderPhases.get().size(), 7u);
    ASSERT_NE(renderer->modelEntity(), nullptr);
    EXPECT_EQ(renderer->modelEntity()->parentEntity(), renderer->engine().rootEntity());
    // The cube reaches from -1 to 1 on each axis, so its centre and pivot are the origin and its
    // extent is 2.
    EXPECT_EQ(navParameters->min, glm::vec3(-1.0f));
    EXPECT_EQ(navParameters->max, glm::vec3(1.0f));
    EXPECT_EQ(navParameters->pivot, glm::vec3(0.0f));
    EXPECT_EQ(renderer->sceneCenter(), glm::vec3(0.0f));
    EXPECT_EQ(renderer->sceneExtent(), glm::vec3(2.0f));
    EXPECT_GT(renderer->vertexCount(), 0u);
    frames(3);

    // A second model replaces the first without rebuilding the phases.
    int phaseChanges = 0;
    // Connected after the first load, so only changes caused by the second one are counted.
    algorithm().renderPhases.valueChanged().connect([&](const auto&) { ++phaseChanges; });
    const uint64_t firstCount = renderer->vertexCount();
    renderer->loadModel(cube);
    EXPECT_EQ(phaseChanges, 0);
    EXPECT_EQ(renderer->vertexCount(), firstCount) << "counted afresh, not added to the first model's";
    // The new model is the last child of the root, and it is the one the renderer now reports.
    EXPECT_EQ(renderer->engine().rootEntity()->childEntities().back().get(), renderer->modelEntity());
    frames(2);
}

TEST_F(WindowLumoraRenderer, AFailedLoadLeavesNoModelEndsLoadingAndReachesTheCaller)
{
    // A model is loaded first so that the failure has something to remove; its own notifications
    // are then dropped.
    renderer->loadModel(writeObjCube("renderer-failed"));
    notifications.clear();

    EXPECT_THROW(renderer->loadModel("/nonexistent/model.obj"), std::runtime_error);
    // Loading is switched off again although the call throws, and no scene_loaded follows. A user
    // interface that shows progress would otherwise wait forever.
    ASSERT_EQ(names(), (std::vector<std::string>{"is_loading", "is_loading"}));
    EXPECT_TRUE(std::any_cast<bool>(notifications[0].value));
    EXPECT_FALSE(std::any_cast<bool>(notifications[1].value));
    EXPECT_EQ(renderer->modelEntity(), nullptr) << "the removed model must not be kept";
    EXPECT_EQ(renderer->vertexCount(), 0u);

    // What comes after a failure stays safe and quiet.
    notifications.clear();
    // Framing must cope with the missing model rather than use the one that was removed.
    renderer->viewAll();
    EXPECT_TRUE(notifications.empty());
    frames(2);
}

TEST_F(WindowLumoraRenderer, AModelWithoutOneFiniteVertexIsNotFramed)
{
    const float nan = std::nanf("");
    ModelFiles::SceneShape scene;
    scene.materials = {{"m", {}}};
    scene.meshes = {ModelFiles::triangle()};
    // Each vertex has one coordinate that is NaN or infinite, so none can contribute to a box.
    scene.meshes[0].positions = {{nan, 0, 0}, {0, nan, 0}, {0, 0, std::numeric_limits<float>::infinity()}};
    scene.root.meshes = {0};
    const auto file = std::filesystem::temp_directory_path() / "vistrel-renderer-not-finite.assbin";
    ModelFiles::exportScene(scene, file, "assbin");

    renderer->loadModel(file);
    // The file can go as soon as the load returns; the frames below do not need it.
    std::filesystem::remove(file);
    // Such a model is no error: nothing is thrown and loading ends as usual. Only scene_loaded is
    // left out, and the navigation box keeps its zeros instead of taking on NaN.
    EXPECT_EQ(names(), (std::vector<std::string>{"is_loading", "is_loading"}));
    EXPECT_EQ(navParameters->min, glm::vec3(0.0f));
    EXPECT_EQ(navParameters->max, glm::vec3(0.0f));
    frames(2);
}

TEST_F(WindowLumoraRenderer, ViewAllWithoutAModelSendsNothing)
{
    renderer->viewAll();
    EXPECT_TRUE(notifications.empty());
    // The navigation box also stays at its zero default, so nothing was framed silently.
    EXPECT_EQ(navParameters->max, glm::vec3(0.0f));
}

TEST_F(WindowLumoraRenderer, HidingTheCursorTwiceStillRestoresItsScale)
{
    renderer->setCursorVisible(true);
    EXPECT_EQ(renderer->cursor()->scaleFactor.get(), 1.0f) << "never hidden: shown at 1";

    // The scale is set while the cursor is shown, so 0.7 is the value hiding has to remember.
    renderer->setOption("cursor_scale_factor", 0.7f);
    renderer->setCursorVisible(false);
    // The second call finds a scale of 0 already. If it saved that as the value to restore, the
    // cursor would stay invisible after being shown again.
    renderer->setCursorVisible(false);
    EXPECT_EQ(renderer->cursor()->scaleFactor.get(), 0.0f);
    renderer->setCursorVisible(true);
    EXPECT_EQ(renderer->cursor()->scaleFactor.get(), 0.7f);
}

// One option with a value of its own type, a value of a wrong type, and where it lands.
struct OptionCase
{
    std::string name;
    std::any value;
    std::any wrong;
    // Reads the target back. It is expected to be false before the value is set and true after, so
    // a row's value must differ from the state the renderer starts in.
    std::function<bool(const LumoraRenderer&)> applied;
};

TEST_F(WindowLumoraRenderer, OptionsTakeExactlyTheirTypeAndReachTheirTargets)
{
    using tvk::CursorType;
    using tvk::DisplayMode;
    // The wrong values are near ones on purpose. A std::any gives its content back only as the
    // exact type, so the double 0.25 is refused for a float, the int 1 for a bool and a glm::vec4
    // for an array of four floats, though each would convert in plain code.
    const std::vector<OptionCase> cases = {
        {"cursor_scale_factor", 0.25f, 0.25,
         [](const auto& r) { return r.cursor()->scaleFactor.get() == 0.25f; }},
        {"cursor_type", CursorType::Cross, 1,
         [](const auto& r) { return r.cursor()->type.get() == CursorType::Cross; }},
        {"cursor_locked", true, 1, [](const auto& r) { return r.cursor()->locked.get(); }},
        {"cursor_color", std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f),
         [](const auto& r) {
             return r.cursor()->color.get() == tvk::lumora::ColorData{0.1f, 0.2f, 0.3f, 0.4f};
         }},
        {"display_mode", DisplayMode::Mono, 1,
         [](const auto& r) { return r.algorithm()->compositingMode.get() == Compositing::Mono; }},
        {"frustum_view_enabled", false, 0,
         [](const auto& r) {
             // One option governs three entities; the row holds only when all of them are hidden.
             return !r.frustumRect()->visible.get() && !r.leftFrustum()->visible.get() &&
                    !r.rightFrustum()->visible.get();
         }},
        {"show_focus_area", false, 0, [](const auto& r) { return !r.focusArea()->visible.get(); }},
        {"auto_focus", true, 1, [](const auto& r) { return r.pickingLayer()->autoFocus.get(); }},
        {"show_focus_plane", false, 0, [](const auto& r) { return !r.focusPlanePreview()->visible.get(); }},
        {"show_render_stats", true, 1, [](const auto& r) { return r.algorithm()->showRenderStats.get(); }},
        {"side_by_side", true, 1,
         [](const auto& r) { return r.stereoImage()->sideBySide.get() && r.algorithm()->sideBySide.get(); }},
        {"top_bottom", true, 1,
         [](const auto& r) { return r.stereoImage()->topBottom.get() && r.algorithm()->topBottom.get(); }},
        {"stretch", true, 1,
         [](const auto& r) { return r.stereoImage()->stretch.get() && r.algorithm()->stretch.get(); }},
        {"ev_gain", 1.5f, 1.5, [](const auto& r) { return r.evGain().get() == 1.5f; }},
        {"light_intensity", 0.9f, 0.9, [](const auto& r) { return r.lightIntensity().get() == 0.9f; }},
        {"contrast", 0.8f, 0.8, [](const auto& r) { return r.contrast().get() == 0.8f; }},
        {"image_zoom", 2.0f, 2.0,
         [](const auto& r) {
             // The zoom is kept in two places, the image entity and the algorithm, and both must
             // follow. The stretch, layout and translation rows check the same pair.
             return r.stereoImage()->zoom.get() == 2.0f && r.algorithm()->imageZoom.get() == 2.0f;
         }},
        {"image_translation", std::array<float, 2>{0.5f, -0.25f}, glm::vec2(0.5f, -0.25f),
         [](const auto& r) {
             return r.stereoImage()->translation.get() == glm::vec2(0.5f, -0.25f) &&
                    r.algorithm()->imageTranslation.get() == glm::vec2(0.5f, -0.25f);
         }},
        {"pause_video", true, 1, [](const auto& r) { return r.algorithm()->pauseVideo.get(); }},
    };
    // The order matters: refusals and near misses come first, while the target still has its old
    // value, and the right call comes last. All options stay set for the frames at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(renderer->setOption(c.name, c.wrong), std::bad_any_cast);
        // An empty value is refused like a wrong type and does not count as a reset.
        EXPECT_THROW(renderer->setOption(c.name, std::any()), std::bad_any_cast);
        EXPECT_FALSE(c.applied(*renderer)) << "a refused value changes nothing";
        // Names are whole and case-sensitive: near misses are ignored without error.
        for (const std::string& nearMiss :
             {c.name + " ", c.name.substr(0, c.name.size() - 1),
              std::string(1, char(std::toupper(c.name[0]))) + c.name.substr(1)}) {
            // For stretch the three names are "stretch " with a space, "stretc" and "Stretch".
            EXPECT_NO_THROW(renderer->setOption(nearMiss, c.value)) << nearMiss;
            EXPECT_FALSE(c.applied(*renderer)) << nearMiss;
        }
        renderer->setOption(c.name, c.value);
        EXPECT_TRUE(c.applied(*renderer));
    }
    // Seeks take a double, so a float is refused even with no video loaded.
    for (const char* seek : {"seek_forward", "seek_backward", "seek_at"})
        EXPECT_THROW(renderer->setOption(seek, 1.0f), std::bad_any_cast) << seek;
    EXPECT_TRUE(notifications.empty()) << "options send nothing";
    frames(3);
}

TEST_F(WindowLumoraRenderer, DisplayModesIgnoreUnknownValuesAndWrongCase)
{
    // A mode other than the initial one is set first, so that an ignored call can be told from one
    // that falls back to the start.
    renderer->setOption("display_mode", tvk::DisplayMode::Right);
    ASSERT_EQ(algorithm().compositingMode.get(), Compositing::RightEye);
    // The cast makes a value for which the renderer has no mode; it must keep the last valid one.
    renderer->setOption("display_mode", static_cast<tvk::DisplayMode>(7));
    EXPECT_EQ(algorithm().compositingMode.get(), Compositing::RightEye);
    renderer->setOption("Display_Mode", tvk::DisplayMode::Left);
    EXPECT_EQ(algorithm().compositingMode.get(), Compositing::RightEye);
    // Stereo has no fixed counterpart: the result depends on whether the swapchain holds the eyes
    // itself.
    renderer->setOption("display_mode", tvk::DisplayMode::Stereo);
    EXPECT_EQ(algorithm().compositingMode.get(),
              renderer->stereoSwapchain() ? Compositing::None : Compositing::SideBySide);
}

TEST_F(WindowLumoraRenderer, WireframeRebuildsTheModelPhasesWithLines)
{
    // The phases that turn to lines are the model's, so one has to be loaded first.
    renderer->loadModel(writeObjCube("renderer-wireframe"));
    const auto polygonModes = [&] {
        std::vector<OxGpu::PolygonMode> modes;
        for (const auto& phase : algorithm().renderPhases.get())
            modes.push_back(phase.renderStates.primitiveRasterizerState().polygonMode.get());
        return modes;
    };
    using OxGpu::PolygonMode;
    renderer->setOption("wireframe_enabled", true);
    // Only the first three phases, those added for the model, are drawn as lines. The four helper
    // phases stay filled, or cursor and focus area would turn to wireframe too.
    EXPECT_EQ(polygonModes(), (std::vector<PolygonMode>{
                                  PolygonMode::Line, PolygonMode::Line, PolygonMode::Line, PolygonMode::Fill,
                                  PolygonMode::Fill, PolygonMode::Fill, PolygonMode::Fill}));
    frames(2);
    renderer->setOption("wireframe_enabled", false);
    EXPECT_EQ(polygonModes(), std::vector<PolygonMode>(7, PolygonMode::Fill));
    frames(2);
}

TEST_F(WindowLumoraRenderer, SeeksWithoutAVideoChangeNothing)
{
    // Two ways in are tried, by option and by direct call. Neither may create a video renderer as
    // a side effect.
    renderer->setOption("seek_at", 3.0);
    renderer->setOption("seek_forward", 1.0);
    renderer->seekBackward(1.0);
    frames(2);
    EXPECT_EQ(algorithm().videoRenderer, nullptr);
    EXPECT_TRUE(notifications.empty());
}

// On a CPU device the side-by-side eyes are drawn at the size the composition shows them, half the
// window each way, with one sample; a composition that shows one eye over the whole window draws
// it at the window's size.
TEST_F(WindowLumoraRenderer, OnACpuDeviceTheEyesAreDrawnAtTheSizeTheyAreShown)
{
    // Fewer than two targets means no offscreen target for the eyes, so there is no size to
    // choose.
    if (algorithm().renderTargets.get().size() < 2)
        GTEST_SKIP() << "the swapchain holds the eyes";
    const bool cpu =
        algorithm().renderer()->device()->adapter()->properties().deviceType == OxGpu::AdapterDeviceType::Cpu;
    // The size is read after frames have run, so that the mode in force has had the chance to
    // reach the target.
    frames(2);
    const Lumora::RenderTarget* eyes =
        algorithm().renderTarget(uint32_t(algorithm().stereoRenderTargetIndex.get()));
    // Halving both sides turns 64x48 into 32x24, which keeps the 4:3 shape; halving only the width
    // would squeeze each eye.
    EXPECT_EQ(eyes->width(), cpu ? windowWidth / 2 : windowWidth);
    EXPECT_EQ(eyes->height(), cpu ? windowHeight / 2 : windowHeight);
    EXPECT_EQ(uint32_t(algorithm().samples.get()), cpu ? 1u : 4u);

    renderer->setOption("display_mode", tvk::DisplayMode::Mono);
    frames(2);
    // Looked up again after each change of mode, since a pointer taken earlier may no longer be
    // the target in use.
    eyes = algorithm().renderTarget(uint32_t(algorithm().stereoRenderTargetIndex.get()));
    EXPECT_EQ(eyes->width(), windowWidth);
    EXPECT_EQ(eyes->height(), windowHeight);

    renderer->setOption("display_mode", tvk::DisplayMode::Stereo);
    frames(2);
    eyes = algorithm().renderTarget(uint32_t(algorithm().stereoRenderTargetIndex.get()));
    EXPECT_EQ(eyes->width(), cpu ? windowWidth / 2 : windowWidth);
}

// The colour the Phong pairs give a face of unit normal `normal` at `surface` seen from `eye`,
// under the presenter's four direction-only lights at `lightIntensity`, as the material's block
// says: ambient, then diffuse and specular per light, exposed by ev_gain stops and spread by
// contrast around mid grey.
glm::vec3 litColor(const tvk::lumora::PhongData& block, const glm::vec3& normal, const glm::vec3& surface,
                   const glm::vec3& eye, float lightIntensity)
{
    const glm::vec3 towardsEye = glm::normalize(eye - surface);
    // Keeps the exponent at 1 or more; an exponent of 0 would make the highlight full strength
    // from wherever the eye looks.
    const float shininess = std::clamp(block.shininess, 1.0f, 4096.0f);
    glm::vec3 color = glm::vec3(block.ambient);
    // The vectors say where the light travels, so each is negated to point towards its light. For
    // a face towards +Z only the two with a negative z count, each with a cosine of 1 / sqrt(3),
    // about 0.577.
    for (const glm::vec3 direction :
         {glm::vec3(1, -1, 1), glm::vec3(-1, -1, -1), glm::vec3(1, 1, -1), glm::vec3(-1, 1, 1)}) {
        const glm::vec3 l = -glm::normalize(direction);
        const float lambert = std::max(glm::dot(normal, l), 0.0f);
        // A light behind the face gives no highlight either, even where the mirrored ray would
        // happen to point at the eye.
        const float highlight =
            lambert > 0 ? std::pow(std::max(glm::dot(glm::reflect(-l, normal), towardsEye), 0.0f), shininess)
                        : 0.0f;
        color +=
            lightIntensity * (glm::vec3(block.diffuse) * lambert + glm::vec3(block.specular) * highlight);
    }
    // One stop doubles the colour, and this happens before contrast, so the clamp sees the exposed
    // value.
    color *= std::exp2(block.evGain);
    // A contrast of 0.5 gives a factor of 1 and changes nothing. At 0.75 the factor is 1.5, so 0.7
    // moves to 0.2 * 1.5 + 0.5 = 0.8 while mid grey stays put.
    return glm::clamp((color - 0.5f) * (2.0f * block.contrast) + 0.5f, 0.0f, 1.0f);
}

// The front face of a unit cube at the origin, seen head-on from +Z: lit by the two of the
// presenter's four direction-only lights that face it, each at cos = 1/sqrt(3), as the Phong block
// of its material says, then exposed by ev_gain stops and spread by contrast around mid grey.
struct LitFaceCase
{
    const char* name;
    float evGain;
    float contrast;
    float lightIntensity;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the bytes
// of the struct.
void PrintTo(const LitFaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowLitModel : public WindowLumoraRenderer, public ::testing::WithParamInterface<LitFaceCase>
{
protected:
    // An OBJ cube of half size 0.5 whose one material has these Phong colours.
    static std::filesystem::path writeLitCube()
    {
        const auto folder = std::filesystem::temp_directory_path() / "vistrel-lit-cube";
        std::filesystem::create_directories(folder);
        // The temporary stream closes at the end of the statement, so the material is on disk
        // before any loader looks for it.
        std::ofstream(folder / "lit.mtl", std::ios::trunc)
            << "newmtl lit\nKa 0.05 0.05 0.05\nKd 0.6 0.4 0.2\nKs 0.5 0.5 0.5\nNs 2\n";
        const auto cube = writeObjCube("lit", 0.5f);
        std::ifstream in(cube);
        std::ofstream out(folder / "lit.obj", std::ios::trunc);
        // The material lines go before the cube's own text, because usemtl applies to the faces
        // that follow it.
        out << "mtllib lit.mtl\nusemtl lit\n" << in.rdbuf();
        return folder / "lit.obj";
    }

    static glm::vec3 expectedColor(const LitFaceCase& c, const glm::vec3& eye)
    {
        tvk::lumora::PhongData block;
        // The loader keeps ambient light faint: Ka times 0.05.
        block.ambient = glm::vec4(0.05f * 0.05f);
        // With the default controls the red channel works out as 0.0025 ambient plus, for each of
        // two lights, 0.5 * (0.6 * 0.577 + 0.5 * 0.333). That is about 0.516, or 131 of 255. The
        // 0.333 is the highlight, 0.577 raised to the shininess of 2.
        block.diffuse = {0.6f, 0.4f, 0.2f, 1.0f};
        block.specular = glm::vec4(0.5f);
        block.shininess = 2.0f;
        block.evGain = c.evGain;
        block.contrast = c.contrast;
        // The middle of the front face, half a unit in front of the origin.
        return litColor(block, {0, 0, 1}, {0, 0, 0.5f}, eye, c.lightIntensity);
    }
};

TEST_P(WindowLitModel, TheFrontFaceHasTheColourOfTheLightsThatFaceIt)
{
    const LitFaceCase& c = GetParam();
    renderer->loadModel(writeLitCube());
    showTheModelAlone();
    renderer->setOption("ev_gain", c.evGain);
    renderer->setOption("contrast", c.contrast);
    renderer->setOption("light_intensity", c.lightIntensity);
    const glm::vec3 eye(0.0f, 0.0f, 3.0f);
    // The eyes are only 0.01 apart and converge on the face 2.5 units away, so the colour computed
    // for the point between them serves for both.
    lookFrom(eye, glm::vec3(0.0f, 0.0f, -1.0f), 0.01f, 2.5f);

    const Screenshot shot = screenshot();
    ASSERT_FALSE(shot.rgba.empty());
    const glm::vec3 expected = expectedColor(c, eye) * 255.0f;
    for (unsigned eyeIndex = 0; eyeIndex < 2; ++eyeIndex) {
        const unsigned char* p = shot.eyePixel(eyeIndex, shot.eyeWidth() / 2, shot.height / 2);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(p[channel], expected[channel], 3.0) << "eye " << eyeIndex << ", channel " << channel;
    }
    // The picture is written only when something failed, under the name of the case, so it can be
    // looked at afterwards.
    if (HasFailure())
        LumoraTest::Capture(shot.width, 1, shot.height, shot.rgba.data(), shot.width * 4)
            .save(std::string("WindowLitModel_") + c.name);
}

// Each case after the first changes a single control, so a failure points at that control. One
// stop up takes red to about 1.03, which also exercises the clamp.
INSTANTIATE_TEST_SUITE_P(WindowPictureControls, WindowLitModel,
                         ::testing::Values(LitFaceCase{"Defaults", 0.0f, 0.5f, 0.5f},
                                           LitFaceCase{"OneStopBrighter", 1.0f, 0.5f, 0.5f},
                                           LitFaceCase{"MoreContrast", 0.0f, 0.75f, 0.5f},
                                           LitFaceCase{"BrighterLights", 0.0f, 0.5f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A binary glTF 1.0 square that names a white texture in place of its diffuse colour shows white lit by
// the lights that face it, not tinted by the loader's default colour.
TEST_F(WindowLumoraRenderer, AWhiteTextureWithoutADiffuseColourShowsWhiteUnderTheLights)
{
    const auto folder = std::filesystem::temp_directory_path() / "vistrel-white-texel";
    std::filesystem::create_directories(folder);
    // The scene names its texture by file name only, so the image has to lie beside it.
    // Overwriting lets the test run again over the folder of an earlier run.
    std::filesystem::copy_file(std::filesystem::path(OX_RUNTIME_DIR) / "assets/white.png",
                               folder / "white.png", std::filesystem::copy_options::overwrite_existing);
    ModelFiles::MeshShape square;
    square.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    square.normals.assign(4, {0, 0, 1});
    square.texCoords = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Both triangles run counter-clockwise as seen from +Z, in agreement with the normals and with
    // where the eyes stand.
    square.faces = {{0, 1, 2}, {0, 2, 3}};
    ModelFiles::SceneShape scene;
    // The middle entry, the colours, is left empty on purpose: only the texture is given.
    scene.materials = {{"white", {}, "white.png"}};
    scene.meshes = {square};
    scene.root.meshes = {0};
    ModelFiles::exportScene(scene, folder / "square.glb", "glb");

    renderer->loadModel(folder / "square.glb");
    showTheModelAlone();
    const glm::vec3 eye(0.0f, 0.0f, 3.0f);
    lookFrom(eye, glm::vec3(0.0f, 0.0f, -1.0f), 0.01f, 3.0f);

    // The file's own ambient, specular and shininess, with a white albedo.
    tvk::lumora::PhongData block = modelPhongBlock();
    // The expected albedo is the texture's white, whatever diffuse colour the block holds. Were
    // the loader's default multiplied in, the picture would come out darker than this.
    block.diffuse = glm::vec4(1.0f);
    // The square lies in the plane through the origin, so that is the lit point, and 0.5 is the
    // light intensity that applies while the option is untouched.
    const glm::vec3 expected = litColor(block, {0, 0, 1}, {0, 0, 0}, eye, 0.5f) * 255.0f;
    const Screenshot shot = screenshot();
    ASSERT_FALSE(shot.rgba.empty());
    for (unsigned eyeIndex = 0; eyeIndex < 2; ++eyeIndex) {
        const unsigned char* p = shot.eyePixel(eyeIndex, shot.eyeWidth() / 2, shot.height / 2);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(p[channel], expected[channel], 3.0) << "eye " << eyeIndex << ", channel " << channel;
    }
    if (HasFailure())
        LumoraTest::Capture(shot.width, 1, shot.height, shot.rgba.data(), shot.width * 4).save("WhiteTexel");
}

// Framed as the presenter frames a loaded model, the whole silhouette stays inside each eye: the
// border of both eyes shows only the background, the middle shows the model.
struct FramedShape
{
    const char* name;
    // A function rather than a path, so the file is written when the test runs and not when the
    // suite is registered.
    std::function<std::filesystem::path()> write;
    glm::vec3 extent;
};

void PrintTo(const FramedShape& shape, std::ostream* out)
{
    *out << shape.name;
}

class WindowFramedModel : public WindowLumoraRenderer, public ::testing::WithParamInterface<FramedShape>
{
};

TEST_P(WindowFramedModel, ViewAllShowsTheWholeSilhouetteInBothEyes)
{
    const FramedShape& shape = GetParam();
    renderer->loadModel(shape.write());
    showTheModelAlone();
    // Checked first, because the framing and the corner test below are both computed from this
    // box; were it too small, they could pass while the model sticks out.
    ASSERT_NEAR(glm::length(renderer->sceneExtent() - shape.extent), 0.0f, 1e-3f);
    const float aspect = float(windowWidth) / windowHeight;
    const tvk::qt::SceneFraming framing =
        tvk::qt::frameScene(renderer->sceneCenter(), renderer->sceneExtent(), aspect, 45.0f);
    // The framing also chooses the clip planes, and all of it is based on the same 45 degrees and
    // aspect that the camera gets here.
    appCamera.nearPlane = framing.nearPlane;
    appCamera.farPlane = framing.farPlane;
    appCamera.verticalFieldOfView = 45.0f;
    // The eye distance grows with the viewing distance, one thirtieth of it, and the eyes converge
    // at the centre, so every shape is seen with comparable depth whatever its size.
    lookFrom(framing.position, renderer->sceneCenter() - framing.position, framing.distance / 30.0f,
             framing.distance);

    const Screenshot shot = screenshot();
    ASSERT_FALSE(shot.rgba.empty());
    const unsigned width = shot.eyeWidth();
    // Every corner of the box lies inside both eyes' views, between the near and far planes.
    const Lumora::StereoCamera& camera = *renderer->camera();
    const auto* lens = camera.lens();
    // Projection after view, for column vectors; each eye has its own pair of matrices.
    const glm::mat4 eyes[2] = {lens->leftEyeProjectionMatrix.get() * camera.leftEyeViewMatrix.get(),
                               lens->rightEyeProjectionMatrix.get() * camera.rightEyeViewMatrix.get()};
    for (int corner = 0; corner < 8; ++corner) {
        // Three bits pick the corner, one per axis: 5 is binary 101, so x and z are at +0.5 and y
        // is at -0.5 of the extent.
        const glm::vec3 side((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                             (corner & 4) ? 0.5f : -0.5f);
        const glm::vec3 point = renderer->sceneCenter() + side * renderer->sceneExtent();
        for (unsigned eye = 0; eye < 2; ++eye) {
            // Inside means in front of the eye and within w on each axis. Depth runs from 0 to w
            // as in Vulkan, not from -w.
            const glm::vec4 clip = eyes[eye] * glm::vec4(point, 1.0f);
            EXPECT_TRUE(clip.w > 0 && std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w &&
                        clip.z >= 0 && clip.z <= clip.w)
                << "corner " << corner << " outside eye " << eye << ": " << clip.x << " " << clip.y << " "
                << clip.z << " " << clip.w;
        }
    }

    for (unsigned eye = 0; eye < 2; ++eye) {
        int border = 0;
        int model = 0;
        for (unsigned y = 0; y < shot.height; ++y)
            for (unsigned x = 0; x < width; ++x) {
                const unsigned char* p = shot.eyePixel(eye, x, y);
                // The outermost ring of pixels is counted apart from the rest. One pixel of the
                // model there means that the silhouette may go on outside the view.
                const bool edge = x == 0 || y == 0 || x == width - 1 || y == shot.height - 1;
                (edge ? border : model) += p[0] + p[1] + p[2] > 0;
            }
        EXPECT_EQ(border, 0) << "eye " << eye << ": the model reaches the view's edge";
        EXPECT_GT(model, 0) << "eye " << eye << ": no model in view";
    }
    if (HasFailure())
        LumoraTest::Capture(shot.width, 1, shot.height, shot.rgba.data(), shot.width * 4)
            .save(std::string("WindowFramedModel_") + shape.name);
}

INSTANTIATE_TEST_SUITE_P(
    WindowShapes, WindowFramedModel,
    ::testing::Values(
        FramedShape{"Cube", [] { return writeObjCube("framed", 0.5f); }, glm::vec3(1.0f)},
        FramedShape{"Sphere", [] { return writeObjSphere("framed-sphere", 1.0f); }, glm::vec3(2.0f)},
        FramedShape{"LongBar",
                    [] {
                        // The box is given by half sizes, so 5 becomes an extent of 10. A long,
                        // thin shape shows whether the width is what decides the distance.
                        return writeObjBox("framed-bar", {5.0f, 0.4f, 0.4f});
                    },
                    glm::vec3(10.0f, 0.8f, 0.8f)},
        FramedShape{"FlatPlate",
                    [] {
                        // Almost without depth: 0.01 each way gives an extent of 0.02.
                        return writeObjBox("framed-plate", {2.0f, 1.5f, 0.01f});
                    },
                    glm::vec3(4.0f, 3.0f, 0.02f)},
        // One node of two meshes, the small one first: framed on both.
        FramedShape{"TwoMaterialsInOneGroup", [] { return writeObjGroupOfTwoMaterials("framed-group"); },
                    glm::vec3(10.0f)}),
    [](const auto& info) { return std::string(info.param.name); });

// A unit cube seen from 0.6 units before its front face: the face fills both eyes' views, every
// one of its triangles clipped at the view's edges, and both eyes show it alike.
TEST_F(WindowLumoraRenderer, ACubeFillingTheViewCoversEachEyeAlike)
{
    renderer->loadModel(writeObjCube("renderer-near", 0.5f));
    showTheModelAlone();
    // The front face is at z = 0.5, so from 1.1 it is 0.6 away, and the eyes converge at just that
    // distance.
    lookFrom(glm::vec3(0.0f, 0.0f, 1.1f), glm::vec3(0.0f, 0.0f, -1.0f), 0.02f, 0.6f);

    const Screenshot shot = screenshot();
    ASSERT_FALSE(shot.rgba.empty());
    const auto pixel = [&](unsigned eye, unsigned x, unsigned y) {
        const unsigned char* p = shot.eyePixel(eye, x, y);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The first counts pixels of either eye that look like background, the second single colour
    // channels that differ.
    int uncovered = 0;
    int unlike = 0;
    for (unsigned y = 0; y < shot.height; ++y)
        for (unsigned x = 0; x < shot.eyeWidth(); ++x) {
            // The same position is compared in both eyes. That works because the face lies at the
            // convergence distance, where a point falls on the same place in each view.
            const auto left = pixel(0, x, y);
            const auto right = pixel(1, x, y);
            // The background is black; the lit face is not.
            uncovered += (left[0] + left[1] + left[2] < 30) + (right[0] + right[1] + right[2] < 30);
            // Small differences are allowed for, since the highlight depends on where each eye
            // stands.
            for (int c = 0; c < 3; ++c)
                unlike += std::abs(left[c] - right[c]) > 6;
        }
    EXPECT_EQ(uncovered, 0) << "pixels of the eyes show no face";
    EXPECT_EQ(unlike, 0) << "channels differ between the eyes";
    if (HasFailure())
        LumoraTest::Capture(shot.width, 1, shot.height, shot.rgba.data(), shot.width * 4)
            .save("ACubeFillingTheView");
}

// Each medium in turn shows a first stereo frame with what each eye must see.
TEST_F(WindowLumoraRenderer, AModelAPictureAndAVideoEachShowTheirEyes)
{
    // The eyes are 0.5 apart and converge at the cube's centre. The front face reaches one unit to
    // each side, so the middle of each view still falls on it.
    lookFrom(glm::vec3(0.0f, 0.0f, 6.0f), glm::vec3(0.0f, 0.0f, -1.0f), 0.5f, 6.0f);

    renderer->loadModel(writeObjCube("renderer-eyes"));
    showTheModelAlone();
    const Screenshot model = screenshot();
    ASSERT_FALSE(model.rgba.empty());
    // Each eye shows the lit front face of the cube in its middle and the black background in
    // its corners.
    const glm::vec3 face = litColor(modelPhongBlock(), {0, 0, 1}, {0, 0, 1}, {0, 0, 6}, 0.5f) * 255.0f;
    for (unsigned eye = 0; eye < 2; ++eye) {
        const auto pixel = [&](unsigned x, unsigned y) {
            const unsigned char* p = model.eyePixel(eye, x, y);
            return glm::vec3(p[0], p[1], p[2]);
        };
        // The distance is measured over all three channels together, not for each one.
        EXPECT_LT(glm::length(pixel(model.eyeWidth() / 2, model.height / 2) - face), 6.0f) << "eye " << eye;
        EXPECT_EQ(pixel(0, 0), glm::vec3(0.0f)) << "eye " << eye;
        EXPECT_EQ(pixel(model.eyeWidth() - 1, model.height - 1), glm::vec3(0.0f)) << "eye " << eye;
    }

    notifications.clear();
    // The layout is set by hand before loading; the renderer only reports the aspect ratio, here
    // 2, and leaves the choice of mode to whoever receives it.
    renderer->setOption("side_by_side", true);
    renderer->loadStereoImage(VistrelTestMedia::path("red-blue-sbs.png"));
    // A picture is not bracketed by is_loading as a model is; this is the whole list.
    ASSERT_EQ(names(), std::vector<std::string>{"update_stereo_mode_based_on_aspect_ratio"});
    EXPECT_FLOAT_EQ(std::any_cast<float>(notifications[0].value), 2.0f);
    // Six vertices, as for a rectangle of two triangles: the cube's count was replaced, not added
    // to.
    EXPECT_EQ(renderer->vertexCount(), 6u);
    const Screenshot picture = screenshot();
    ASSERT_FALSE(picture.rgba.empty());
    expectRedLeftBlueRight(picture);

    notifications.clear();
    renderer->loadVideo(VistrelTestMedia::path("red-blue-sbs.mp4"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The video renderer may not exist yet in the first rounds, so it is tested before it is
    // asked. The deadline uses the steady clock, which a change of system time does not move.
    while (!(algorithm().videoRenderer && algorithm().videoRenderer->pictureUploaded()) &&
           std::chrono::steady_clock::now() < deadline) {
        frames(1);
        // A short pause leaves time for the decoding instead of spinning through empty frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The loop also ends at the deadline, so the condition has to be tested again before the
    // picture is used.
    ASSERT_TRUE(algorithm().videoRenderer && algorithm().videoRenderer->pictureUploaded())
        << "no video in 20 s";
    const Screenshot video = screenshot();
    ASSERT_FALSE(video.rgba.empty());
    expectRedLeftBlueRight(video);
    const auto sent = names();
    // Looked up one by one, because a video may send other notifications in between and the order
    // is not part of the promise.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "video_duration"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "update_stereo_mode_based_on_aspect_ratio"), sent.end());
}

} // namespace

TEST_F(WindowLumoraRenderer, MouseInputReachesTheFocusAreaAndEveryEventTheOverlay)
{
    appCamera.position = glm::vec3(0.0f, 0.0f, 6.0f);
    appCamera.setViewDirection(glm::vec3(0.0f, 0.0f, -1.0f));
    appCamera.aspectRatio = float(windowWidth) / windowHeight;
    renderer->updateCameraView();
    renderer->updateCameraProjection();
    // One frame runs before the first check, so the later change can only come from the mouse
    // event.
    frames(1);
    EXPECT_FALSE(renderer->isFocusAreaHovered());
    // The position is given both in the window and in the event, so the two sources agree on the
    // middle, 32 and 24.
    window->mouse = glm::vec2(windowWidth / 2, windowHeight / 2);
    OxGui::MouseMoveEvent move(0, 0, windowWidth / 2, windowHeight / 2);
    renderer->processInputEvent(&move);
    EXPECT_TRUE(renderer->isFocusAreaHovered()) << "the area starts in the middle of the window";

    auto* overlay = dynamic_cast<Lumora::ImGui::Overlay*>(algorithm().overlays.get().at(0));
    ASSERT_NE(overlay, nullptr);
    // Key code 65 is the letter A, which the overlay must hand on as ImGui's own key value. The
    // event is queued there until it is used, so it can be checked without running a frame.
    OxGui::KeyPressEvent key(0, 0, 65, 0);
    renderer->processInputEvent(&key);
    ASSERT_EQ(overlay->pendingKeyEvents().size(), 1u) << "a key is no mouse event, yet reaches the overlay";
    EXPECT_EQ(overlay->pendingKeyEvents()[0].key, ImGuiKey_A);
}
