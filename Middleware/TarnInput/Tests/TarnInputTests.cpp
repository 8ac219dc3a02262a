/*
 * Checks the input library by scripting device actions, stepping a frame or reading a queue, and
 * comparing the state that results. Mouse, pad and TInput tests step with Poll, while keyboard
 * tests feed a TKeyboard and fetch its keys through a TKeyboardBuffer or TKeyboardEvents reader.
 * Most state is local to a test. The exceptions are the one TGamepadManager, which its test
 * empties before and after, and the performance counter, which a scripted frame time holds for as
 * long as it is in force.
 */
#include <gtest/gtest.h>

#include "Middleware/TarnInput/TarnInput.h"
#include "Platform/Win32/windows.h"

namespace {

TEST(TMouse, PollTurnsScriptedActionsIntoTheFramesState) {
    TMouse mouse;
    mouse.ScriptButton(0, true);
    mouse.ScriptMove(3, -2, 240);
    // Moves before the same poll add up: 3 + 1 gives 4 in x and -2 + 0 gives -2 in y.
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
    // The release comes before any poll, so the held state is up again while both edges wait for
    // the frame.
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
    // The constructor stores its position without counting it, so the one Set makes the count 1.
    EXPECT_EQ(cursor.GetSetCount(), 1);
}

TEST(TKeyboardBuffer, TypedKeysAreReadFromTheReadPositionUntilUsedUp) {
    TKeyboard keyboard;
    TKeyboardBuffer buffer(&keyboard);
    // Tab's KeyDown queues one key and its KeyUp none. Return is queued twice, once by KeyDown and
    // once by TypeKey, which makes the three keys expected below.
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
    // 0 is the answer when no key is left, and asking again does not change it.
    EXPECT_EQ(buffer.ReadKey(), 0);
    EXPECT_EQ(buffer.ReadKey(), 0);

    buffer.GetBufferedInput(); // nothing typed since
    EXPECT_EQ(buffer.GetNumKeys(), 0);
    EXPECT_EQ(buffer.ReadKey(), 0);
}

TEST(TKeyboardBuffer, OverflowDropsKeysBeyondTheCapacity) {
    TKeyboard keyboard;
    TKeyboardBuffer buffer(&keyboard);
    // Nothing is read while these are typed, so five keys more than the buffer holds are waiting
    // and the count must stop at Capacity.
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
    // The right Shift and the left Ctrl together give 3; the side of the keyboard makes no
    // difference.
    EXPECT_EQ(buffer.GetModifierState(), 3u);
    EXPECT_TRUE(buffer.CheckModifier(MOD_SHIFT, false));
    // True as the second argument asks for an exact match. Shift alone fails it while Ctrl is held
    // too, and Shift with Ctrl passes it.
    EXPECT_FALSE(buffer.CheckModifier(MOD_SHIFT, true));
    EXPECT_TRUE(buffer.CheckModifier(TModifier(MOD_SHIFT | MOD_CTRL), true));
    EXPECT_FALSE(buffer.CheckModifier(MOD_ALT, false));
    keyboard.KeyUp(KEY_LCONTROL);
    EXPECT_EQ(buffer.GetModifierState(), 3u); // until read again
    buffer.SetModifierState();
    // Shift now matches exactly, because reading the state again dropped the released Ctrl.
    EXPECT_TRUE(buffer.CheckModifier(MOD_SHIFT, true));
}

TEST(TKeyboardBuffer, CharactersAndNamesOfKeys) {
    // A 0 means that the key gives no character, and such a key can still have a name, as key 78
    // has. A key without a name of its own is called by its number, as in Key 250.
    struct Case {
        TKey key;
        char plain, shifted;
        const char* name;
    } cases[] = {
        {30, 'a', 'A', "A"},
        {2, '1', '!', "1"},
        {53, '/', '?', "/"},
        {43, '\\', '|', "#"},
        {KEY_SPACE, ' ', ' ', "Space"},
        {KEY_RETURN, '\r', '\r', "Return"},
        {KEY_UP, 0, 0, "Up Arrow"},
        {183, 0, 0, "Print Screen"},
        {78, 0, 0, "+"},
        {60, 0, 0, "F2"},
        {88, 0, 0, "F12"},
        {250, 0, 0, "Key 250"},
    };
    for (const Case& c : cases) {
        // The key is added to each message, so that a failure tells which row of the table it came
        // from.
        EXPECT_EQ(TKeyboardBuffer::ToAscii(c.key, false), c.plain) << c.key;
        EXPECT_EQ(TKeyboardBuffer::ToAscii(c.key, true), c.shifted) << c.key;
        EXPECT_EQ(TKeyboardBuffer::GetKeyName(c.key), c.name) << c.key;
    }
}

TEST(TKeyboardBuffer, KeyNamesAndKeysAreExactInverses) {
    // Starts at 1 because 0 is the answer for an unknown name. Going there and back for each key
    // also proves that no two keys share a name, since one of them would come back as the other.
    for (TKey key = 1; key < TKeyboard::NumKeys; ++key)
        EXPECT_EQ(TKeyboardBuffer::GetKeyFromName(TKeyboardBuffer::GetKeyName(key)), key) << key;
    EXPECT_EQ(TKeyboardBuffer::GetKeyFromName("Page Down"), KEY_NEXT) << "blanks belong to the name";
    // Wrong case, part of a name and a leading blank all fail to match, and so do the numbered
    // names Key 0 and Key 256.
    for (const char* unknown : {"", "page down", "Page", "Key 0", "Key 256", "F13", " A"})
        EXPECT_EQ(TKeyboardBuffer::GetKeyFromName(unknown), 0) << unknown;
}

TEST(TKeyboard, ModifierKeysAreTheCtrlShiftAltAndWinKeys) {
    int modifiers = 0;
    // Each true adds 1, so the sum is the number of modifier keys: left and right of four kinds
    // make 8.
    for (TKey key = 0; key < TKeyboard::NumKeys; ++key) modifiers += TKeyboard::IsModifierKey(key);
    EXPECT_EQ(modifiers, 8);
    EXPECT_TRUE(TKeyboard::IsModifierKey(KEY_RMENU));
    EXPECT_FALSE(TKeyboard::IsModifierKey(KEY_SPACE));
    TKeyboard keyboard;
    // The repeat interval comes before the delay in the constructor; swapping the two would still
    // compile.
    TKeyboardBuffer buffer(&keyboard, 100, 300);
    EXPECT_EQ(buffer.GetRepeatIntervalMs(), 100u);
    EXPECT_EQ(buffer.GetRepeatDelayMs(), 300u);
}

TEST(TMouseDirection, TheFramesMovementScaledWithSmallComponentsDropped) {
    TMouse mouse;
    TMouseDirection direction(&mouse, 0.001f, 0.01f);
    // 200 * 0.001 = 0.2 passes the threshold of 0.01 and 5 * 0.001 = 0.005 does not, so y is
    // dropped while x stays whole.
    mouse.ScriptMove(200, 5, 0);
    mouse.Poll();
    direction.Update();
    EXPECT_FLOAT_EQ(direction.GetDirection().x, 0.2f);
    EXPECT_FLOAT_EQ(direction.GetDirection().y, 0.0f) << "0.005 is below the threshold";
    // A poll with nothing scripted sets the deltas to 0, and Update must then overwrite the 0.2 of
    // the frame before.
    mouse.Poll();
    direction.Update();
    EXPECT_FLOAT_EQ(direction.GetDirection().x, 0.0f) << "no movement since";
}

TEST(TInput, AScriptPlaysEachLineAtItsFrameAndRefusesBadLines) {
    TInput input(nullptr);
    std::string error;
    // The leading number is the frame at which a line plays, and several lines may share a frame.
    // A key name may hold blanks itself, so in "key Page Down down" only the last word is the
    // state.
    const char* good[] = {"# a comment",
                          "",
                          "1 move 10 -4",
                          "2 wheel -2",
                          "2 button 2 down",
                          "3 key Page Down down",
                          "3 type StoreCamera Lookout",
                          "3 click m_Avatar[0]",
                          "3 point 651",
                          "3 point 8 12.5 -1",
                          "3 hover m_MinionSelection",
                          "4 button 2 up",
                          "4 key Page Down up"};
    for (const char* line : good) EXPECT_TRUE(input.AddScriptLine(line, error)) << line << ": " << error;
    // Each line is refused with exactly this message. Frames count from 1, buttons end at 3, and
    // point takes either one entity other than 0 or three coordinates. The last line is well
    // formed, but its frame 2 lies before frame 4, where the good script ended.
    struct TBad {
        const char* Line;
        const char* Error;
    } bad[] = {{"0 move 1 1", "the line must start with a frame number from 1"},
               {"x move 1 1", "the line must start with a frame number from 1"},
               {"5 jump", "unknown action \"jump\""},
               {"5 button 4 down", "bad arguments for \"button\": \"4 down\""},
               {"5 key Nowhere down", "bad arguments for \"key\": \"Nowhere down\""},
               {"5 move 1", "bad arguments for \"move\": \"1\""},
               {"5 type", "bad arguments for \"type\": \"\""},
               {"5 click", "bad arguments for \"click\": \"\""},
               {"5 hover", "bad arguments for \"hover\": \"\""},
               {"5 point", "bad arguments for \"point\": \"\""},
               {"5 point 0", "bad arguments for \"point\": \"0\""},
               {"5 point 1 2", "bad arguments for \"point\": \"1 2\""},
               {"5 point 1 2 3 4", "bad arguments for \"point\": \"1 2 3 4\""},
               {"5 point 1 x 3", "bad arguments for \"point\": \"1 x 3\""},
               {"5 point 1 2 nan", "bad arguments for \"point\": \"1 2 nan\""},
               {"5 frametime -1", "bad arguments for \"frametime\": \"-1\""},
               {"5 frametime 2000", "bad arguments for \"frametime\": \"2000\""},
               {"2 wheel 1", "frame 2 comes before the frame of the line above"}};
    for (const TBad& b : bad) {
        EXPECT_FALSE(input.AddScriptLine(b.Line, error)) << b.Line;
        EXPECT_EQ(error, b.Error) << b.Line;
    }

    // Each Poll plays one frame of the script, so the checks after the first one belong to frame
    // 1, those after the second to frame 2, and so on.
    input.Poll();
    EXPECT_EQ(input.GetMouse()->GetDeltaX(), 10);
    EXPECT_EQ(input.GetMouse()->GetDeltaY(), -4);
    input.Poll();
    // The script counts the wheel in notches: -2 notches of 120 each give -240.
    EXPECT_EQ(input.GetMouse()->GetDeltaWheel(), -2 * TMouse::DefaultWheelNotch);
    EXPECT_TRUE(input.GetMouse()->ButtonPressed(2));
    input.Poll();
    EXPECT_TRUE(input.GetKeyboard()->IsKeyDown(KEY_NEXT));
    EXPECT_EQ(input.TakeTypedLines(), std::vector<std::string>{"StoreCamera Lookout"});
    // Taking the lines also empties the list, so a second call in the same frame gets nothing.
    EXPECT_TRUE(input.TakeTypedLines().empty());
    EXPECT_EQ(input.TakeClickedControls(), std::vector<std::string>{"m_Avatar[0]"});
    EXPECT_EQ(input.TakeHoveredControls(), std::vector<std::string>{"m_MinionSelection"});
    EXPECT_TRUE(input.TakeHoveredControls().empty());
    const std::vector<TInput::TPointAt> targets = input.TakePointTargets();
    // Stops the test on a wrong size, because the two elements are read next.
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].Entity, 651u);
    // Entity 0 marks a target given by its coordinates, which is why "point 0" was refused above.
    EXPECT_EQ(targets[1].Entity, 0u);
    EXPECT_EQ(targets[1].X, 8.0f);
    EXPECT_EQ(targets[1].Y, 12.5f);
    EXPECT_EQ(targets[1].Z, -1.0f);
    input.Poll();
    EXPECT_TRUE(input.GetMouse()->ButtonReleased(2));
    EXPECT_FALSE(input.GetKeyboard()->IsKeyDown(KEY_NEXT));
    EXPECT_EQ(input.GetFrame(), 4);
}

