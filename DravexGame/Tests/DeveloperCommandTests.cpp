// The developer console commands: a new island from pattern pieces, the
// stopwatch, watching entities and groups, and the class-ID registry.
#include "DravexGame/GUI/RoomPlan.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/General/Runtime/Parameters.h"
#include "TarnBase/General/Time.h"
#include "TarnBase/Tests/ResourceManagerTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

using selectiontest::SelectOnly;

namespace fs = std::filesystem;
using consoletest::TConsoleTyping;
// What a typed command printed, one string a line. Comparing with TLines{} asserts that it printed
// nothing.
typedef std::vector<std::string> TLines;

// --- CreateIsland ---

// Island pieces and a description table mounted as resources; the working
// directory is a scratch tree's bin/, so the layout directory is
// <root>/DynamicResources/Layouts.
class ResourceCommandTest : public mgrtest::TManagerFixture {
protected:
    // The order matters: the factory and the source files must be there before Mount, and the
    // directories before chdir. The grid is released at the end so that a test starts without one,
    // which decides whether CreateIsland writes a layout or stamps pieces.
    void SetUp() override {
        TManagerFixture::SetUp();
        mManager.RegisterFactory(TPatternSet::mFactory);
        // The tag is the file's name, so a set's ID is that of "Corner.pat" or "Side.pat".
        // Placements depends on this to tell the two apart.
        mDir.WriteFile("rules.rre", "PATHRULE \"./<*.pat>\" Tag=\"$1\" Type=\"TPatternSet\"\n"
                                    "PATHRULE \"./<*.ini>\" Tag=\"$1\" Type=\"TNote\"\n");
        // A corner 2 wide and 3 high (the set keeps that size for every
        // turn) and a side segment 3 wide and 1 high.
        mDir.WriteFile("src/Corner.pat", "FullRotationSymmetry\nTilePattern=2,3 for 1\n*,*\n*,*\n*,*\n");
        mDir.WriteFile("src/Side.pat", "FullRotationSymmetry\nTilePattern=3,1 for 1\n*,*,*\n");
        // Other.pat is listed as a second corner but has no file; the stamping test expects pieces
        // of Corner.pat alone.
        mDir.WriteFile("src/Beach.ini", "// pieces of a beach\nSide.pat, Edge, 1\nCorner.pat, corner, 0\n"
                                        "Other.pat, corner, 0\n");
        // A corner without an Edge line: not enough for an island, so CreateIsland has to fail
        // with it.
        mDir.WriteFile("src/NoSide.ini", "Corner.pat, corner, 0\n");
        // Row 61020 matches the description the patch test adds. Row 61099 and the column Unknown
        // match nothing there, and loading has to pass over them without a message.
        mDir.WriteFile("src/Patch.ini", "ID,ObjName,Unknown\n61020,Renamed,\n61099,Other,\n");
        Mount(false);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        mOldCwd = cwd;
        fs::create_directories(Root() / "bin");
        fs::create_directories(Root() / "Resource");
        fs::create_directories(Layouts());
        ASSERT_EQ(chdir((Root() / "bin").c_str()), 0);
        worldtest::AddSceneryDescription(1, "Edge"); // what the pieces place
        ReleaseWorldGrid();
        SetGameGuiController(&mController);
    }
    // Entities go before the grid they stand on and the descriptions they use, and the pattern
    // sets before their factory. The DF_ flags and the working directory belong to the whole
    // process, so without the resets they would carry over into later tests.
    void TearDown() override {
        SetGameGuiController(nullptr);
        DestroyAllEntities();
        ReleaseWorldGrid();
        worldtest::ClearDescriptions();
        DF_LevelDesign = false;
        DF_BuildInstantObjects = false;
        DF_BuildInstant = false;
        ReleaseAllPatternSets();
        mManager.UnregisterFactory(TPatternSet::mFactory);
        ResetKeywordLine();
        EXPECT_EQ(chdir(mOldCwd.c_str()), 0);
        TManagerFixture::TearDown();
    }
    fs::path Root() const { return fs::path(mDir.Path()) / "root"; }
    fs::path Layouts() const { return Root() / "DynamicResources" / "Layouts"; }
    // The blank layout text of a width and height.
    static std::string Blank(int width, int height) {
        // Commas stand between squares, not after the last, so a row of n squares has 7n - 1
        // characters: two squares give "21501A,21501A", 13 characters.
        std::string row;
        for (int column = 0; column < width; ++column) row += column ? ",21501A" : "21501A";
        std::string text = "GridDimensions=" + std::to_string(width) + "," + std::to_string(height) + "\n";
        for (int i = 0; i < height; ++i) text += row + "\n";
        // The extra line break leaves an empty line after the last row, which the file comparison
        // expects as well.
        return text + "\n";
    }
    // The pieces the stamping placed (description 1), one line a pattern
    // application, in the order they were made.
    static std::vector<std::string> Placements() {
        // The table gives no useful order, so the entity ID is kept beside each text. Sorting the
        // pairs by ID brings back the order of creation.
        std::vector<std::pair<uint32_t, std::string>> found;
        EntityHashTable.ForEach([&](TEntity* entity) {
            const TPatternMatchData* placed = GetPatternPlacement(entity);
            if (!entity->IsActive() || !placed || !placed->GetPatternSet()) return;
            TPatternSet* set = placed->GetPatternSet();
            // The turn is found by comparing pattern pointers with the set's four. A result of
            // "r4" would mean that none of them matched.
            int rotation = 0;
            while (rotation < 4 && set->FindPattern(rotation) != placed->GetPattern()) ++rotation;
            // A set other than Corner.pat is called "Side" without a further check, so a third
            // kind of piece would need its own name here.
            found.push_back({entity->GetEntityID(),
                             std::string(set->GetOwnID() == TResource::StrToID("Corner.pat") ? "Corner" : "Side") +
                                 " r" + std::to_string(rotation) + " " + std::to_string(placed->GetColumn()) + "," +
                                 std::to_string(placed->GetRow())});
        });
        std::sort(found.begin(), found.end());
        // Pieces placed by one application give the same text, for example "Corner r0 0,5" for
        // different squares of a 2 by 3 corner. The first is kept and the order stays, which a
        // sort followed by unique would lose.
        std::vector<std::string> out;
        for (const auto& piece : found)
            if (std::find(out.begin(), out.end(), piece.second) == out.end()) out.push_back(piece.second);
        return out;
    }

