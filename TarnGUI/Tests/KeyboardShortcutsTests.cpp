// Keyboard shortcuts: the registry of named functions, targets, the tables
// of 16 modifier states by 256 keys, their text files and key events.
//
// The registry lives for the whole process and only grows, so every test
// names its types after itself and never sees another test's functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "TarnBase/Resources/ResourceManager.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Tests/FileTestSupport.h"
#include "TarnGUI/Framework/KeyboardShortcuts.h"
#include "TarnGUI/Framework/ShortcutTarget.h"

namespace {

typedef TShortcutFunctions::TName TName;

// IDs ignore case, so ID("zoomin") and ID("ZoomIn") name the same function.
uint32_t ID(const std::string& name) { return TResource::StrToID(name.c_str()); }

// A type name of the running test's own.
std::string Type(const char* suffix) {
    // gtest knows a current test only while one runs, so this must not be called from a static
    // initialiser. Fixture members are fine, as the fixture is built within its test.
    return std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix;
}

// One function to offer. The release flag may be left out and is then false, which makes the
// function fire on presses only.
struct TSpec {
    std::string mType;
    const char* mFunction;
    bool mFireOnRelease = false;
};

// A target offering the given functions; remembers what fired.
class TRecordingTarget : public TShortcutTarget {
public:
    // The position in the list becomes the index that OnShortcut receives. Register comes last
    // because it reads the specifiers, which have to be filled in by then.
    explicit TRecordingTarget(std::initializer_list<TSpec> specs) {
        mNumShortcuts = static_cast<int32_t>(specs.size());
        mShortcuts = new TShortcutSpecifier[specs.size()];
        int i = 0;
        for (const TSpec& spec : specs)
            mShortcuts[i++].Initialize(spec.mType.c_str(), spec.mFunction, spec.mFireOnRelease);
        GetShortcutFunctions().Register(this);
    }
    // Keeps the order of the events and not just their number, so tests can compare whole
    // sequences.
    void OnShortcut(uint8_t index) override { mFired.push_back(index); }

    std::vector<int> mFired;
};

// Returns null when the type is unknown or does not contain the function.
TShortcutFunction* Find(const std::string& type, const char* function) {
    return GetShortcutFunctions().GetShortcut(ID(type), TResource::StrToID(function));
}

std::string Saved(TKeyboardShortcuts& table) {
    TMemorySink sink;
    EXPECT_EQ(table.SaveAscii(sink.Get()).GetCode(), kErrOk);
    return sink.Text();
}

// Expects success even for text with broken records: these are reported and skipped, and only a
// file that cannot be read fails the load.
void Load(TKeyboardShortcuts& table, const std::string& text) {
    TMemoryText file(text);
    EXPECT_EQ(table.LoadAscii(file.Get()).GetCode(), kErrOk);
}

// Comparing pointers is enough, because tables refer to the registry's one object for each
// function.
bool SameBindings(const TKeyboardShortcuts& a, const TKeyboardShortcuts& b) {
    for (int m = 0; m < TKeyboardShortcuts::kNumModifierStates; ++m)
        for (int k = 0; k < TKeyboardShortcuts::kNumKeys; ++k)
            if (a.GetShortcut(k, m) != b.GetShortcut(k, m)) return false;
    return true;
}

// --- Registry and targets ---

TEST(ShortcutRegistry, GroupsFunctionsByTypeIgnoringCaseAndKeepsTheFirstSpelling) {
    TShortcutFunctions& registry = GetShortcutFunctions();
    // Types of earlier tests are still registered, so positions are counted from here. New types
    // are appended: Camera lands at typesBefore and Game at typesBefore + 1.
    int typesBefore = registry.GetNumTypes();
    std::string camera = Type("Camera"), game = Type("Game");
    TRecordingTarget target({{camera, "ZoomIn"}, {game, "Pause", true}, {camera, "ZoomOut"}});

    ASSERT_EQ(registry.GetNumTypes(), typesBefore + 2);
    EXPECT_EQ(registry.GetTypeID(typesBefore), ID(camera));
    EXPECT_EQ(registry.GetType(typesBefore + 1)->mName, TName(game.c_str()));
    TLibVector<TShortcutFunction*>* functions = registry.GetFunctionsByType(typesBefore);
    ASSERT_EQ(functions->size(), 2u);
    EXPECT_EQ((*functions)[1]->mName, TName("ZoomOut"));
    // The index is the position in the target's own list. ZoomOut is second among the Camera
    // functions but third in what the target offers.
    EXPECT_EQ((*functions)[1]->mIndex, 2);

    TShortcutFunction* pause = Find(game, "pAUSE");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->mName, TName("Pause"));
    EXPECT_EQ(pause->mTarget, &target);
    EXPECT_EQ(pause->mIndex, 1);
    EXPECT_TRUE(pause->mFireOnRelease);
    EXPECT_EQ(Find(game, "ZoomIn"), nullptr); // the right name in the wrong type
    EXPECT_EQ(Find(Type("Nowhere"), "Pause"), nullptr);