// The counter's value in milliseconds.
double CounterMilliseconds() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    // Both values become double before the division. Dividing integers would lose the half
    // millisecond of a 6.5 ms step.
    return double(count.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

TEST(TInput, AScriptsFrameTimeMovesTheCounterOnByItsStepEachFrameUntilItEnds) {
    double before = 0.0;
    {
        // The inner scope ends this input while its script still holds the counter, which the
        // check after it depends on.
        TInput input(nullptr);
        std::string error;
        for (const char* line : {"2 frametime 6.5", "4 frametime 0"}) ASSERT_TRUE(input.AddScriptLine(line, error));
        input.Poll();
        input.Poll(); // the step is taken from the next frame on
        before = CounterMilliseconds();
        Sleep(20);
        EXPECT_EQ(CounterMilliseconds(), before) << "the counter no longer runs by itself";
        input.Poll();
        // Frame 3 is the first to move the counter, by one step of 6.5 ms. The 20 ms slept in
        // between must not show.
        EXPECT_NEAR(CounterMilliseconds() - before, 6.5, 1e-6);
        input.Poll(); // real time again from here
        const double thawed = CounterMilliseconds();
        Sleep(5);
        EXPECT_GT(CounterMilliseconds(), thawed);
        EXPECT_GE(thawed, before + 6.5) << "the counter never goes back";
        // Holds the counter once more, so that the input goes away with a frame time in force.
        ASSERT_TRUE(input.AddScriptLine("5 frametime 10", error));
        input.Poll();
        before = CounterMilliseconds();
    }
    // An input taken down mid-script leaves the counter running.
    Sleep(5);
    EXPECT_GT(CounterMilliseconds(), before);
}

TEST(TInput, AClearedScriptPlaysNothingMoreAndLeavesTheCounterRunning) {
    TInput input(nullptr);
    std::string error;
    for (const char* line : {"1 type first", "2 type second", "2 frametime 6"})
        ASSERT_TRUE(input.AddScriptLine(line, error));
    input.Poll();
    EXPECT_EQ(input.TakeTypedLines(), std::vector<std::string>{"first"});
    // Comes after frame 1, so both lines meant for frame 2 are gone before they could play.
    input.ClearScript();
    input.Poll();
    input.Poll();
    EXPECT_TRUE(input.TakeTypedLines().empty());
    const double before = CounterMilliseconds();
    Sleep(5);
    EXPECT_GT(CounterMilliseconds(), before) << "the cleared frame time never held the counter";
    // Three polls have run and clearing did not set the frame number back, so a line for frame 4
    // plays at the next poll.
    ASSERT_TRUE(input.AddScriptLine("4 type later", error));
    input.Poll();
    EXPECT_EQ(input.TakeTypedLines(), std::vector<std::string>{"later"}) << "lines added afterwards still play";
}

TEST(TKeyboardEvents, PressesAndReleasesArriveInOrderWithTheModifiers) {
    TKeyboard keyboard;
    TKeyboardBuffer buffer(&keyboard);
    TKeyboardEvents events(buffer.GetKeyboard());
    keyboard.KeyDown(KEY_LMENU);
    keyboard.KeyDown(KEY_DOWN);
    keyboard.KeyUp(KEY_DOWN);
    events.GetEventInput();
    // Event 0 is the Alt press itself, followed by the press and the release of Down. A wrong
    // count ends the test before events 1 and 2 are read.
    ASSERT_EQ(events.GetNumEvents(), 3);
    EXPECT_EQ(events.GetEvent(1).mKey, KEY_DOWN);
    EXPECT_TRUE(events.GetEvent(1).mPressed);
    EXPECT_FALSE(events.GetEvent(2).mPressed);
    EXPECT_EQ(events.GetModifierState(), 4u);
    // The buffer still sees the typed keys: each reader has its own copy.
    buffer.GetBufferedInput();
    // Two rather than three: a release is an event but not a typed key, while the Alt press counts
    // as one.
    EXPECT_EQ(buffer.GetNumKeys(), 2);
    // Reading again without new keys leaves no events, so those of the last reading do not stay.
    events.GetEventInput();
    EXPECT_EQ(events.GetNumEvents(), 0);
}

TEST(TGamepadManager, PadsReportPressesOnceAndHoldsUntilReleased) {
    TGamepadManager& pads = TGamepadManager::Get();
    // The manager is shared by the whole process, so pads added elsewhere have to go before the
    // counts below can hold.
    pads.RemoveAll();
    EXPECT_EQ(pads.GetNumGamepads(), 0);
    EXPECT_EQ(pads.GetGamepad(0), nullptr);
    TGamepad& pad = pads.AddGamepad();
    pad.ScriptButton(TGamepad::PAD_RIGHT, true);
    pad.ScriptStick(TGamepad::STICK_LEFT, TVector2(0.9f, -0.1f));
    // Scripted buttons and sticks show on the pad from this poll on, as with the mouse.
    pads.Poll();
    EXPECT_EQ(pads.GetGamepad(0), &pad);
    EXPECT_EQ(pads.GetGamepad(1), nullptr);
    EXPECT_TRUE(pad.ButtonPressed(TGamepad::PAD_RIGHT));
    EXPECT_TRUE(pad.ButtonDown(TGamepad::PAD_RIGHT));
    EXPECT_EQ(pad.StickDirection(TGamepad::STICK_LEFT), TVector2(0.9f, -0.1f));
    EXPECT_EQ(pad.StickDirection(TGamepad::STICK_RIGHT), TVector2(0, 0));
    // Nothing was scripted since, so the press is over while the hold goes on until a release is
    // scripted.
    pads.Poll();
    EXPECT_FALSE(pad.ButtonPressed(TGamepad::PAD_RIGHT));
    EXPECT_TRUE(pad.ButtonDown(TGamepad::PAD_RIGHT));
    pad.ScriptButton(TGamepad::PAD_RIGHT, false);
    pads.Poll();
    EXPECT_FALSE(pad.ButtonDown(TGamepad::PAD_RIGHT));
    pads.RemoveAll();
}

} // namespace