    TConsoleTyping mConsole;
    TWorldGuiController mController;
    std::string mOldCwd;
};

// There is no grid yet, so the command writes a file and stamps nothing. The sides are rounded
// down and the size built up again: 5 + 2 x 3 = 11 across and 5 + 1 x 3 = 8 down, not the 12 and 9
// asked for.
TEST_F(ResourceCommandTest, AGridOfOtherDimensionsGetsABlankLayoutOfTheIslandsSize) {
    // Margin 5; (12 - 5) / 3 = 2 sides across, (9 - 5) / 3 = 1 down.
    mConsole.Type("CreateIsland Isle 12 9 Beach");
    EXPECT_EQ(worldtest::ReadWholeFile(Layouts() / "Isle.lay"), Blank(11, 8));
    EXPECT_TRUE(Placements().empty());
    EXPECT_FALSE(DF_LevelDesign);

    // Below the margin the number of sides stays at zero, leaving the bare 5 by 5. An extension
    // already given is kept as typed, where "Isle" got ".lay", and the table's name is found
    // whatever its case.
    mConsole.Type("CreateIsland Small.LAY 1 2 beach.INI");
    EXPECT_EQ(worldtest::ReadWholeFile(Layouts() / "Small.LAY"), Blank(5, 5)) << "no sides below the margin";
}

// The island is again 11 by 8. The corner is 3 high and sits at row 8 - 3 = 5; the sides begin at
// column 2, just past the corner's width, and the next one follows 3 further on at column 5.
TEST_F(ResourceCommandTest, AMatchingGridIsStampedCornersFirstThenTheSides) {
    GetWorldGrid().CreateGrid(11, 20); // the width alone matches
    mConsole.Type("CreateIsland Isle 12 9 Beach");
    EXPECT_FALSE(fs::exists(Layouts() / "Isle.lay"));
    EXPECT_TRUE(DF_LevelDesign);
    EXPECT_TRUE(DF_BuildInstantObjects);
    // The stamping asks for the corners (turns 0 to 3) and then the sides;
    // only the unturned pieces come out of the placement test here (the
    // turned ones are refused).
    EXPECT_EQ(Placements(), (std::vector<std::string>{"Corner r0 0,5", "Side r0 2,0", "Side r0 5,0"}));
}

