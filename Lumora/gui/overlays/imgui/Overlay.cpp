#include "Overlay.h"

#include "OverlayRenderer.h"

#include <OxGui/KeyEvent.h>
#include <OxGui/MouseMoveEvent.h>
#include <OxGui/MousePressEvent.h>
#include <OxGui/MouseReleaseEvent.h>
#include <OxGui/MouseWheelEvent.h>
#include <OxGui/TextInputEvent.h>

#include <bitset>

namespace Lumora::ImGui {

const std::map<int32_t, ImGuiKey> keyMap = {
    {258, ImGuiKey_Tab},        {263, ImGuiKey_LeftArrow},
    {262, ImGuiKey_RightArrow}, {265, ImGuiKey_UpArrow},
    {264, ImGuiKey_DownArrow},  {266, ImGuiKey_PageUp},
    {267, ImGuiKey_PageDown},   {268, ImGuiKey_Home},
    {269, ImGuiKey_End},        {260, ImGuiKey_Insert},
    {261, ImGuiKey_Delete},     {259, ImGuiKey_Backspace},
    {32, ImGuiKey_Space},       {257, ImGuiKey_Enter},
    {256, ImGuiKey_Escape},     {350, ImGuiKey_KeyPadEnter},
    {65, ImGuiKey_A},           {67, ImGuiKey_C},
    {86, ImGuiKey_V},           {88, ImGuiKey_X},
    {89, ImGuiKey_Y},           {90, ImGuiKey_Z},
};

namespace {

// OxGui masks.
constexpr uint32_t leftButton = 1;
constexpr uint32_t middleButton = 2;
constexpr uint32_t rightButton = 4;
constexpr uint32_t shiftModifier = 1;
constexpr uint32_t controlModifier = 2;
constexpr uint32_t altModifier = 4;
constexpr uint32_t superModifier = 8;
// Wheel units of one notch.
constexpr float wheelStep = 120.0f;

} // namespace

Overlay::Overlay(DrawFunction drawFunction)
    : m_drawFunction(std::move(drawFunction)), m_context(::ImGui::CreateContext(nullptr))
{
    ::ImGui::SetCurrentContext(m_context);
    m_baseStyle = ::ImGui::GetStyle();
    // ImGui 1.86 reads keys as io.KeysDown[io.KeyMap[key]]; our codes all lie below 512.
    ImGuiIO& io = ::ImGui::GetIO();
    for (const auto& [code, key] : keyMap)
        io.KeyMap[key] = code;
    // ImGui would otherwise keep window placements in "imgui.ini" in the working directory: a
    // file nobody asked for, which two overlays (or two processes) write over each other, and
    // which 1.86 reads past the end of when it finds it empty. The UI places its windows itself.
    io.IniFilename = nullptr;
}

Overlay::~Overlay()
{
    ::ImGui::DestroyContext(m_context);
}

std::unique_ptr<AbstractOverlayRenderer> Overlay::createRenderer(Renderer* renderer)
{
    return std::make_unique<OverlayRenderer>(this, renderer);
}

void Overlay::event(OxFoundation::EventReceiver* target, OxFoundation::Event* event)
{
    ::ImGui::SetCurrentContext(m_context);
    const ImGuiIO& io = ::ImGui::GetIO();
    switch (event->type) {
    case OxFoundation::Event::MousePress:
        m_buttons = static_cast<OxGui::MousePressEvent*>(event)->buttons;
        event->setAccepted(io.WantCaptureMouse);
        break;
    case OxFoundation::Event::MouseRelease:
        m_buttons = static_cast<OxGui::MouseReleaseEvent*>(event)->buttons;
        event->setAccepted(io.WantCaptureMouse);
        break;
    case OxFoundation::Event::MouseMove: {
        const auto* move = static_cast<OxGui::MouseMoveEvent*>(event);
        m_mouseX = static_cast<int32_t>(move->x);
        m_mouseY = static_cast<int32_t>(move->y);
        // The application always sees the pointer move.
        event->setAccepted(false);
        break;
    }
    case OxFoundation::Event::MouseWheel: {
        const auto* wheel = static_cast<OxGui::MouseWheelEvent*>(event);
        // A second wheel event before the next frame replaces the first.
        m_wheelH = static_cast<float>(wheel->xDelta) / wheelStep;
        m_wheel = static_cast<float>(wheel->yDelta) / wheelStep;
        event->setAccepted(io.WantCaptureMouse);
        break;
    }
    case OxFoundation::Event::KeyPress:
    case OxFoundation::Event::KeyRelease: {
        const auto* key = static_cast<OxGui::KeyEvent*>(event);
        m_modifiers = static_cast<uint32_t>(key->modifiers);
        if (const auto it = keyMap.find(key->key); it != keyMap.end())
            m_keyEvents.push_back({it->second, event->type == OxFoundation::Event::KeyPress});
        event->setAccepted(io.WantCaptureKeyboard);
        break;
    }
    case OxFoundation::Event::TextInput:
        // Text not yet handed over is replaced, not extended.
        m_text = static_cast<OxGui::TextInputEvent*>(event)->text;
        event->setAccepted(io.WantTextInput);
        break;
    default:
        break;
    }
    OxFoundation::Object::event(target, event);
}

void Overlay::updateInput()
{
    ::ImGui::SetCurrentContext(m_context);
    ImGuiIO& io = ::ImGui::GetIO();
    // The renderer keeps FontGlobalScale at the content scale: window coordinates become pixels.
    io.MousePos = ImVec2(static_cast<float>(m_mouseX) * io.FontGlobalScale,
                         static_cast<float>(m_mouseY) * io.FontGlobalScale);
    io.MouseDown[0] = (m_buttons & leftButton) != 0;
    io.MouseDown[1] = (m_buttons & rightButton) != 0;
    io.MouseDown[2] = (m_buttons & middleButton) != 0;
    io.MouseWheel = m_wheel;
    io.MouseWheelH = m_wheelH;
    m_wheel = 0.0f;
    m_wheelH = 0.0f;

    std::bitset<ImGuiKey_COUNT> changed;
    size_t handed = 0;
    for (; handed < m_keyEvents.size(); ++handed) {
        const KeyEvent& keyEvent = m_keyEvents[handed];
        bool& down = io.KeysDown[io.KeyMap[keyEvent.key]];
        if (down != keyEvent.down) {
            if (changed[keyEvent.key])
                break;
            changed.set(keyEvent.key);
        }
        down = keyEvent.down;
    }
    m_keyEvents.erase(m_keyEvents.begin(), m_keyEvents.begin() + static_cast<std::ptrdiff_t>(handed));

    io.KeyCtrl = (m_modifiers & controlModifier) != 0;
    io.KeyShift = (m_modifiers & shiftModifier) != 0;
    io.KeyAlt = (m_modifiers & altModifier) != 0;
    io.KeySuper = (m_modifiers & superModifier) != 0;
    io.AddInputCharactersUTF8(m_text.c_str());
    m_text.clear();
}

void Overlay::drawUi(ImGuiContext* context)
{
    m_drawFunction(context);
}

} // namespace Lumora::ImGui
