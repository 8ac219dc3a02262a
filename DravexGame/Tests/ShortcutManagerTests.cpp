// Key combinations, the shortcut manager, the key-bindings and shortcut
// script files, and the game's shortcut registration.
#include "ConsoleTestSupport.h"
#include "DravexGame/GUI/GameShortcuts.h"
#include "DravexGame/GUI/ShortcutFiles.h"
#include "DravexGame/GUI/ShortcutManager.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Tests/ShortcutFileTestSupport.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/Visuals/EmitterEffects/Weather.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TestSupport/ScratchDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> TLines;

TKeyCombination Key(const char* text) {
    TKeyCombination key;
    key.SetFromText(text);
    return key;
}

std::string Text(const TKeyCombination& key) { return key.GetText().GetData(); }

// Shared by the whole test program, so the fixture's destructor empties it for the next test.
std::vector<std::string> g_Runs;

// A shortcut that notes its runs and the keys it was told.
class TNotingShortcut : public TShortcut {
public:
    using TShortcut::TShortcut;
    // Entries pile up in order, so Told.back() is the latest binding; an unbound shortcut is told
    // the empty combination, which prints as "Key 0".
    void SetKey(const TKeyCombination& key) override { Told.push_back(Text(key)); }
    void Execute() override { g_Runs.push_back(GetName().GetData()); }
    std::vector<std::string> Told;
};

// Gives each test its own keyboard and buffer, which the global shortcut code reads through the
// installed pointer. The destructor destroys the manager before withdrawing the buffer, so
// shortcuts from one test do not reach the next.
class ShortcutTest : public testing::Test {
protected:
    ShortcutTest() : mBuffer(&mKeyboard) { SetShortcutKeyboardBuffer(&mBuffer); }
    ~ShortcutTest() override {
        DestroyShortcutManager();
        SetShortcutKeyboardBuffer(nullptr);
        g_Runs.clear();
    }
    TNotingShortcut* Add(const char* name, const char* key, const char* category = "Game") {
        auto* shortcut = new TNotingShortcut(name, TResource::StrToID(category));
        // The caller keeps a plain pointer for later checks and does not delete it; it must not be
        // used once the manager is destroyed.
        GetShortcutManager().AddShortcut(Key(key), category, shortcut);
        return shortcut;
    }
    // Keys typed in one frame with the modifiers held.
    void Type(std::initializer_list<TKey> keys) {
        for (TKey key : keys) mKeyboard.TypeKey(key);
    }

    // Declared ahead of the buffer because the buffer is constructed with its address, and members
    // are built in declaration order.
    TKeyboard mKeyboard;
    TKeyboardBuffer mBuffer;
    consoletest::TConsoleTyping mConsole;
};

} // namespace

// --- Key combinations ---