TEST_F(ResourceCommandTest, BadArgumentsChangeNothing) {
    // Missing arguments and sizes below 1 are dropped without a message, unlike the failures and
    // refusals that follow.
    for (const char* line :
         {"CreateIsland", "CreateIsland Isle 12", "CreateIsland Isle 0 9", "CreateIsland Isle 12 -1"})
        EXPECT_EQ(mConsole.Type(line), TLines{}) << line;
    // Three ways to fail after the arguments are accepted: a table that does not exist, a table
    // without a side, and the default table, which is not mounted here.
    EXPECT_EQ(mConsole.Type("CreateIsland Isle 12 9 Missing"), TLines{"Failed to create island."});
    EXPECT_EQ(mConsole.Type("CreateIsland Isle 12 9 NoSide"), TLines{"Failed to create island."});
    EXPECT_EQ(mConsole.Type("CreateIsland Isle 12 9"), TLines{"Failed to create island."}) << "no TropicalBeach";
    // Names that carry a path are refused for the layout and for the table alike. The rfind from
    // position 0 tests that the line starts with "Refused"; the rest of the wording is left open.
    for (const char* line :
         {"CreateIsland ../Isle 12 9 Beach", "CreateIsland /tmp/Isle 12 9 Beach", "CreateIsland Isle 12 9 ../Beach"})
        EXPECT_EQ(mConsole.Type(line).at(0).rfind("Refused", 0), 0u) << line;
    EXPECT_TRUE(fs::is_empty(Layouts()));
    // "../Isle" would have landed one directory above the layouts, where the check for an empty
    // directory does not look.
    EXPECT_FALSE(fs::exists(Layouts().parent_path() / "Isle.lay"));
    EXPECT_FALSE(DF_LevelDesign);
}

// The level reader takes rows of up to 4,095 characters (seven a blank
// square) and sides of up to 1,024 squares: larger islands are refused, not
// written.
TEST_F(ResourceCommandTest, AnIslandTheLevelReaderCouldNotReadBackIsRefused) {
    // Wide comes to 5 + 198 x 3 = 599 squares, a row of 599 x 7 - 1 = 4,192 characters. Tall comes
    // to 5 + 365 x 3 = 1,100 squares down. Each breaks one limit while its other side stays small.
    for (const char* line : {"CreateIsland Wide 600 9 Beach", "CreateIsland Tall 12 1100 Beach"})
        EXPECT_EQ(mConsole.Type(line).at(0).rfind("Refused", 0), 0u) << line;
    EXPECT_TRUE(fs::is_empty(Layouts()));
    // (586 - 5) / 3 = 193 sides: 584 squares, a row of 584 x 7 - 1 = 4,087.
    EXPECT_EQ(mConsole.Type("CreateIsland Widest 586 9 Beach"), TLines{});
    const std::string written = worldtest::ReadWholeFile(Layouts() / "Widest.lay");
    EXPECT_EQ(written.rfind("GridDimensions=584,", 0), 0u);
    // The first row starts after the header's line break, and the distance to the next break is
    // its length without the break itself.
    const size_t row = written.find('\n') + 1;
    EXPECT_EQ(written.find('\n', row) - row, 4087u);
}

// A description table among the mounted resources patches the description set.
TEST_F(ResourceCommandTest, LoadEntDescsPatchesDescriptionsFromAMountedTable) {
    TEntityDescription* description = worldtest::AddDescription(61020, "Item", "Before");
    // The name is copied into a string of its own, since the patch changes the description it is
    // read from.
    const std::string before = description->GetShortName().GetData();
    EXPECT_EQ(mConsole.Type("LoadEntDescs Patch.ini"), TLines{});
    EXPECT_NE(std::string(description->GetShortName().GetData()), before);
    EXPECT_NE(std::string(description->GetShortName().GetData()).find("Renamed"), std::string::npos);
    worldtest::ClearDescriptions();
}

// --- The stopwatch ---