    // Accessors outside the registry answer nothing rather than read past it.
    EXPECT_EQ(registry.GetType(-1), nullptr);
    EXPECT_EQ(registry.GetFunctionsByType(registry.GetNumTypes()), nullptr);
    EXPECT_EQ(registry.GetTypeID(registry.GetNumTypes()), 0u);
    EXPECT_EQ(target.GetShortcut(3), nullptr);
}

TEST(ShortcutRegistry, ALiveTargetKeepsItsFunctionsUntilItGoes) {
    std::string game = Type("Game");
    auto first = std::make_unique<TRecordingTarget>(std::initializer_list<TSpec>{{game, "Pause"}});
    // Offers Pause as its index 1 while the first target holds it. Neither the holder nor the
    // registered spelling changes.
    auto second = std::make_unique<TRecordingTarget>(std::initializer_list<TSpec>{{game, "Save"}, {game, "PAUSE"}});
    TShortcutFunction* pause = Find(game, "Pause");
    EXPECT_EQ(pause->mTarget, first.get());
    EXPECT_EQ(pause->mName, TName("Pause"));

    // A third target that offered the name and went away must not take it
    // from the one that holds it.
    { TRecordingTarget passing({{game, "Pause"}}); }
    EXPECT_EQ(pause->mTarget, first.get());

    // Only the link to the target is cleared. The function object stays, so pointers held by
    // tables remain valid.
    first.reset();
    EXPECT_EQ(pause->mTarget, nullptr);
    EXPECT_EQ(Find(game, "Pause"), pause); // functions are never removed

    // Registering again, the second target gets it under its own index.
    GetShortcutFunctions().Register(second.get());
    EXPECT_EQ(pause->mTarget, second.get());
    EXPECT_EQ(pause->mIndex, 1);
    second.reset();
    EXPECT_EQ(Find(game, "Save")->mTarget, nullptr);
}

// Modifiers are written in the fixed order Ctrl, Shift, Alt, Win, whatever bits are combined; 15
// sets all four. The text is appended, so what the caller put in front stays.
TEST(ShortcutRegistry, ShortcutStringsNameModifiersThenTheKey) {
    struct TCase {
        int key, modifiers;
        const char* text;
    } cases[] = {
        {KEY_RETURN, 0, "Return"},
        {25, MOD_CTRL, "Ctrl+P"},
        {59, MOD_SHIFT | MOD_ALT, "Shift+Alt+F1"},
        {KEY_UP, 15, "Ctrl+Shift+Alt+Win+Up Arrow"},
        {KEY_SPACE, MOD_WIN, "Win+Space"},
    };
    for (const TCase& c : cases) {
        TName text("Bind ");
        TShortcutFunctions::CreateShortcutString(text, c.key, c.modifiers);
        EXPECT_EQ(text, TName((std::string("Bind ") + c.text).c_str())) << c.text;
    }
}

// --- Tables ---

class KeyboardShortcutsTest : public testing::Test {
protected:
    // The order of the members matters. The names are needed to build the target, the target has
    // to register before Find can return its functions, and the table is destroyed first.
    std::string mGame = Type("Game"), mCamera = Type("Camera");
    // The indices that show up in mFired: Pause is 0, Scroll is 1 and ZoomIn is 2.
    TRecordingTarget mTarget{{mGame, "Pause"}, {mGame, "Scroll", true}, {mCamera, "ZoomIn"}};
    TShortcutFunction* mPause = Find(mGame, "Pause");
    TShortcutFunction* mScroll = Find(mGame, "Scroll");
    TShortcutFunction* mZoom = Find(mCamera, "ZoomIn");
    TKeyboardShortcuts mTable;
};

