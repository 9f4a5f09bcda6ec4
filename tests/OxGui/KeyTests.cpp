/*
 * Checks the scan code table and the tracking of modifier keys. scanCodeToKey() is tested on
 * chosen codes, then over its whole 512-code range for duplicates. The modifier tests feed presses
 * and releases to the shared LinuxKeyboardState and read the combined bits back through
 * keyModifiers(). That state outlives a single test, so the fixture clears it on both sides.
 */
#include <OxGui/Key.h>
#include <OxGui/KeyboardModifier.h>
#include <OxGui/platform/linux/LinuxKeyboardState.h>

#include <gtest/gtest.h>

#include <set>

namespace {

struct ScanCodeCase
{
    uint32_t scanCode;
    int32_t key;
};

// Runs the same check once per table row, so a wrong mapping is reported for its own scan code.
class ScanCodeToKey : public testing::TestWithParam<ScanCodeCase>
{
};

TEST_P(ScanCodeToKey, MapsToKeyCode)
{
    EXPECT_EQ(OxGui::scanCodeToKey(GetParam().scanCode), GetParam().key);
}

// Codes with 0x100 added are the extended keys, and that bit matters: 0x1C gives 257 for Enter,
// while 0x11C gives 350 for the keypad Enter. Codes without a key give -1, as do values past the
// 9-bit range such as 0x200 and 0xFFFFFFFF, which must not be cut down to a valid code.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanCodeToKey,
    testing::Values(
        ScanCodeCase{0x01, 256}, // Escape
        ScanCodeCase{0x02, '1'}, ScanCodeCase{0x0B, '0'}, ScanCodeCase{0x0C, '-'}, ScanCodeCase{0x0D, '='},
        ScanCodeCase{0x10, 'Q'}, ScanCodeCase{0x19, 'P'}, ScanCodeCase{0x1C, 257}, // Enter
        ScanCodeCase{0x1D, 353},                                                   // left Control
        ScanCodeCase{0x1E, 'A'}, ScanCodeCase{0x26, 'L'}, ScanCodeCase{0x29, '`'}, ScanCodeCase{0x2B, '\\'},
        ScanCodeCase{0x2C, 'Z'}, ScanCodeCase{0x32, 'M'}, ScanCodeCase{0x36, 356}, // right Shift
        ScanCodeCase{0x37, 347},                                                   // keypad multiply
        ScanCodeCase{0x39, ' '}, ScanCodeCase{0x3B, 275},                          // F1
        ScanCodeCase{0x44, 284},                                                   // F10
        ScanCodeCase{0x45, 274},                                                   // Pause
        ScanCodeCase{0x47, 363},                                                   // keypad 7
        ScanCodeCase{0x48, 343}, ScanCodeCase{0x4D, 342}, ScanCodeCase{0x52, 336}, ScanCodeCase{0x53, 345},
        ScanCodeCase{0x54, -1}, ScanCodeCase{0x57, 285},                          // F11
        ScanCodeCase{0x59, 351}, ScanCodeCase{0x64, 287},                         // F13
        ScanCodeCase{0x6E, 297}, ScanCodeCase{0x76, 298},                         // F24
        ScanCodeCase{0x00, -1}, ScanCodeCase{0xFF, -1}, ScanCodeCase{0x11C, 350}, // keypad Enter
        ScanCodeCase{0x11D, 357}, ScanCodeCase{0x135, 346}, ScanCodeCase{0x137, 273},
        ScanCodeCase{0x138, 360}, ScanCodeCase{0x145, 272}, ScanCodeCase{0x146, 274},
        ScanCodeCase{0x147, 268}, ScanCodeCase{0x148, 265}, ScanCodeCase{0x14B, 263},
        ScanCodeCase{0x14D, 262}, ScanCodeCase{0x150, 264}, ScanCodeCase{0x153, 261},
        ScanCodeCase{0x15B, 355}, ScanCodeCase{0x15C, 361}, ScanCodeCase{0x15D, 362}, ScanCodeCase{0x101, -1},
        ScanCodeCase{0x1FF, -1}, ScanCodeCase{0x200, -1}, ScanCodeCase{0xFFFFFFFF, -1}));