TEST(DeveloperCommands, TimerFPSIsFramesOverSeconds) {
    // 60 frames over 2 seconds give 30. Timer_FPS also starts a new measurement, which is why
    // Timer_Stop reports the 1 second added since and not 3. After the stop no time has passed, so
    // the rate has to be given as 0.
    TConsoleTyping console;
    // With the clock paused, time moves by AddTime alone. Running time would add to the exact
    // figures expected below.
    GetGlobalTime().Pause();
    ASSERT_TRUE(TScreen::Open3D(nullptr, 0, false));
    console.Type("Timer_Start");
    for (int frame = 0; frame < 60; ++frame) {
        ASSERT_TRUE(TScreen::StartFrame(true, true, 0));
        TScreen::EndFrame(true, true);
    }
    GetGlobalTime().AddTime(TTime::MakeSecondsFromInt(2));
    EXPECT_EQ(console.Type("Timer_FPS"), TLines{"Frame rate = 30.000000 fps"});
    GetGlobalTime().AddTime(TTime::MakeSecondsFromInt(1));
    EXPECT_EQ(console.Type("Timer_Stop"), TLines{"Elapsed time = 1.000000 seconds"});
    EXPECT_EQ(console.Type("Timer_FPS"), TLines{"Frame rate = 0.000000 fps"}) << "no time: no division by zero";
    TScreen::Close3D();
    GetGlobalTime().Unpause();
}

// --- Watching ---

class WatchCommandTest : public enttest::TEntityFixture {
protected:
    // The watched entity and the selection are kept outside the fixture, so they are cleared while
    // the entities still exist, before the base fixture ends.
    void TearDown() override {
        SetWatchedEntity(nullptr);
        ResetLawAgencyDebugSettings();
        selectiontest::EndSelectionManager();
        TEntityFixture::TearDown();
    }
    std::string Tracking(TEntity* entity) {
        return std::string("Tracking ") + entity->GetDebugName().GetData() + " (" +
               entity->GetDescription()->GetShortName().GetData() + ").";
    }
    TConsoleTyping mConsole;
};

// The reply both to an ID that finds no entity and to a selection that is not an agent. In both
// cases the watched entity is cleared as well.
const char* const kStopping = "No (or invalid) entity specified. Stopping watching.";

// A typed ID decides first; without one the selection is used. Both commands find their entity in
// this way, but Watch keeps it and Dump just prints it.
TEST_F(WatchCommandTest, WatchAndDumpFindTheEntityByIDOrSelection) {
    AddDescription(61001, "Item");
    TEntity* item = Make(61001);
    TEntity* other = Make(61001);
    const std::string line = "Watch " + std::to_string(item->GetEntityID());
    EXPECT_EQ(mConsole.Type(line.c_str()), TLines{Tracking(item)});
    EXPECT_EQ(GetWatchedEntity(), item);
    EXPECT_TRUE(IsLogWindowShown());

    SelectOnly(other);
    EXPECT_EQ(mConsole.Type("Dump"), TLines{Tracking(other)});
    EXPECT_EQ(GetWatchedEntity(), item) << "Dump does not change the watched entity";
    EXPECT_EQ(mConsole.Type("Watch"), TLines{Tracking(other)});
    EXPECT_EQ(GetWatchedEntity(), other);

    // The other item is still selected here. An ID that finds nothing does not fall back to the
    // selection but ends the watching and closes the log window.
    EXPECT_EQ(mConsole.Type("Watch 99999"), TLines{kStopping});
    EXPECT_EQ(GetWatchedEntity(), nullptr);
    EXPECT_FALSE(IsLogWindowShown());
}