TEST_F(KeyboardShortcutsTest, BindingMovesAFunctionAndReportsWhatItDisplaced) {
    EXPECT_EQ(mTable.GetFunctionLookup(), &GetShortcutFunctions());
    // The result is the other function that had to give way. It is null for an empty entry and
    // also when the same function is already there.
    EXPECT_EQ(mTable.SetShortcut(25, 0, mPause), nullptr);
    EXPECT_EQ(mTable.SetShortcut(25, 0, mPause), nullptr); // already there
    // A function has at most one entry in a table, so binding it elsewhere clears the old place.
    EXPECT_EQ(mTable.SetShortcut(KEY_SPACE, MOD_CTRL, mPause), nullptr);
    EXPECT_EQ(mTable.GetShortcut(25, 0), nullptr); // moved, not copied
    EXPECT_EQ(mTable.GetShortcut(KEY_SPACE, MOD_CTRL), mPause);

    // The same operation by type and function ID, which is how names from a file can be resolved.
    EXPECT_EQ(mTable.SetShortcut(KEY_SPACE, MOD_CTRL, ID(mCamera), TResource::StrToID("zoomin")), mPause);
    EXPECT_EQ(mTable.GetShortcut(KEY_SPACE, MOD_CTRL), mZoom);
    // IDs no target ever registered clear the entry.
    EXPECT_EQ(mTable.SetShortcut(KEY_SPACE, MOD_CTRL, ID(mCamera), TResource::StrToID("Nothing")), mZoom);
    EXPECT_EQ(mTable.GetShortcut(KEY_SPACE, MOD_CTRL), nullptr);

    mTable.SetShortcut(1, 1, mScroll);
    mTable.ClearShortcut(mScroll);
    EXPECT_EQ(mTable.GetShortcut(1, 1), nullptr);

    // Outside the 16 x 256 table nothing is read or written.
    mTable.SetShortcut(0, 0, mPause);
    // Each pair is just outside one end of a range. In a flat array of 16 x 256 entries, key 256
    // with state 0 would otherwise land on key 0 of state 1.
    for (auto [key, modifiers] : {std::pair{-1, 0}, {256, 0}, {0, 16}, {0, -1}}) {
        EXPECT_EQ(mTable.SetShortcut(key, modifiers, mPause), nullptr);
        EXPECT_EQ(mTable.GetShortcut(key, modifiers), nullptr);
    }
    // Binding normally takes the function off its old entry, so the range check has to come before
    // that, or a refused call would still unbind Pause.
    EXPECT_EQ(mTable.GetShortcut(0, 0), mPause);
}

TEST_F(KeyboardShortcutsTest, ShortcutsOfATypeComeInModifierThenKeyOrderAndAreAppended) {
    // Key 200 with state 0 comes before key 5 with state 3, as the modifier state is compared
    // first. ZoomIn is of another type and does not appear.
    mTable.SetShortcut(200, 0, mScroll);
    mTable.SetShortcut(5, 3, mPause);
    mTable.SetShortcut(7, 0, mZoom);
    TShortcutFunctions& registry = GetShortcutFunctions();
    int game = -1;
    // The position of a type depends on which tests ran before, so it is searched for by ID.
    for (int i = 0; i < registry.GetNumTypes(); ++i)
        if (registry.GetTypeID(i) == ID(mGame)) game = i;
    ASSERT_GE(game, 0);

    TLibVector<TShortcutWithKeypress> found;
    mTable.GetShortcutsOfType(game, found);
    // The second call adds to the list without clearing it: two entries become four, the same pair
    // twice.
    mTable.GetShortcutsOfType(game, found);
    ASSERT_EQ(found.size(), 4u);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(found[2 * pass].mFunction, mScroll);
        EXPECT_EQ(found[2 * pass].mKey, 200);
        EXPECT_EQ(found[2 * pass].mModifierState, 0);
        EXPECT_EQ(found[2 * pass + 1].mFunction, mPause);
        EXPECT_EQ(found[2 * pass + 1].mModifierState, 3);
    }
    // A type index past the end adds nothing.
    mTable.GetShortcutsOfType(registry.GetNumTypes(), found);
    EXPECT_EQ(found.size(), 4u);
}

