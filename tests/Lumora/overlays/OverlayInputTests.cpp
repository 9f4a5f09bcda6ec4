/*
 * Drives an ImGui overlay with synthetic input events and checks what ImGui sees in the frames
 * that follow, without a GPU. The overlay stores an event first; frame() then moves the stored
 * input into ImGui, opens a frame and runs the draw function, which copies ImGui's state into a
 * Seen record for the test to compare. A test therefore sends its events before it asks for the
 * frame that should show them. The last two tests run no frames: they check how an overlay and its
 * renderer let go of each other, whichever is destroyed first.
 */
#include <Lumora/gui/overlays/AbstractOverlayRenderer.h>
#include <Lumora/gui/overlays/imgui/Overlay.h>

#include <OxGui/KeyPressEvent.h>
#include <OxGui/KeyReleaseEvent.h>
#include <OxGui/MouseMoveEvent.h>
#include <OxGui/MousePressEvent.h>
#include <OxGui/MouseReleaseEvent.h>
#include <OxGui/MouseWheelEvent.h>
#include <OxGui/TextInputEvent.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using Lumora::ImGui::Overlay;

namespace {

constexpr int32_t keyA = 65;
constexpr int32_t keyC = 67;
constexpr int32_t keyTab = 258;
constexpr int32_t keyF1 = 275;

// What ImGui saw during one frame, read inside the draw function.
struct Seen
{
    float wheel = 0.0f;
    float wheelH = 0.0f;
    bool mouseDown[3] = {};
    ImVec2 mousePos;
    std::string text;
    bool keyCtrl = false;
    bool keyShift = false;
    bool keyA = false;
    bool keyC = false;
    // True only in the frame where the key goes down, while keyA stays true as long as it is held.
    bool pressedA = false;
};

// What the renderer does for the current context before its first frame: the default font is
// built in memory and the display is 200 x 100.
void readyForFrames(float deltaTime)
{
    ImGuiIO& io = ::ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Asking for the pixels builds the font atlas, which NewFrame requires; the pixels themselves
    // are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.DisplaySize = ImVec2(200.0f, 100.0f);
    io.DeltaTime = deltaTime;
}

// An overlay driven frame by frame the way its renderer drives it, without a GPU.
class OverlayInput : public ::testing::Test
{
protected:
    // The overlay member is already constructed when this body runs, so there is an ImGui context
    // for GetIO to work on.
    OverlayInput() { readyForFrames(1.0f / 60.0f); }

    // One frame: the stored input goes in, the UI runs, ImGui renders.
    Seen frame()
    {
        // Must come before NewFrame, which works out clicks, key presses and hovering from the
        // input it finds in the IO structure.
        overlay.updateInput();
        ::ImGui::NewFrame();
        overlay.drawUi(overlay.context());
        ::ImGui::Render();
        return seen;
    }

    // Delivers the event to the overlay and tells whether the overlay claimed it.
    bool send(OxFoundation::Event&& event)
    {
        overlay.event(&overlay, &event);
        return event.isAccepted();
    }

