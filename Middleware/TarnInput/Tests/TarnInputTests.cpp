#include <gtest/gtest.h>

#include "Middleware/TarnInput/TarnInput.h"

namespace {

TEST(TMouse, PollTurnsScriptedActionsIntoTheFramesState) {
    TMouse mouse;
    mouse.ScriptButton(0, true);
    mouse.ScriptMove(3, -2, 240);
    mouse.ScriptMove(1, 0, 0);
    mouse.Poll();
    EXPECT_TRUE(mouse.ButtonPressed(0));
    EXPECT_TRUE(mouse.ButtonDown(0));
    EXPECT_FALSE(mouse.ButtonReleased(0));
    EXPECT_EQ(mouse.GetDeltaX(), 4);
    EXPECT_EQ(mouse.GetDeltaY(), -2);
    EXPECT_EQ(mouse.GetDeltaWheel(), 240);
    EXPECT_EQ(mouse.GetWheelNotch(), 120);

    mouse.Poll(); // held, no movement
    EXPECT_FALSE(mouse.ButtonPressed(0));
    EXPECT_TRUE(mouse.ButtonDown(0));
    EXPECT_EQ(mouse.GetDeltaX(), 0);
    EXPECT_EQ(mouse.GetDeltaWheel(), 0);

    mouse.ScriptButton(0, false);
    mouse.Poll();
    EXPECT_TRUE(mouse.ButtonReleased(0));
    EXPECT_FALSE(mouse.ButtonDown(0));
}

TEST(TMouse, AClickWithinOneFrameIsBothPressAndRelease) {
    TMouse mouse;
    mouse.ScriptButton(1, true);
    mouse.ScriptButton(1, false);
    mouse.Poll();
    EXPECT_TRUE(mouse.ButtonPressed(1));
    EXPECT_TRUE(mouse.ButtonReleased(1));
    EXPECT_FALSE(mouse.ButtonDown(1));
    // Buttons outside 0..3 are never down.
    mouse.ScriptButton(7, true);
    mouse.Poll();
    EXPECT_FALSE(mouse.ButtonDown(7));
    EXPECT_FALSE(mouse.ButtonPressed(-1));
}

TEST(T2DPosition, SetMovesTheCursorAndIsCounted) {
    T2DPosition cursor(TVector2(0.5f, 0.25f));
    EXPECT_EQ(cursor.Get(), TVector2(0.5f, 0.25f));
    cursor.Set(TVector2(0.1f, 0.2f));
    EXPECT_EQ(cursor.Get(), TVector2(0.1f, 0.2f));
    EXPECT_EQ(cursor.GetSetCount(), 1);
}

TEST(TKeyboardBuffer, TypedKeysAreReadFromTheReadPositionUntilUsedUp) {
    TKeyboard keyboard;
    TKeyboardBuffer buffer(&keyboard);
    keyboard.KeyDown(KEY_TAB);
    keyboard.KeyUp(KEY_TAB);
    keyboard.KeyDown(KEY_RETURN);
    keyboard.TypeKey(KEY_RETURN);
    buffer.GetBufferedInput();
    EXPECT_EQ(buffer.GetNumKeys(), 3);
    EXPECT_EQ(buffer.ReadKey(), KEY_TAB);
    EXPECT_EQ(buffer.ReadKey(), KEY_RETURN);
    EXPECT_EQ(buffer.GetReadPosition(), 2);
    EXPECT_EQ(buffer.ReadKey(), KEY_RETURN);
    EXPECT_EQ(buffer.ReadKey(), 0);
    EXPECT_EQ(buffer.ReadKey(), 0);

    buffer.GetBufferedInput(); // nothing typed since
    EXPECT_EQ(buffer.GetNumKeys(), 0);
    EXPECT_EQ(buffer.ReadKey(), 0);
}

TEST(TKeyboardBuffer, OverflowDropsKeysBeyondTheCapacity) {
    TKeyboard keyboard;
    TKeyboardBuffer buffer(&keyboard);
    for (int i = 0; i < TKeyboardBuffer::Capacity + 5; ++i) keyboard.TypeKey(30);
    keyboard.TypeKey(0);   // not a key
    keyboard.TypeKey(300); // not a key
    buffer.GetBufferedInput();
    EXPECT_EQ(buffer.GetNumKeys(), TKeyboardBuffer::Capacity);
}

TEST(TKeyboardBuffer, ModifiersComeFromTheHeldKeys) {
    TKeyboard keyboard;
    TKeyboardBuffer buffer(&keyboard);
    keyboard.KeyDown(KEY_RSHIFT);
    keyboard.KeyDown(KEY_LCONTROL);
    buffer.SetModifierState();
    EXPECT_EQ(buffer.GetModifierState(), 3u);
    EXPECT_TRUE(buffer.CheckModifier(MOD_SHIFT, false));
    EXPECT_FALSE(buffer.CheckModifier(MOD_SHIFT, true));
    EXPECT_TRUE(buffer.CheckModifier(TModifier(MOD_SHIFT | MOD_CTRL), true));
    EXPECT_FALSE(buffer.CheckModifier(MOD_ALT, false));
    keyboard.KeyUp(KEY_LCONTROL);
    EXPECT_EQ(buffer.GetModifierState(), 3u); // until read again
    buffer.SetModifierState();
    EXPECT_TRUE(buffer.CheckModifier(MOD_SHIFT, true));
}

TEST(TKeyboardBuffer, CharactersAndNamesOfKeys) {
    struct Case {
        TKey key;
        char plain, shifted;
        const char* name;
    } cases[] = {
        {30, 'a', 'A', "A"},
        {2, '1', '!', "1"},
        {53, '/', '?', "/"},
        {43, '\\', '|', "\\"},
        {KEY_SPACE, ' ', ' ', "Space"},
        {KEY_RETURN, '\r', '\r', "Return"},
        {KEY_UP, 0, 0, "Up"},
        {60, 0, 0, "F2"},
        {88, 0, 0, "F12"},
        {250, 0, 0, "Key 250"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TKeyboardBuffer::ToAscii(c.key, false), c.plain) << c.key;
        EXPECT_EQ(TKeyboardBuffer::ToAscii(c.key, true), c.shifted) << c.key;
        EXPECT_EQ(TKeyboardBuffer::GetKeyName(c.key), c.name) << c.key;
    }
}

TEST(TKeyboardEvents, PressesAndReleasesArriveInOrderWithTheModifiers) {
    TKeyboard keyboard;
    TKeyboardBuffer buffer(&keyboard);
    TKeyboardEvents events(buffer.GetKeyboard());
    keyboard.KeyDown(KEY_LMENU);
    keyboard.KeyDown(KEY_DOWN);
    keyboard.KeyUp(KEY_DOWN);
    events.GetEventInput();
    ASSERT_EQ(events.GetNumEvents(), 3);
    EXPECT_EQ(events.GetEvent(1).mKey, KEY_DOWN);
    EXPECT_TRUE(events.GetEvent(1).mPressed);
    EXPECT_FALSE(events.GetEvent(2).mPressed);
    EXPECT_EQ(events.GetModifierState(), 4u);
    // The buffer still sees the typed keys: each reader has its own copy.
    buffer.GetBufferedInput();
    EXPECT_EQ(buffer.GetNumKeys(), 2);
    events.GetEventInput();
    EXPECT_EQ(events.GetNumEvents(), 0);
}

TEST(TGamepadManager, PadsReportPressesOnceAndHoldsUntilReleased) {
    TGamepadManager& pads = TGamepadManager::Get();
    pads.RemoveAll();
    EXPECT_EQ(pads.GetNumGamepads(), 0);
    EXPECT_EQ(pads.GetGamepad(0), nullptr);
    TGamepad& pad = pads.AddGamepad();
    pad.ScriptButton(TGamepad::PAD_RIGHT, true);
    pad.ScriptStick(TGamepad::STICK_LEFT, TVector2(0.9f, -0.1f));
    pads.Poll();
    EXPECT_EQ(pads.GetGamepad(0), &pad);
    EXPECT_EQ(pads.GetGamepad(1), nullptr);
    EXPECT_TRUE(pad.ButtonPressed(TGamepad::PAD_RIGHT));
    EXPECT_TRUE(pad.ButtonDown(TGamepad::PAD_RIGHT));
    EXPECT_EQ(pad.StickDirection(TGamepad::STICK_LEFT), TVector2(0.9f, -0.1f));
    EXPECT_EQ(pad.StickDirection(TGamepad::STICK_RIGHT), TVector2(0, 0));
    pads.Poll();
    EXPECT_FALSE(pad.ButtonPressed(TGamepad::PAD_RIGHT));
    EXPECT_TRUE(pad.ButtonDown(TGamepad::PAD_RIGHT));
    pad.ScriptButton(TGamepad::PAD_RIGHT, false);
    pads.Poll();
    EXPECT_FALSE(pad.ButtonDown(TGamepad::PAD_RIGHT));
    pads.RemoveAll();
}

} // namespace