TEST(KeyCombination, TextsParseAndPrintInOneGrammar) {
    // One row holds the input text, the expected scan code and modifiers, and the text printed
    // back. Words may be split by spaces or plus signs, and modifiers print in the order Shift,
    // Ctrl, Alt whatever the input order. A null printed text marks a row that yields no key,
    // though a modifier read before the failure stays set, as in "Shift Nonsense".
    struct Case {
        const char* text;
        int32_t key;
        int shift, ctrl, alt;
        const char* printed;
    } cases[] = {
        {"Ctrl+Shift+A", 30, 1, 1, 0, "Shift+Ctrl+A"},
        {"shift control A", 30, 1, 1, 0, "Shift+Ctrl+A"},
        {"Right Ctrl", KEY_RCONTROL, 0, 1, 0, "Right Ctrl"},
        {"Shift Up Arrow", KEY_UP, 1, 0, 0, "Shift+Up Arrow"},
        {"Shift Control Print Screen", KEY_SYSRQ, 1, 1, 0, "Shift+Ctrl+Print Screen"},
        {"Shift Control +", KEY_ADD, 1, 1, 0, "Shift+Ctrl++"},
        {"Control Alt M", 50, 0, 1, 1, "Ctrl+Alt+M"},
        {"Ctrl 1", 2, 0, 1, 0, "Ctrl+1"},
        {"Page Down \r\n", KEY_NEXT, 0, 0, 0, "Page Down"},
        {"Shift", 0, 1, 0, 0, nullptr},
        {"Shift Nonsense", 0, 1, 0, 0, nullptr},
        {"", 0, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        TKeyCombination key = Key(c.text);
        EXPECT_EQ(key.key, c.key) << c.text;
        EXPECT_EQ(key.Shift, c.shift) << c.text;
        EXPECT_EQ(key.Ctrl, c.ctrl) << c.text;
        EXPECT_EQ(key.Alt, c.alt) << c.text;
        if (!c.printed) continue;
        EXPECT_EQ(Text(key), c.printed) << c.text;
        // Parsing the printed form must give an equal combination, since bindings files store this
        // text. "Shift+Ctrl++" is the hard case: its last plus is the key itself, not a separator.
        EXPECT_EQ(Key(Text(key).c_str()), key) << "the printed text parses back: " << c.text;
    }
}

// The constructor takes scan code, Shift, Ctrl, Alt, but comparison looks at Alt before Ctrl. For
// equal scan codes a set modifier sorts ahead of a clear one, so Shift+A precedes Ctrl+Alt+A, and
// plain A comes last. The final check keeps the order strict: a combination is not less than
// itself.
TEST(KeyCombination, OrderIsScanCodeThenShiftAltCtrlSetFirst) {
    EXPECT_LT(TKeyCombination(2, 1, 1, 1), TKeyCombination(3, 0, 0, 0));
    EXPECT_LT(TKeyCombination(30, 1, 0, 0), TKeyCombination(30, 0, 1, 1));
    EXPECT_LT(TKeyCombination(30, 0, 0, 1), TKeyCombination(30, 0, 1, 0));
    EXPECT_LT(TKeyCombination(30, 0, 1, 0), TKeyCombination(30, 0, 0, 0));
    EXPECT_FALSE(TKeyCombination(30, 0, 1, 0) < TKeyCombination(30, 0, 1, 0));
}

// --- The manager ---

TEST_F(ShortcutTest, BindKeyMovesKeysAndReportsWhatMoved) {
    TNotingShortcut* save = Add("QuickSave", "Control S");
    TNotingShortcut* load = Add("QuickLoad", "Control Q");
    TShortcutManager& manager = GetShortcutManager();

    GetConsole()->ClearMessages();
    // QuickLoad takes Ctrl+S from QuickSave and gives up its own Ctrl+Q, so one call changes two
    // shortcuts and leaves Ctrl+Q free. The last argument asks for the console messages compared
    // below.
    manager.BindKey(load, Key("Control S"), true);
    TLines printed;
    for (const auto& message : GetConsole()->GetMessages()) printed.push_back(message.Text.GetData());
    EXPECT_EQ(printed, (TLines{"Key Ctrl+S was bound to QuickSave - now bound to QuickLoad.",
                               "Shortcut QuickLoad was bound to Ctrl+Q."}));
    EXPECT_EQ(save->Told.back(), "Key 0") << "the old holder is told the empty combination";
    EXPECT_EQ(manager.GetShortcutForKey(Key("Control S")), load);
    EXPECT_EQ(manager.GetShortcutForKey(Key("Control Q")), nullptr);

    EXPECT_EQ(mConsole.Type("BindShortcut QuickSave F7"), TLines{"Key F7 now bound to QuickSave."});
    EXPECT_EQ(mConsole.Type("BindShortcut QuickSave F7"), TLines{}) << "its own key: nothing";
    EXPECT_EQ(mConsole.Type("BindShortcut QuickSave"), TLines{"Syntax: BindShortcut <Shortcut> <KeyDescription>"});
    EXPECT_EQ(mConsole.Type("BindShortcut QuickSave Shift"), TLines{"Key Shift not recognised"});
    EXPECT_EQ(mConsole.Type("BindShortcut Nobody F8"), TLines{"Unknown shortcut: Nobody"});
    // The list follows key order, not the order of binding: S has a lower scan code than F7.
    EXPECT_EQ(mConsole.Type("ListBoundShortcuts"), (TLines{"Ctrl+S - QuickLoad", "F7 - QuickSave"}));

    manager.BindKey(save, TKeyCombination(), false);
    EXPECT_EQ(Text(manager.GetKeyForShortcut(save)), "Key 0") << "an empty key only unbinds";
}

TEST_F(ShortcutTest, OneShortcutRunsAFrameAndDisabledCategoriesStayQuiet) {
    Add("First", "A");
    Add("Second", "B");
    Add("Locked", "C", "Debug");
    TShortcutManager& manager = GetShortcutManager();
    manager.SetCategoryEnabled("Debug", false);

    // These are the scan codes of C, A and B. The locked C is taken from the buffer without
    // running anything, A runs and ends the call, and B is left over.
    Type({46, 30, 48});
    EXPECT_TRUE(manager.ProcessKeys(mBuffer));
    EXPECT_EQ(g_Runs, TLines{"First"}) << "C is locked, A runs, B waits";
    // ReadKey also removes B from the buffer, so the last step below sees nothing but Shift+A.
    EXPECT_EQ(mBuffer.ReadKey(), 48) << "the key behind stays in the buffer";

    // The lower-case name still finds "Locked". Running by name does not consult the category
    // switch, unlike a key press.
    EXPECT_EQ(mConsole.Type("ExecuteShortcut locked"), TLines{});
    EXPECT_EQ(g_Runs.back(), "Locked") << "the console runs a locked shortcut";
    EXPECT_EQ(mConsole.Type("ExecuteShortcut"), TLines{"Use ListShortcuts to see a list of available shortcuts"});

    // Held modifiers must match exactly.
    mKeyboard.KeyDown(KEY_LSHIFT);
    mKeyboard.TypeKey(30);
    EXPECT_FALSE(manager.ProcessKeys(mBuffer));
}

TEST_F(ShortcutTest, CheatSequenceUnlocksTheCheatCategory) {
    Add("Secret", "Z", "Cheat");
    TShortcutManager& manager = GetShortcutManager();
    manager.SetCheatCode("ABC");
    manager.SetCategoryEnabled("Cheat", false);

    // No shortcut runs, so a single ProcessKeys call works through the four keys. Z is bound to
    // Secret, but its category is still off, hence the false result.
    Type({30, 30, 48, 44}); // A A B Z: a repeated match keeps the progress
    EXPECT_FALSE(manager.ProcessKeys(mBuffer));
    EXPECT_EQ(manager.GetCheatProgress(), -1) << "Z broke the sequence";
    // The full code switches the category on and sets the progress back to -1, ready for another
    // attempt.
    Type({30, 48, 46});
    manager.ProcessKeys(mBuffer);
    EXPECT_TRUE(manager.IsCategoryEnabled(TResource::StrToID("Cheat")));
    EXPECT_EQ(manager.GetCheatProgress(), -1);
    Type({44});
    EXPECT_TRUE(manager.ProcessKeys(mBuffer));
    EXPECT_EQ(g_Runs, TLines{"Secret"});
}

TEST_F(ShortcutTest, PolledShortcutsAskTheKeyboardWithExactModifiers) {
    RegisterPolledShortcuts();
    mKeyboard.KeyDown(KEY_UP);
    // Poll takes in the new key state and SetModifierState updates the modifiers the buffer holds.
    // Both are repeated after Shift goes down, and in that second poll the arrow counts as held,
    // no longer as newly pressed.
    mKeyboard.Poll();
    mBuffer.SetModifierState();
    EXPECT_TRUE(IsGameShortcutDown(GS_MoveForwards));
    EXPECT_TRUE(WasGameShortcutPressed(GS_MoveForwards));
    mKeyboard.KeyDown(KEY_LSHIFT);
    mKeyboard.Poll();
    mBuffer.SetModifierState();
    EXPECT_FALSE(IsGameShortcutDown(GS_MoveForwards)) << "Shift makes it ZoomIn";
    EXPECT_TRUE(IsGameShortcutDown(GS_ZoomIn));
    EXPECT_FALSE(WasGameShortcutPressed(GS_ZoomIn)) << "the arrow went down a frame earlier";

    // A polled shortcut whose key another takes still answers to it.
    GetShortcutManager().AddCallbackShortcut("Thief", "Game", nullptr, Key("Shift Up Arrow"));
    EXPECT_TRUE(IsGameShortcutDown(GS_ZoomIn));
    // GS_NumPolled is the count, one past the last polled shortcut, and must answer false instead
    // of reading beyond the table.
    EXPECT_FALSE(IsGameShortcutDown(GS_NumPolled));
}

// --- Files ---

namespace {

// Adds a scratch resource tree to the shortcut fixture. Mounting is a separate step so that a test
// can write its files before the banks are added. TearDown shuts the resource manager down before
// the base destructor destroys the shortcuts.
class ShortcutFileTest : public ShortcutTest {
protected:
    void SetUp() override { shortcuttest::BeginShortcutFiles(mDir); }
    void TearDown() override { shortcuttest::EndShortcutFiles(); }
    void Mount() { shortcuttest::MountShortcutFiles(mDir); }
    bool Load(const char* name) {
        // Loading does its work on the shortcut manager as a side effect, so the reference is
        // released at once and just the success is reported.
        TResource* resource = mManager.GetResource(name, 0);
        if (resource) resource->ReleaseRef();
        return resource != nullptr;
    }

    TScratchDir mDir;
    TResourceManager& mManager = static_cast<TResourceManager&>(GetResourceManager());
};

} // namespace

TEST_F(ShortcutFileTest, BindingsWrittenThenReadRestoreTheKeyTable) {
    TNotingShortcut* save = Add("QuickSave", "Control S");
    Add("QuickLoad", "Control Q");
    Add("Pause", "P");
    Mount();
    std::string path = mDir / "DynamicResources/Config/Mine.ksb";
    ASSERT_TRUE(SaveBindings(path.c_str()));
    // Lines come out in scan code order, Q then P then S, neither alphabetical nor in the order
    // added. The first line is a header and "---" closes the list.
    EXPECT_EQ(mDir.ReadFile("DynamicResources/Config/Mine.ksb"),
              "Auto-generated shortcut bindings file. Do not alter unless you, like, really want to\n"
              "QuickLoad:Ctrl+Q\nPause:P\nQuickSave:Ctrl+S\n---");

    // A copy, so it survives the changes below. Moving QuickSave to F5 and then unbinding
    // everything means that an equal table afterwards can only have come from the file.
    TShortcutManager::TKeyTable written = GetShortcutManager().GetKeyTable();
    GetShortcutManager().BindKey(save, Key("F5"), false);
    GetShortcutManager().UnbindAll();
    ASSERT_TRUE(Load("Mine.ksb")) << "the writer told the resource manager";
    EXPECT_EQ(GetShortcutManager().GetKeyTable(), written);
    EXPECT_EQ(save->Told.back(), "Ctrl+S");
}

TEST_F(ShortcutFileTest, ABindingsFileReplacesEveryBindingOnlyOnceRead) {
    TNotingShortcut* save = Add("QuickSave", "Control S");
    TNotingShortcut* load = Add("QuickLoad", "Control Q");
    // The first line is passed over as a header. QUICKSAVE matches without regard to case, but its
    // Shift+F5 gives way to the later F7, and an unreadable key leaves QuickLoad unbound without a
    // message.
    mDir.WriteFile("DynamicResources/Config/Current.ksb", "header without a colon\r\n"
                                                          "QUICKSAVE:Shift+F5\r\n"
                                                          "Nobody:F6\n"
                                                          "QuickLoad:Nonsense\n"
                                                          "QuickSave:F7\n");
    Mount();
    GetConsole()->ClearMessages();
    ASSERT_TRUE(Load("Current.ksb"));
    EXPECT_EQ(GetShortcutManager().GetShortcutForKey(Key("F7")), save) << "read to the end without \"---\"";
    EXPECT_EQ(GetShortcutManager().GetKeyTable().size(), 1u);
    EXPECT_EQ(load->Told.back(), "Key 0") << "a shortcut the file leaves out is unbound";
    ASSERT_EQ(GetConsole()->GetMessages().size(), 1u);
    EXPECT_STREQ(GetConsole()->GetMessages()[0].Text.GetData(), "Unknown shortcut: Nobody");

    // A file that cannot be opened keeps the bindings.
    TKeyboardShortcutBindings bindings;
    // A null stream stands for a file that did not open. The old bindings may be dropped only
    // after that check, or a failed read would leave the player with no keys.
    EXPECT_EQ(bindings.LoadAscii(nullptr).GetCode(), kErrFail);
    EXPECT_EQ(GetShortcutManager().GetShortcutForKey(Key("F7")), save);
}

TEST_F(ShortcutFileTest, ScriptsDefineConsoleShortcutsAndRunTheirOtherLines) {
    // A definition gathers its commands between braces. Rich is complete, Empty has no commands,
    // and Broken meets a command where its brace should be, which ends the definition and runs
    // that line at once.
    mDir.WriteFile("Resource/Cheats.con", "# a comment\n"
                                          "---\n"
                                          "DefineShortcut Rich\n"
                                          "Category = Cheat\n"
                                          "DefaultKey Control Alt R\n"
                                          "{\n"
                                          "   ListBoundShortcuts\n"
                                          "\tExecuteShortcut Nobody\n"
                                          "}\n"
                                          "DefineShortcut=Empty\n"
                                          "{\n"
                                          "}\n"
                                          "DefineShortcut Broken\n"
                                          "ExecuteShortcut\n"
                                          "# the end\n\n\n");
    Mount();
    GetConsole()->ClearMessages();
    ASSERT_TRUE(Load("Cheats.con"));
    TShortcutManager& manager = GetShortcutManager();
    ASSERT_EQ(manager.GetShortcuts().size(), 1u) << "empty and broken definitions make none";
    TShortcut* rich = manager.FindShortcut("Rich");
    ASSERT_NE(rich, nullptr);
    // The text after "=" is kept as it stands, so "Category = Cheat" yields an ID with a leading
    // space, different from the ID of "Cheat".
    EXPECT_EQ(rich->GetCategory(), TResource::StrToID(" Cheat"));
    EXPECT_NE(manager.GetCategory(TResource::StrToID(" Cheat")), nullptr);
    EXPECT_EQ(manager.GetCategory(TResource::StrToID("Cheat")), nullptr);
    EXPECT_EQ(manager.GetShortcutForKey(Key("Control Alt R")), rich);
    EXPECT_EQ(GetConsole()->GetMessages().size(), 1u) << "the line that ended \"Broken\" ran";

    // The body runs line by line: ListBoundShortcuts prints Rich's own binding, then the unknown
    // name Nobody draws the hint. Neither printed while the script was loading.
    EXPECT_EQ(
        mConsole.Type("ExecuteShortcut Rich"),
        (TLines{"Executing: Rich", "Ctrl+Alt+R - Rich", "Use ListShortcuts to see a list of available shortcuts"}));
    // This file exists and has just loaded, so the failure comes from the path in the name.
    // Missing.con gives the same message for a file that is not there.
    EXPECT_EQ(mConsole.Type("ImportShortcuts ../Resource/Cheats.con"), TLines{"Could not import file"});
    EXPECT_EQ(mConsole.Type("ImportShortcuts Missing.con"), TLines{"Could not import file"});
}

TEST_F(ShortcutFileTest, StartUpWritesTheDefaultBindingsBeforeReadingThePlayers) {
    mDir.WriteFile("Resource/Default.con", "");
    // The player's file moves QuickSave to F11 before start-up. Default.ksb must still say Ctrl+S,
    // which holds only if the defaults are written before this file is read.
    mDir.WriteFile("DynamicResources/Config/Current.ksb", "x\nquicksave:F11\n---");
    Mount();
    RegisterGameShortcuts();
    TShortcutManager& manager = GetShortcutManager();
    std::string defaults = mDir.ReadFile("DynamicResources/Config/Default.ksb");
    EXPECT_NE(defaults.find("\nQuickSave:Ctrl+S\n"), std::string::npos);
    EXPECT_NE(defaults.find("\nMoveForwards:Up Arrow\n"), std::string::npos);
    EXPECT_NE(defaults.find("\nToggleDebugCommands:Shift+Ctrl+Alt+D\n"), std::string::npos);
    EXPECT_EQ(manager.GetShortcuts().size(), 92u) << "14 polled and 78 command shortcuts";
    // The index counts from zero, so ToggleConsole is the 22nd shortcut. Registering a shortcut
    // ahead of it shifts this number as well as the total of 92.
    EXPECT_STREQ(manager.GetShortcuts()[21]->GetName().GetData(), "ToggleConsole") << "polled after \"Dialogs\"";

    EXPECT_EQ(manager.GetKeyTable().size(), 1u) << "only QuickSave stays bound, polled ones included";
    EXPECT_EQ(Text(manager.GetKeyForShortcut(manager.FindShortcut("QuickSave"))), "F11");
    mKeyboard.KeyDown(KEY_UP);
    mBuffer.SetModifierState();
    // Reading a bindings file truly unbinds a polled shortcut it leaves out. That differs from
    // losing the key to another shortcut, after which a polled one still answers.
    EXPECT_FALSE(IsGameShortcutDown(GS_MoveForwards));
}

TEST_F(ShortcutFileTest, TheWrittenDefaultBindingsLandInTheDynamicTreeAndAreRead) {
    mDir.WriteFile("Resource/Default.con", "");
    Mount();
    EXPECT_EQ(std::string(GetBindingsPath("Default.ksb").GetData()), mDir / "DynamicResources/Config/Default.ksb");
    RegisterGameShortcuts();
    ASSERT_TRUE(mManager.ResourceExists(TResource::StrToID("Default.ksb"))) << "not refused as a \"..\" path";
    TShortcutManager& manager = GetShortcutManager();
    // Registration has already bound the defaults, so they are cleared first; Ctrl+S can then only
    // come back from the file.
    manager.UnbindAll();
    ASSERT_TRUE(Load("Default.ksb"));
    EXPECT_EQ(Text(manager.GetKeyForShortcut(manager.FindShortcut("QuickSave"))), "Ctrl+S");
}

TEST_F(ShortcutFileTest, MoveToNightTimeFastForwardsTheGameClockToTheOtherPhase) {
    mDir.WriteFile("Resource/Default.con", "");
    Mount();
    RegisterGameShortcuts();
    TGameClock& clock = GetGameClock();
    // The clock starts at 10 * 3600 = 36000 seconds into day 120, in daylight, so the shortcut has
    // a phase to move on from.
    clock.SetDate(MakeGameClockDate(2004, 120, 10 * 3600));
    GetShortcutManager().FindShortcut("MoveToNightTime")->Execute();
    EXPECT_TRUE(clock.IsFastForwarding());
    EXPECT_EQ(clock.GetSpeed(), TGameClock::kFastForwardSpeed);
    // The limit of 200 steps of 0.2, or 40 in total, makes a clock that does not stop by itself
    // fail the checks below instead of hanging the test.
    for (int frame = 0; frame < 200 && clock.IsFastForwarding(); ++frame) clock.Update(0.2f);
    EXPECT_FALSE(clock.IsDay());
    EXPECT_EQ(clock.GetSpeed(), TGameClock::kDefaultSpeed);
}

TEST_F(ShortcutFileTest, TheRainShortcutTogglesTheWeathersRainingFlag) {
    mDir.WriteFile("Resource/Default.con", "");
    Mount();
    RegisterGameShortcuts();
    TShortcut* toggle = GetShortcutManager().FindShortcut("ToggleRainEffect");
    ASSERT_NE(toggle, nullptr);
    toggle->Execute(); // harmless without a level
    // The weather controller is created last, after the effect globals, the effect interface and
    // the particle manager. The shortcut was looked up before any of them existed, so it has to
    // find the controller when it executes.
    CreateSpecialEffectsGlobals(nullptr);
    InitEffectInterface();
    CreateParticleSystemManager(nullptr, nullptr, nullptr);
    CreateWeatherController();
    ASSERT_NE(GetWeatherController(), nullptr);
    EXPECT_FALSE(IsWeatherRaining());
    toggle->Execute();
    EXPECT_TRUE(IsWeatherRaining());
    toggle->Execute();
    EXPECT_FALSE(IsWeatherRaining()) << "twice restores the flag";
    ShutdownEffectInterface();
    DestroyParticleSystemManager();
    DestroySpecialEffectsGlobals();
}

// A plain name stays inside its folder: no separators, drive colon or control characters, and not
// "..". Dots within a name are fine, as in "a..b.con". Windows device names are refused in either
// case and with an extension too, so "CON.con" fails although "Cheats.con" passes.
TEST(ShortcutFileNames, OnlyOneFileNameComponentIsPlain) {
    for (const char* good : {"Cheats.con", "my keys.con", "a..b.con"}) EXPECT_TRUE(IsPlainFileName(good)) << good;
    for (const char* bad :
         {"", "..", "../x.con", "a/b.con", "a\\b.con", "C:x.con", "con", "CON.con", "lpt1.txt", "a\tb.con"})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
}