TEST_F(KeyboardShortcutsTest, KeyEventsFireTheBoundTargetPressesAlwaysReleasesWhenAsked) {
    mTable.SetShortcut(25, MOD_CTRL, mPause);
    mTable.SetShortcut(KEY_UP, 0, mScroll);
    // Fires Pause, index 0. Its release and the press without Ctrl add nothing.
    mTable.ActivateShortcut({25, true}, MOD_CTRL);
    mTable.ActivateShortcut({25, false}, MOD_CTRL); // Pause ignores releases
    mTable.ActivateShortcut({25, true}, 0);         // another modifier state
    // Scroll asks for releases too, so press and release both fire index 1. The last two events
    // are outside the table, which gives 0, 1, 1 in all.
    mTable.ActivateShortcut({KEY_UP, true}, 0);
    mTable.ActivateShortcut({KEY_UP, false}, 0);
    mTable.ActivateShortcut({300, true}, 0);
    mTable.ActivateShortcut({KEY_UP, true}, 99);
    EXPECT_EQ(mTarget.mFired, (std::vector<int>{0, 1, 1}));
}

TEST_F(KeyboardShortcutsTest, FunctionsOfADestroyedTargetStayBoundAndDoNothing) {
    std::string type = Type("Dialog");
    auto dialog = std::make_unique<TRecordingTarget>(std::initializer_list<TSpec>{{type, "Close", true}});
    TShortcutFunction* close = Find(type, "Close");
    mTable.SetShortcut(KEY_ESCAPE, 0, close);
    mTable.ActivateShortcut({KEY_ESCAPE, false}, 0);
    EXPECT_EQ(dialog->mFired, std::vector<int>{0});
    // The table is not told that the target goes. It still refers to the function, whose target is
    // now null.
    dialog.reset();

    // Firing has to check for a null target first; the press is dropped and the binding stays.
    mTable.ActivateShortcut({KEY_ESCAPE, true}, 0);
    EXPECT_EQ(mTable.GetShortcut(KEY_ESCAPE, 0), close);
    // Records hold names, not targets, so a binding without a live target is still saved. It works
    // again once a target registers the name.
    EXPECT_NE(Saved(mTable).find("Function=Close\nType=" + type + "\nKey=1\nModifierState=0\n\n"), std::string::npos);
}

// Only references to the registry's functions are copied, so both tables name the same objects and
// fire the same targets.
TEST_F(KeyboardShortcutsTest, CopiesHoldTheSameBindings) {
    mTable.SetShortcut(9, 9, mZoom);
    TKeyboardShortcuts copy(mTable);
    EXPECT_TRUE(SameBindings(copy, mTable));
    TKeyboardShortcuts assigned;
    assigned = mTable;
    EXPECT_EQ(assigned.GetShortcut(9, 9), mZoom);
    EXPECT_EQ(assigned.GetFunctionLookup(), mTable.GetFunctionLookup());
}

// --- Files ---

TEST_F(KeyboardShortcutsTest, AnEmptyTableIsJustTheTwoMappingLines) {
    // Both lines are written even with nothing between them, while records are left out entirely.
    EXPECT_EQ(Saved(mTable), "----------KEY MAPPINGS----------\n---------END MAPPINGS----------\n");
}

TEST_F(KeyboardShortcutsTest, SavesRecordsThenAListingAndReadsThemBackEqual) {
    mTable.SetShortcut(KEY_UP, MOD_SHIFT, mScroll);
    mTable.SetShortcut(25, MOD_CTRL | MOD_ALT, mPause);
    mTable.SetShortcut(0, 0, mZoom);
    std::string text = Saved(mTable);
    // Records come in modifier order, 0, 2, 5, and not in the order of binding. The listing
    // repeats them for a human reader, and a key without a name is shown by its number.
    EXPECT_EQ(text, "Function=ZoomIn\nType=" + mCamera +
                        "\nKey=0\nModifierState=0\n\n"
                        "Function=Scroll\nType=" +
                        mGame +
                        "\nKey=200\nModifierState=2\n\n"
                        "Function=Pause\nType=" +
                        mGame +
                        "\nKey=25\nModifierState=5\n\n"
                        "----------KEY MAPPINGS----------\n"
                        "Key 0: ZoomIn\nShift+Up Arrow: Scroll\nCtrl+Alt+P: Pause\n"
                        "---------END MAPPINGS----------\n");

    TKeyboardShortcuts loaded;
    // Set up before loading to show that a file written by SaveAscii is read back without a single
    // report, listing included.
    TDebugCapture capture;
    Load(loaded, text);
    EXPECT_TRUE(SameBindings(loaded, mTable));
    EXPECT_EQ(capture.Text(), "");
    // Saving what was loaded gives the same text, so repeated saving does not change a file.
    EXPECT_EQ(Saved(loaded), text);
}