TEST_F(WatchCommandTest, GroupsComeFromTheSelectedAgent) {
    AddDescription(61010, "Agent");
    AddDescription(61011, "AgentGroup");
    AddDescription(61012, "Item");
    TEntity* agent = Make(61010);
    TEntity* group = Make(61011);
    // With nothing selected the two replies differ by an exclamation mark, and the comparison is
    // exact.
    EXPECT_EQ(mConsole.Type("WatchGroup"), TLines{"No Entity Selected"});
    EXPECT_EQ(mConsole.Type("DumpGroup"), TLines{"No Entity Selected!"});

    SelectOnly(agent);
    // Make returns the base type, while SetGroup needs the agent and group classes. The assert
    // below stops the test if a description made some other class.
    auto* member = dynamic_cast<TEntAgent*>(agent);
    auto* agentGroup = dynamic_cast<TEntAgentGroup*>(group);
    ASSERT_TRUE(member && agentGroup);
    member->SetGroup(agentGroup);
    EXPECT_EQ(mConsole.Type("DumpGroup"), TLines{Tracking(group)});
    EXPECT_EQ(GetWatchedEntity(), nullptr);
    EXPECT_EQ(mConsole.Type("WatchGroup"), TLines{Tracking(group)});
    EXPECT_EQ(GetWatchedEntity(), group);

    SelectOnly(Make(61012));
    EXPECT_EQ(mConsole.Type("WatchGroup"), TLines{kStopping}) << "not an agent";
    EXPECT_EQ(GetWatchedEntity(), nullptr);
    // The agent leaves its group while both still exist, before the fixture ends.
    member->SetGroup(nullptr);
}

// --- Classes and textures ---

// A class of the registry that remembers its instances, so the test can
// free what the console made (the command keeps no reference).
class TZqProbe : public TParameters {
    DECLARE_CLASS_ID(TZqProbe)
public:
    // The constructor adds the probe to the list, but nothing removes it on destruction. After a
    // probe is destroyed elsewhere the list still holds its old address and has to be cleared
    // before FreeProbes runs again.
    TZqProbe() { Made().push_back(this); }
    // The list is made at the first call, so it is ready however early a probe is constructed.
    static std::vector<TZqProbe*>& Made() {
        static std::vector<TZqProbe*> made;
        return made;
    }
    // These defaults appear in the expected text of ClassParameters; a change here changes that
    // text.
    int mSpeed = 3;
    bool mLoud = false;

protected:
    // The order of registration is the order of printing, so Speed comes before Loud in the lines
    // and in the string form.
    void RegisterParameters() override {
        RegisterParameter("Speed", mSpeed);
        RegisterParameter("Loud", mLoud);
    }
};

// Deletes what the list holds, so it may run only while those probes are still alive.
void FreeProbes() {
    for (TZqProbe* probe : TZqProbe::Made()) delete probe;
    TZqProbe::Made().clear();
}

TEST(DeveloperCommands, ClassesAreListedCreatedAndDescribed) {
    TConsoleTyping console;
    // Part of a name is enough, and case does not count.
    EXPECT_EQ(console.Type("ClassList zqprobe"), TLines{"TZqProbe"});
    TLines all = console.Type("ClassList");
    EXPECT_GT(all.size(), 10u);
    // The order ignores case, so the check must compare in the same way; a plain string comparison
    // would put capitals before small letters.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }));
    EXPECT_EQ(console.Type("ClassList NoSuchThingAnywhere"), TLines{"No classes match NoSuchThingAnywhere"});
    // Failures are shown in red and successes in green. The colour is read before the next command
    // is typed.
    EXPECT_EQ(GetConsole()->GetMessages()[0].Colour, TColour(1.0f, 0.0f, 0.0f));

    EXPECT_EQ(console.Type("ClassCreate TZqProbe"), TLines{"Created class TZqProbe successfully"});
    EXPECT_EQ(GetConsole()->GetMessages()[0].Colour, TColour(0.0f, 1.0f, 0.0f));
    // Text after the colon sets parameters: the second probe gets a speed of 9 in place of 3. The
    // reply repeats the whole argument, not just the class.
    EXPECT_EQ(console.Type("ClassCreate TZqProbe:Speed=9"), TLines{"Created class TZqProbe:Speed=9 successfully"});
    // The count must hold before the second entry is read by its index.
    ASSERT_EQ(TZqProbe::Made().size(), 2u);
    EXPECT_EQ(TZqProbe::Made()[1]->mSpeed, 9);
    EXPECT_EQ(console.Type("ClassCreate TNoSuchClass"), TLines{"Failed to create class TNoSuchClass"});
    FreeProbes();

    EXPECT_EQ(console.Type("ClassParameters TZqProbe"),
              (TLines{"Parameters for class TZqProbe (default values):", "Speed = 3", "Loud = false",
                      "or, as a string:", "TZqProbe:Speed=3,Loud=false"}));
    // Clearing without deleting is needed here: the list still has the address of a probe already
    // destroyed, and FreeProbes would delete it a second time.
    TZqProbe::Made().clear(); // the command destroyed its own object
    EXPECT_EQ(console.Type("ClassParameters TNoSuchClass"), TLines{});
}