TEST(ScanCodeTable, EveryKeyHasOneCodeExceptPause)
{
    // Pause is reachable as 0x45 and as the extended 0x146; every other key has one scan code,
    // which would catch two entries sharing a code (keypad 6 and 7 once did).
    std::multiset<int32_t> keys;
    // Covers 0x000 to 0x1FF, both the plain and the extended half. Unmapped codes are left out,
    // since -1 would otherwise count as one heavily repeated key.
    for (uint32_t code = 0; code < 512; ++code)
        if (OxGui::scanCodeToKey(code) != -1)
            keys.insert(OxGui::scanCodeToKey(code));
    // The set yields each mapped key once, and the multiset tells how many codes lead to it: 2 for
    // Pause, 1 for the others.
    for (int32_t key : std::set<int32_t>(keys.begin(), keys.end()))
        EXPECT_EQ(keys.count(key), key == OxGui::Key_Pause ? 2u : 1u) << "key " << key;
}

class KeyboardStateTest : public testing::Test
{
protected:
    void SetUp() override { state.clear(); }
    void TearDown() override { state.clear(); }
    // A reference to the shared state, not a copy. keyModifiers() takes no argument and reads that
    // same state, so lock bits left by one test would show up in the next.
    OxGui::LinuxKeyboardState& state = OxGui::LinuxKeyboardState::current();
};

// Caps Lock is a toggle: the press changes the bit and the release leaves it. One full stroke
// gives 16 and a second one brings it back to 0.
TEST_F(KeyboardStateTest, CapsLockToggledWithNoKeyDownIs16)
{
    state.keyPressed(OxGui::Key_CapsLock);
    state.keyReleased(OxGui::Key_CapsLock);
    EXPECT_EQ(OxGui::keyModifiers(), 16);
    state.keyPressed(OxGui::Key_CapsLock);
    state.keyReleased(OxGui::Key_CapsLock);
    EXPECT_EQ(OxGui::keyModifiers(), 0);
}

TEST_F(KeyboardStateTest, AutoRepeatOfALockKeyDoesNotToggleAgain)
{
    state.keyPressed(OxGui::Key_NumLock);
    state.keyPressed(OxGui::Key_NumLock);
    state.keyPressed(OxGui::Key_NumLock);
    EXPECT_EQ(OxGui::keyModifiers(), OxGui::NumLockModifier);
}

// Left and right keys share one bit, which stays set until both are up. The bits are Shift 1,
// Control 2, Alt 4 and Super 8, so the first total is 15. Releasing left Shift changes nothing
// because right Shift is still down; releasing that and Super leaves 2 | 4.
TEST_F(KeyboardStateTest, ModifierHeldWhileEitherKeyIsDown)
{
    state.keyPressed(OxGui::Key_LeftShift);
    state.keyPressed(OxGui::Key_RightShift);
    state.keyPressed(OxGui::Key_RightControl);
    state.keyPressed(OxGui::Key_LeftAlt);
    state.keyPressed(OxGui::Key_RightSuper);
    EXPECT_EQ(OxGui::keyModifiers(), 1 | 2 | 4 | 8);
    state.keyReleased(OxGui::Key_LeftShift);
    EXPECT_EQ(OxGui::keyModifiers(), 1 | 2 | 4 | 8);
    state.keyReleased(OxGui::Key_RightShift);
    state.keyReleased(OxGui::Key_RightSuper);
    EXPECT_EQ(OxGui::keyModifiers(), 2 | 4);
    // An ordinary key contributes no modifier bit.
    state.keyPressed(OxGui::Key_A);
    EXPECT_EQ(OxGui::keyModifiers(), 2 | 4);
}

} // namespace