TEST_F(KeyboardShortcutsTest, ReadingResolvesNamesAndAppliesRecordsOverTheTable) {
    mTable.SetShortcut(50, 0, mZoom); // kept: no record touches it
    mTable.SetShortcut(51, 0, mScroll);
    // Lines that start no record are passed over, and both kinds of line ending are accepted.
    // Pause is first put on key 10 with state 1 and then moved by the later record to key 20 with
    // state 8.
    Load(mTable, "a comment line\r\n"
                 "Function=pause\r\nType=" +
                     mGame +
                     "\r\nKey=10\r\nModifierState=1\r\n\r\n"
                     "Function=Ghost\nType=" +
                     mGame +
                     "\nKey=51\nModifierState=0\n\n" // never registered
                     "Function=PAUSE\nType=" +
                     mGame +
                     "\nKey=20\nModifierState=8\n\n"
                     "----------KEY MAPPINGS----------\n"
                     "Function=ZoomIn\nType=" +
                     mCamera + "\nKey=60\nModifierState=0\n");
    EXPECT_EQ(mTable.GetShortcut(10, 1), nullptr); // the later record wins
    EXPECT_EQ(mTable.GetShortcut(20, 8), mPause);
    EXPECT_EQ(mTable.GetShortcut(51, 0), nullptr); // cleared by the unknown name
    EXPECT_EQ(mTable.GetShortcut(50, 0), mZoom);
    EXPECT_EQ(mTable.GetShortcut(60, 0), nullptr);                        // past the listing line
    // The file spelt it PAUSE, but saving takes the name from the registry.
    EXPECT_NE(Saved(mTable).find("Function=Pause\n"), std::string::npos); // spelt as registered
}

TEST_F(KeyboardShortcutsTest, BrokenRecordsAreReportedWithTheirLineAndSkipped) {
    struct TCase {
        const char* what;
        std::string text;
        const char* error;
    } cases[] = {
        {"no key number", "Function=Pause\nType=" + mGame + "\nKey=\nModifierState=0\n",
         "Error in ManagedFileBuf at line 3: 'Key=' gives no key code from 0 to 255 for function 'Pause'"},
        {"key past the table", "\nFunction=Pause\nType=" + mGame + "\nKey=256\nModifierState=0\n",
         "at line 4: 'Key=256' gives no key code"},
        {"negative key", "Function=Pause\nType=" + mGame + "\nKey=-1\nModifierState=0\n", "at line 3: 'Key=-1'"},
        {"modifier past the table", "Function=Pause\nType=" + mGame + "\nKey=5\nModifierState=16\n",
         "at line 4: 'ModifierState=16' gives no modifier state from 0 to 15"},
        {"modifier not a number", "Function=Pause\nType=" + mGame + "\nKey=5\nModifierState=Ctrl\n",
         "at line 4: 'ModifierState=Ctrl' gives no modifier state"},
        {"file ends inside", "Function=Pause\nType=" + mGame + "\n",
         "at line 1: the record of function 'Pause' ends before its \"Key=\" line"},
        {"listing line inside", "Function=Pause\n----------KEY MAPPINGS----------\nKey=5\nModifierState=0\n",
         "at line 2: the record of function 'Pause' has no \"Type=\" line before this one"},
    };
    for (const TCase& c : cases) {
        TKeyboardShortcuts table;
        // Some of the broken records name key 5. If a bad modifier state were read as 0, Pause
        // would replace ZoomIn here.
        table.SetShortcut(5, 0, mZoom);
        TDebugCapture capture;
        Load(table, c.text);
        EXPECT_NE(capture.Text().find(c.error), std::string::npos) << c.what << ": " << capture.Text();
        EXPECT_EQ(table.GetShortcut(5, 0), mZoom) << c.what;
        TLibVector<TShortcutWithKeypress> all;
        // Goes through every registered type, so a binding made anywhere in the table by a broken
        // record would raise the count above one.
        for (int i = 0; i < GetShortcutFunctions().GetNumTypes(); ++i) table.GetShortcutsOfType(i, all);
        EXPECT_EQ(all.size(), 1u) << c.what;
    }
}

TEST_F(KeyboardShortcutsTest, ARecordCutShortDoesNotSwallowTheNextOne) {
    TDebugCapture capture;
    Load(mTable, "Function=Pause\nType=" + mGame +
                     "\n"
                     "Function=ZoomIn\nType=" +
                     mCamera + "\nKey=12\nModifierState=2\n");
    EXPECT_EQ(mTable.GetShortcut(12, 2), mZoom);
    EXPECT_EQ(mPause, Find(mGame, "Pause"));
    EXPECT_NE(capture.Text().find("at line 3: the record of function 'Pause' has no \"Key=\" line"), std::string::npos)
        << capture.Text();
}