// Effect classes are dynamic tasks their manager owns. Outside a level the
// families whose manager lives only in a level are refused with a message;
// in a level what ClassParameters made is left to its manager, which lets it
// go on its next pass, and ClassCreate hands it over.
TEST(DeveloperCommands, ClassParametersAndClassCreateOnEffectClassesInAndOutOfALevel) {
    TConsoleTyping console;
    const char* const levelOnly[] = {"TGuiHighlightEffect", "TEntityFadeEffect", "TSparkEmitter"};
    // The refusal depends on the class alone: ":x=1" does not change the outcome, and the message
    // shows the argument as typed.
    for (const char* name : levelOnly) {
        const std::string refused = std::string("Class ") + name + " cannot be created outside a level";
        EXPECT_EQ(console.Type((std::string("ClassParameters ") + name).c_str()), TLines{refused});
        EXPECT_EQ(console.Type((std::string("ClassCreate ") + name).c_str()), TLines{refused});
        EXPECT_EQ(console.Type((std::string("ClassCreate ") + name + ":x=1").c_str()),
                  TLines{std::string("Class ") + name + ":x=1 cannot be created outside a level"});
    }

    // From here on the managers exist, so the same class names are accepted. TGuiHighlightEffect
    // and TEntityFadeEffect were refused above.
    CreateGameTaskManager();
    CreateSpecialEffectsGlobals(nullptr);
    CreateParticleSystemManager(nullptr, nullptr, nullptr);
    TEffectInterfaceManager* effects = GetEffectInterfaceManager();
    for (const char* name : {"TSFXFire", "TSFXSkeletonEffect", "TGuiHighlightEffect", "TEntityFadeEffect"}) {
        TLines lines = console.Type((std::string("ClassParameters ") + name).c_str());
        ASSERT_FALSE(lines.empty()) << name;
        EXPECT_EQ(lines[0], std::string("Parameters for class ") + name + " (default values):");
    }
    // Each manager's pass lets go of what the command finished.
    if (effects) effects->Process();
    // ClassParameters leaves its finished effects in their manager's list, so the counts reach
    // zero only after a pass. Checked before it, they could still include those effects.
    GetSpecialEffectsGlobals()->Process();
    GetGameTaskManager()->Process();
    EXPECT_EQ(GetSpecialEffectsGlobals()->GetTaskCount(), 0);
    EXPECT_EQ(GetGameTaskManager()->GetTaskCount(), 0);
    EXPECT_EQ(console.Type("ClassCreate TGuiHighlightEffect"),
              TLines{"Created class TGuiHighlightEffect successfully"});
    // No pass runs between the command and this check, so the new effect is still counted. The
    // test does not delete it, since it belongs to the manager.
    EXPECT_EQ(GetSpecialEffectsGlobals()->GetTaskCount(), 1) << "its manager holds it";

    // The managers go in the reverse order of their creation, with the task manager emptied and
    // destroyed last.
    DestroyParticleSystemManager();
    DestroySpecialEffectsGlobals();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
}

TEST(DeveloperCommands, TexBankDumpListsTheBank) {
    TConsoleTyping console;
    // The new texture starts with a reference held by the test. Once that is released the bank's
    // own keeps it alive, and the dump can still read its size.
    TTexture* texture = new TTexture(4, 2);
    TTexBank::AddTex(0x1234, texture);
    texture->ReleaseRef();
    // The ID is padded to eight hex digits, so 0x1234 appears as 0x00001234, followed by width and
    // height.
    EXPECT_EQ(console.Type("TexBankDump"), TLines{"Texture 0x00001234 4 x 2"});
    TTexBank::RemoveAll();
}

} // namespace

// This entry in the class registry is what lets the console find TZqProbe by name; without it the
// ClassList and ClassCreate checks above would fail.
IMPLEMENT_CLASS_ID(TZqProbe)
IMPLEMENT_CLASS_DERIVATION_1(TZqProbe, TParameters, "DravexGame/Tests/DeveloperCommandTests.cpp")
