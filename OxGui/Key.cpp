#include <OxGui/Key.h>

#include <array>
#include <utility>

namespace OxGui {

namespace {

constexpr std::size_t ScanCodeCount = 512;
constexpr uint32_t Extended = 0x100;

constexpr std::pair<uint32_t, Key> ScanCodeKeys[] = {
    {0x01, Key_Escape},
    {0x02, Key_1},
    {0x03, Key_2},
    {0x04, Key_3},
    {0x05, Key_4},
    {0x06, Key_5},
    {0x07, Key_6},
    {0x08, Key_7},
    {0x09, Key_8},
    {0x0A, Key_9},
    {0x0B, Key_0},
    {0x0C, Key_Minus},
    {0x0D, Key_Equal},
    {0x0E, Key_Backspace},
    {0x0F, Key_Tab},
    {0x10, Key_Q},
    {0x11, Key_W},
    {0x12, Key_E},
    {0x13, Key_R},
    {0x14, Key_T},
    {0x15, Key_Y},
    {0x16, Key_U},
    {0x17, Key_I},
    {0x18, Key_O},
    {0x19, Key_P},
    {0x1A, Key_LeftBracket},
    {0x1B, Key_RightBracket},
    {0x1C, Key_Enter},
    {0x1D, Key_LeftControl},
    {0x1E, Key_A},
    {0x1F, Key_S},
    {0x20, Key_D},
    {0x21, Key_F},
    {0x22, Key_G},
    {0x23, Key_H},
    {0x24, Key_J},
    {0x25, Key_K},
    {0x26, Key_L},
    {0x27, Key_Semicolon},
    {0x28, Key_Apostrophe},
    {0x29, Key_GraveAccent},
    {0x2A, Key_LeftShift},
    {0x2B, Key_Backslash},
    {0x2C, Key_Z},
    {0x2D, Key_X},
    {0x2E, Key_C},
    {0x2F, Key_V},
    {0x30, Key_B},
    {0x31, Key_N},
    {0x32, Key_M},
    {0x33, Key_Comma},
    {0x34, Key_Period},
    {0x35, Key_Slash},
    {0x36, Key_RightShift},
    {0x37, Key_KeypadMultiply},
    {0x38, Key_LeftAlt},
    {0x39, Key_Space},
    {0x3A, Key_CapsLock},
    {0x3B, Key_F1},
    {0x3C, Key_F2},
    {0x3D, Key_F3},
    {0x3E, Key_F4},
    {0x3F, Key_F5},
    {0x40, Key_F6},
    {0x41, Key_F7},
    {0x42, Key_F8},
    {0x43, Key_F9},
    {0x44, Key_F10},
    {0x45, Key_Pause},
    {0x46, Key_ScrollLock},
    {0x47, Key_Keypad7},
    {0x48, Key_Keypad8},
    {0x49, Key_Keypad9},
    {0x4A, Key_KeypadSubtract},
    {0x4B, Key_Keypad4},
    {0x4C, Key_Keypad5},
    {0x4D, Key_Keypad6},
    {0x4E, Key_KeypadAdd},
    {0x4F, Key_Keypad1},
    {0x50, Key_Keypad2},
    {0x51, Key_Keypad3},
    {0x52, Key_Keypad0},
    {0x53, Key_KeypadDecimal},
    {0x57, Key_F11},
    {0x58, Key_F12},
    {0x59, Key_KeypadEqual},
    {0x64, Key_F13},
    {0x65, Key_F14},
    {0x66, Key_F15},
    {0x67, Key_F16},
    {0x68, Key_F17},
    {0x69, Key_F18},
    {0x6A, Key_F19},
    {0x6B, Key_F20},
    {0x6C, Key_F21},
    {0x6D, Key_F22},
    {0x6E, Key_F23},
    {0x76, Key_F24},
    {Extended | 0x1C, Key_KeypadEnter},
    {Extended | 0x1D, Key_RightControl},
    {Extended | 0x35, Key_KeypadDivide},
    {Extended | 0x37, Key_PrintScreen},
    {Extended | 0x38, Key_RightAlt},
    {Extended | 0x45, Key_NumLock},
    {Extended | 0x46, Key_Pause},
    {Extended | 0x47, Key_Home},
    {Extended | 0x48, Key_Up},
    {Extended | 0x49, Key_PageUp},
    {Extended | 0x4B, Key_Left},
    {Extended | 0x4D, Key_Right},
    {Extended | 0x4F, Key_End},
    {Extended | 0x50, Key_Down},
    {Extended | 0x51, Key_PageDown},
    {Extended | 0x52, Key_Insert},
    {Extended | 0x53, Key_Delete},
    {Extended | 0x5B, Key_LeftSuper},
    {Extended | 0x5C, Key_RightSuper},
    {Extended | 0x5D, Key_Menu},
};

constexpr std::array<int32_t, ScanCodeCount> makeScanCodeTable()
{
    std::array<int32_t, ScanCodeCount> table{};
    table.fill(Key_Unknown);
    for (const auto& [scanCode, key] : ScanCodeKeys)
        table[scanCode] = key;
    return table;
}

constexpr std::array<int32_t, ScanCodeCount> ScanCodeTable = makeScanCodeTable();

} // namespace

int32_t scanCodeToKey(uint32_t scanCode)
{
    if (scanCode >= ScanCodeCount)
        return Key_Unknown;
    return ScanCodeTable[scanCode];
}

} // namespace OxGui