TEST_F(KeyboardShortcutsTest, FilesThatCannotBeOpenedFailAndLeaveTheTable) {
    mTable.SetShortcut(3, 0, mPause);
    // Never opened, so it stands for a file that could not be. Loading has to notice this before
    // it touches the table, and a null file is treated the same.
    TManagedFileBuf closed;
    EXPECT_EQ(mTable.LoadAscii(&closed).GetCode(), kErrFail);
    EXPECT_EQ(mTable.SaveAscii(&closed).GetCode(), kErrFail);
    EXPECT_EQ(mTable.LoadAscii(nullptr).GetCode(), kErrFail);
    EXPECT_EQ(mTable.GetShortcut(3, 0), mPause);
    EXPECT_EQ(mTable.LoadBinary(&closed).GetCode(), kErrFail);
    EXPECT_EQ(mTable.SaveBinary(&closed).GetCode(), kErrFail);
}

// --- The resource factory and the resource manager ---

TEST(KeyboardShortcutsFactory, AnswersForTheAsciiOnlyTableResource) {
    TKeyboardShortcutsFactory& factory = TKeyboardShortcuts::mFactory;
    EXPECT_EQ(factory.GetTypeID(), TResource::StrToID("TKeyboardShortcuts"));
    EXPECT_EQ(factory.GetTypeName(), TName("TKeyboardShortcuts"));
    EXPECT_EQ(factory.GetVersion(true), 0);
    EXPECT_EQ(factory.GetVersion(false), 0);
    EXPECT_TRUE(factory.IsAsciiVersioned());
    EXPECT_TRUE(factory.HasAsciiForm());
    EXPECT_FALSE(factory.IsCompilable());
    EXPECT_FALSE(factory.HasDependencies());
    TResource* table = factory.Create();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetFactory(), &factory);
    // Version 3 is accepted although the factory's own version is 0.
    EXPECT_TRUE(table->IsValidVersion(3, false));
    TLibVector<TDependency> dependencies;
    table->GetDependencies(dependencies);
    EXPECT_TRUE(dependencies.empty());
    // What Create made goes back through the same factory, and a null table is accepted.
    factory.Destroy(table);
    factory.Destroy(nullptr);
}

TEST_F(KeyboardShortcutsTest, TheResourceManagerLoadsATableByName) {
    typedef TResourceManager_I::TName TBankName;
    TResourceManager& manager = static_cast<TResourceManager&>(GetResourceManager());
    TScratchDir dir;
    // The manager is shared by the process. The factory and the use of source files are set before
    // the bank is added, so that the rule's type can be resolved.
    manager.Initialise();
    manager.RegisterFactory(&TKeyboardShortcuts::mFactory);
    manager.SetUseSourceResources(true);
    // The part of the path matched by the star becomes $1 in the tag, so src/Game.ksc is known as
    // Game.ksc.
    dir.WriteFile("rules.rre", "PATHRULE \"./<*>.ksc\" Tag=\"$1.ksc\" Type=\"TKeyboardShortcuts\"\n");
    // The type is this test's own, and the fixture has already registered Pause under it. A name
    // unknown at load time would leave the entry empty.
    dir.WriteFile("src/Game.ksc", "Function=Pause\nType=" + mGame + "\nKey=25\nModifierState=0\n\n");
    ASSERT_NE(
        manager.AddBank(0, TBankName((dir / "src").c_str()), TBankName((dir / "rules.rre").c_str()), true, TBankName()),
        nullptr);
    // Asked for in lower case, as resource names ignore case too.
    TResource* resource = manager.GetResource("game.ksc", 1);
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(resource->GetFactory(), &TKeyboardShortcuts::mFactory);
    // The cast relies on the factory check above, which ends the test if the resource is of
    // another kind.
    auto* table = static_cast<TKeyboardShortcuts*>(resource);
    EXPECT_EQ(table->GetShortcut(25, 0), mPause);
    table->ActivateShortcut({25, true}, 0);
    EXPECT_EQ(mTarget.mFired, std::vector<int>{0});
    // The reference goes back before Shutdown, while the manager is still there to receive it. The
    // factory is unregistered last so that later tests find the manager without it.
    resource->ReleaseRef(nullptr);
    manager.Shutdown();
    manager.UnregisterFactory(&TKeyboardShortcuts::mFactory);
}

} // namespace