    // Extra widgets for a test's frames; when empty, the frame only records. Declared before the
    // overlay, as is seen, so both outlive the draw function that refers to them.
    std::function<void()> ui;
    Seen seen;
    Overlay overlay{[this](ImGuiContext*) {
        const ImGuiIO& io = ::ImGui::GetIO();
        // Starts from a blank record because the text below is appended; otherwise the last
        // frame's characters would show up again.
        seen = Seen{};
        seen.wheel = io.MouseWheel;
        seen.wheelH = io.MouseWheelH;
        for (int i = 0; i < 3; ++i)
            seen.mouseDown[i] = io.MouseDown[i];
        seen.mousePos = io.MousePos;
        for (ImWchar c : io.InputQueueCharacters)
            seen.text += char(c);
        seen.keyCtrl = io.KeyCtrl;
        seen.keyShift = io.KeyShift;
        seen.keyA = io.KeysDown[keyA];
        seen.keyC = io.KeysDown[keyC];
        seen.pressedA = ::ImGui::IsKeyPressed(keyA, false);
        if (ui)
            ui();
    }};
};

// A step is 120 units, so 240 gives 2.0. In the second part, adding the two events up would give
// (360 - 120) / 120 = 2 vertically and (120 - 240) / 120 = -1 horizontally; the expected -1 and -2
// come from the second event alone.
TEST_F(OverlayInput, WheelStepsReachOneFrameAndTheLastEventOfAFrameWins)
{
    send(OxGui::MouseWheelEvent(0, 0, 240));
    EXPECT_FLOAT_EQ(frame().wheel, 2.0f);
    EXPECT_FLOAT_EQ(frame().wheel, 0.0f) << "the steps were handed over twice";

    // Replaced, not accumulated, within a frame.
    send(OxGui::MouseWheelEvent(0, 120, 360));
    send(OxGui::MouseWheelEvent(0, -240, -120));
    const Seen seenNow = frame();
    EXPECT_FLOAT_EQ(seenNow.wheel, -1.0f);
    EXPECT_FLOAT_EQ(seenNow.wheelH, -2.0f);
}

// Bit 1 is the left button, 2 the middle and 4 the right, while ImGui numbers right before middle.
// No release is sent between the cases: mask 4 after mask 1 must also lift the left button, as
// each event replaces the whole state.
TEST_F(OverlayInput, ButtonMasksMapToImGuiButtonsAndStayUntilTheNextEvent)
{
    struct Case
    {
        uint32_t mask;
        bool left, right, middle;
    };
    for (const Case& c : {Case{1, true, false, false}, Case{4, false, true, false},
                          Case{2, false, false, true}, Case{5, true, true, false}}) {
        send(OxGui::MousePressEvent(0, c.mask, c.mask, 0, 0));
        for (int i = 0; i < 2; ++i) {
            const Seen seenNow = frame();
            EXPECT_EQ(seenNow.mouseDown[0], c.left) << "mask " << c.mask << " frame " << i;
            EXPECT_EQ(seenNow.mouseDown[1], c.right) << "mask " << c.mask << " frame " << i;
            EXPECT_EQ(seenNow.mouseDown[2], c.middle) << "mask " << c.mask << " frame " << i;
        }
    }
    // Mask 5 is still down here. The event names button 1 but carries an empty mask of held
    // buttons, and the mask decides: the right button goes up too.
    send(OxGui::MouseReleaseEvent(0, 1, 0, 0, 0));
    const Seen released = frame();
    EXPECT_FALSE(released.mouseDown[0] || released.mouseDown[1] || released.mouseDown[2]);
}

// The font scale also serves as the factor from event to target coordinates: 10 x 2 = 20 and 20 x
// 2 = 40.
TEST_F(OverlayInput, MousePositionIsScaledToTargetPixels)
{
    ::ImGui::GetIO().FontGlobalScale = 2.0f;
    send(OxGui::MouseMoveEvent(0, 0, 10, 20));
    const Seen seenNow = frame();
    EXPECT_FLOAT_EQ(seenNow.mousePos.x, 20.0f);
    EXPECT_FLOAT_EQ(seenNow.mousePos.y, 40.0f);
}

TEST_F(OverlayInput, SecondTextOfAFrameReplacesTheFirstAndTextIsHandedOverOnce)
{
    send(OxGui::TextInputEvent("ab"));
    send(OxGui::TextInputEvent("xyz"));
    EXPECT_EQ(frame().text, "xyz");
    EXPECT_EQ(frame().text, "");
}

// Such a key is not queued, yet its modifier bits are still taken over and show in the next frame.
TEST_F(OverlayInput, KeysOutsideTheMapChangeModifiersOnly)
{
    send(OxGui::KeyPressEvent(0, 0, keyF1, 2 | 1));
    EXPECT_TRUE(overlay.pendingKeyEvents().empty());
    const Seen seenNow = frame();
    EXPECT_TRUE(seenNow.keyCtrl);
    EXPECT_TRUE(seenNow.keyShift);
}

TEST_F(OverlayInput, KeyEventsOfOneFrameReachImGuiInOrder)
{
    send(OxGui::KeyPressEvent(0, 0, keyA, 0));
    send(OxGui::KeyPressEvent(0, 0, keyC, 0));
    ASSERT_EQ(overlay.pendingKeyEvents().size(), 2u);
    EXPECT_EQ(overlay.pendingKeyEvents()[0].key, ImGuiKey_A);
    EXPECT_EQ(overlay.pendingKeyEvents()[1].key, ImGuiKey_C);
    const Seen seenNow = frame();
    EXPECT_TRUE(seenNow.keyA);
    EXPECT_TRUE(seenNow.keyC);
    EXPECT_TRUE(overlay.pendingKeyEvents().empty());
}

// ImGui 1.86 keeps one up-or-down state per key and frame: a release in the same frame as its
// press would hide the press.
TEST_F(OverlayInput, ReleaseFollowingAPressInOneFrameWaitsForTheNextFrame)
{
    // The first frame takes the press of A and stops at its release, leaving two events queued;
    // the second takes the release and the press of C together.
    send(OxGui::KeyPressEvent(0, 0, keyA, 0));
    send(OxGui::KeyReleaseEvent(0, 0, keyA, 0));
    send(OxGui::KeyPressEvent(0, 0, keyC, 0));
    const Seen first = frame();
    EXPECT_TRUE(first.keyA);
    EXPECT_TRUE(first.pressedA);
    EXPECT_FALSE(first.keyC) << "an event after the held one overtook it";
    ASSERT_EQ(overlay.pendingKeyEvents().size(), 2u);

    const Seen second = frame();
    EXPECT_FALSE(second.keyA);
    EXPECT_TRUE(second.keyC);
    EXPECT_TRUE(overlay.pendingKeyEvents().empty());
}

TEST_F(OverlayInput, ClaimsWhatImGuiWantedLastFrameButNeverAMove)
{
    ui = [] {
        ::ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ::ImGui::SetNextWindowSize(ImVec2(100.0f, 80.0f));
        ::ImGui::Begin("Statistics");
        ::ImGui::End();
    };
    send(OxGui::MouseMoveEvent(0, 0, 150, 90));
    // The window first exists after one frame, so hovering can be judged from the second; with no
    // frame run, the unclaimed press below would prove nothing.
    frame();
    frame();
    EXPECT_FALSE(send(OxGui::MousePressEvent(0, 1, 1, 0, 0))) << "outside the window";
    EXPECT_FALSE(send(OxGui::MouseWheelEvent(0, 0, 120)));
    // Without this the button would count as held from outside the window, and ImGui leaves such a
    // press to the application even when the pointer moves over a window.
    send(OxGui::MouseReleaseEvent(0, 1, 0, 0, 0));

    OxGui::MouseMoveEvent move(0, 0, 10, 10);
    // Set beforehand, so that the false result shows the overlay clearing the flag and not merely
    // leaving it alone.
    move.setAccepted(true);
    EXPECT_FALSE(send(std::move(move))) << "a move is never claimed";
    frame();
    frame();
    EXPECT_TRUE(send(OxGui::MousePressEvent(0, 1, 1, 0, 0)));
    EXPECT_TRUE(send(OxGui::MouseWheelEvent(0, 0, 120)));
    EXPECT_FALSE(send(OxGui::MouseMoveEvent(0, 0, 11, 11)));
    EXPECT_FALSE(send(OxGui::KeyPressEvent(0, 0, keyTab, 0))) << "no widget has the keyboard";
    EXPECT_FALSE(send(OxGui::TextInputEvent("a")));
}

TEST_F(OverlayInput, WritesNoSettingsFile)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("overlay-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // ImGui's default settings file name is relative, so a file would land in this folder.
    std::filesystem::current_path(folder);
    {
        Overlay other([](ImGuiContext*) {
            ::ImGui::Begin("Statistics");
            ::ImGui::End();
        });
        // Past the interval after which ImGui saves window placements.
        readyForFrames(10.0f);
        for (int i = 0; i < 3; ++i) {
            ::ImGui::NewFrame();
            other.drawUi(other.context());
            ::ImGui::Render();
        }
    }
    // Looked at after the overlay is gone, since ImGui can also save when its context is
    // destroyed, and before the folder is removed.
    const bool written = std::filesystem::exists(folder / "imgui.ini");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(written);
}

TEST_F(OverlayInput, EmptyDrawFunctionThrowsFromTheCall)
{
    Overlay empty{Overlay::DrawFunction{}};
    EXPECT_THROW(empty.drawUi(empty.context()), std::bad_function_call);
}

// Only the framework's pointer handling: the GPU side does nothing here.
class IdleRenderer : public Lumora::AbstractOverlayRenderer
{
public:
    IdleRenderer(Lumora::AbstractOverlay* overlay) : AbstractOverlayRenderer(overlay, nullptr) {}
    void initialize(uint32_t) override {}
    void cleanup() override {}
    void releaseRenderTargetResources(Lumora::RenderTarget*) override {}
    void createRenderTargetResources(Lumora::RenderTarget*) override {}
    void preRender(OxGpu::CommandRecorder*, uint32_t) override {}
    void render(OxGpu::RenderPassCommandRecorder*, uint32_t) override {}
    void postRender(OxGpu::CommandRecorder*, uint32_t) override {}
};

TEST(OverlayRendererLifetime, DestroyedOverlayLeavesItsRendererANullPointer)
{
    auto overlay = std::make_unique<Overlay>([](ImGuiContext*) {});
    IdleRenderer renderer(overlay.get());
    EXPECT_EQ(renderer.overlay(), overlay.get());
    EXPECT_EQ(renderer.samples(), 1u);
    EXPECT_EQ(renderer.renderTarget(), nullptr);
    overlay.reset();
    EXPECT_EQ(renderer.overlay(), nullptr);
}

// A renderer dropped first must not be written to by the overlay's destruction (ASan sees it).
TEST(OverlayRendererLifetime, RendererDroppedFirstIsDisconnected)
{
    auto overlay = std::make_unique<Overlay>([](ImGuiContext*) {});
    // Kept for comparison only: it dangles once the overlay is reset and must not be dereferenced.
    const Lumora::AbstractOverlay* address = overlay.get();
    const Lumora::AbstractOverlay* announced = nullptr;
    overlay->aboutToBeDestroyed.connect([&announced](Lumora::AbstractOverlay* o) { announced = o; });
    {
        IdleRenderer renderer(overlay.get());
    }
    overlay.reset();
    EXPECT_EQ(announced, address);
}

} // namespace
