#pragma once

#include <Lumora/gui/overlays/AbstractOverlay.h>

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Lumora::ImGui {

// OxGui key codes of the keys ImGui's widgets need, with their ImGui keys. Other keys reach
// ImGui only as typed text.
extern const std::map<int32_t, ImGuiKey> keyMap;

// An overlay that runs a Dear ImGui context of its own. The application's draw function builds
// the user interface each frame; input events are stored as they come and handed to ImGui once
// per frame, right before the frame starts. An event is claimed for ImGui when ImGui wanted
// that kind of input in the last frame, so the overlay takes input for the windows it showed.
class Overlay : public AbstractOverlay
{
public:
    using DrawFunction = std::function<void(ImGuiContext*)>;

    struct KeyEvent
    {
        ImGuiKey key;
        bool down;
    };

    explicit Overlay(DrawFunction drawFunction);
    ~Overlay() override;

    std::unique_ptr<AbstractOverlayRenderer> createRenderer(Renderer* renderer) override;
    void event(OxFoundation::EventReceiver* target, OxFoundation::Event* event) override;

    // Hands the stored input to ImGui. Wheel steps, text and key events are consumed; mouse
    // position, buttons and modifiers are states and stay. ImGui 1.86 knows keys only as
    // up or down per frame, so a key event that would undo a change made in the same hand-over
    // waits, with those after it, for the next frame.
    void updateInput();
    // Throws std::bad_function_call when the draw function is empty.
    void drawUi(ImGuiContext* context);

    ImGuiContext* context() const { return m_context; }
    // The style the context was made with; renderers scale copies of it.
    const ImGuiStyle& baseStyle() const { return m_baseStyle; }
    const std::vector<KeyEvent>& pendingKeyEvents() const { return m_keyEvents; }

private:
    DrawFunction m_drawFunction;
    ImGuiContext* m_context;
    ImGuiStyle m_baseStyle;
    int32_t m_mouseX{0};
    int32_t m_mouseY{0};
    uint32_t m_buttons{0};
    float m_wheel{0.0f};
    float m_wheelH{0.0f};
    uint32_t m_modifiers{0};
    std::string m_text;
    std::vector<KeyEvent> m_keyEvents;
};

} // namespace Lumora::ImGui
