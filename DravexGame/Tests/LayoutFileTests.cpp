// The level and saved-game file: what a save writes, how names become files,
// the safe replacement of an old save, the reader's keywords and failures,
// and a load-save-load-save round trip.
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadingScreen.h"
#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/Game/LevelLoading.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/ProgressBar.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "Middleware/Granny/Granny.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "DravexGame/GUI/Common/DialogTransitions.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/GUI/CutSceneUIState.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndDialogs.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/Game/AppStates.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameAudioSound.h"
#include "TarnBase/General/ConsoleVar.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/GUI/Dialogs/Frontend/SaveGames.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/Tests/ATNTestSupport.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/LoadingProgress.h"
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "DravexGame/System/DifficultySettings.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/System/GameConfig.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/Weather.h"
#include "DravexGame/Visuals/SpecialEffects/SecurityCameraBlips.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/Visuals/SpecialEffects/ObjectDamageEffect.h"
#include "DravexGame/System/GameTask.h"

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using worldtest::ReadWholeFile;

// A scratch tree whose bin/ is the working directory, so the layout
// directory "../Resource/..\DynamicResources\Layouts\" is <root>/DynamicResources/Layouts.
class LayoutFileTest : public testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        mOldCwd = cwd;
        fs::create_directories(mDir / "bin");
        fs::create_directories(mDir / "Resource");
        fs::create_directories(Layouts());
        ASSERT_EQ(chdir((mDir / "bin").c_str()), 0);
        mHook = Win32AddDebugOutputHook([this](const char* text) { mDebug += text; });
        for (uint32_t id : {20000u, 21500u, 21501u}) AddTile(id);
        ReleaseWorldGrid();
    }
    void TearDown() override {
        GetWorldGrid().Reset();
        ReleaseWorldGrid();
        worldtest::ClearDescriptions();
        ResetKeywordLine();
        Win32SetDiskFreeSpaceOverride(-1);
        Win32RemoveDebugOutputHook(mHook);
        GetGameSession()->GetDifficultySettings().SetLevel(TDifficultySettings::kNoLevel);
        EXPECT_EQ(chdir(mOldCwd.c_str()), 0);
    }
    static TEntSceneryDescription* AddTile(uint32_t id) {
        TEntSceneryDescription* d = worldtest::AddSceneryDescription(id);
        d->mIsWalkable = true;
        d->SetConstructedFrom(d); // as a tile set's floor would be
        return d;
    }
    fs::path Layouts() const { return fs::path(mDir.Path()) / "DynamicResources" / "Layouts"; }
    void WriteLayout(const std::string& file, const std::string& text) {
        std::ofstream(Layouts() / file, std::ios::binary) << text;
    }
    std::string Saved(const std::string& file) { return ReadWholeFile(Layouts() / file); }
    static int Load(const char* name) { return worldtest::LoadLayout(name); }
    static int Save(const char* name) { return worldtest::SaveLayout(name); }

    TScratchDir mDir;
    std::string mOldCwd;
    std::string mDebug;
    int mHook = 0;
};

const char* const kSmallLevel = "// a small level\n"
                                "LayoutSkin=Jungle\n"
                                "DateAndTime=2004, 365, 86399\n"
                                "GridDimensions=3,2\n"
                                "20000A,20000A,21500A\n"
                                "21500A,21500A,21500A\n"
                                "\n"
                                "StartEntityList\n"
                                "EntityDescriptionID=7\n"
                                "EntityID=40\n"
                                "Position=2.000000,0.000000,0.000000\n"
                                "Orientation=1.000000,0.000000,0.000000,0.000000\n"
                                "---\n"
                                "\n"
                                "EndEntityList\n"
                                "\n"
                                "Raining=true\n";

// The load opens on the loading mixer, room mixer off, and hands the level's
// cut-scenes to the level start.
TEST_F(LayoutFileTest, ALoadSelectsTheLoadingMixerAndQueuesTheCutScenes) {
    GetGameAudio().SetInGameDefaultMixer();
    WriteLayout("Movie.lay", "GridDimensions=1,1\n20000A\nIntroCutScene= Opening.md \nIntroCutScene=Second.md\n");
    ASSERT_EQ(Load("Movie"), 0);
    EXPECT_EQ(GetGameAudioSound().GetLastSetMixer(), TResource::StrToID("Loading"));
    EXPECT_FALSE(GetGameAudio().IsRoomMixerOn());
    ASSERT_EQ(GetIntroMovieList().size(), 2u);
    EXPECT_STREQ(GetIntroMovieList()[0].GetData(), "Opening.md");
    EXPECT_STREQ(GetIntroMovieList()[1].GetData(), "Second.md");
    GetIntroMovieList().clear();
}

// The loaded time alone says whether it is day and whether the light is
// still ramping: a game saved at dawn or dusk loads with the same light
// whatever the clock showed before the load.
TEST_F(LayoutFileTest, ALoadedTimeOfDayGivesTheSameLightWhateverTheClockShowedBefore) {
    struct TCase {
        int32_t saved;
        bool day, ramping;
    } cases[] = {{22200, true, true}, {30000, true, false}, {65400, false, true}, {70000, false, false}};
    for (const TCase& c : cases)
        for (int32_t before : {0, 43200, 66000}) {
            GetGameClock().SetDate(MakeGameClockDate(2004, 120, before));
            GetGameClock().Update(0.5f);
            WriteLayout("Clock.lay",
                        "DateAndTime=2004, 120, " + std::to_string(c.saved) + "\nGridDimensions=1,1\n20000A\n");
            ASSERT_EQ(Load("Clock"), 0);
            EXPECT_EQ(GetGameClock().IsDay(), c.day) << c.saved << " after " << before;
            EXPECT_EQ(GetGameClock().IsInTransition(), c.ramping) << c.saved << " after " << before;
        }
}

TEST_F(LayoutFileTest, TheWeathersRainingFlagIsReadAndWrittenBack) {
    worldtest::AddDescription(7, "Entity");
    CreateSpecialEffectsGlobals(nullptr);
    InitEffectInterface();
    CreateWeatherController();
    TSFXWeatherController* weather = GetWeatherController();
    ASSERT_NE(weather, nullptr);
    WriteLayout("Small.lay", kSmallLevel);
    ASSERT_EQ(Load("Small"), 0);
    EXPECT_TRUE(weather->IsRaining());
    EXPECT_TRUE(IsWeatherRaining()) << "what the ambient sound asks";
    fs::create_directories(Layouts() / "Saves");
    for (bool raining : {false, true}) {
        weather->SetRaining(raining); // the shortcut's toggle
        ASSERT_EQ(Save("Saves/Small_1"), 0);
        const std::string text = Saved("Saves/Small_1.lay");
        EXPECT_NE(text.find(raining ? "\nRaining=true\n" : "\nRaining=false\n"), std::string::npos);
        weather->SetRaining(!raining);
        ASSERT_EQ(Load("Saves/Small_1"), 0);
        EXPECT_EQ(weather->IsRaining(), raining);
        ASSERT_EQ(Save("Saves/Small_2"), 0);
        const std::string again = Saved("Saves/Small_2.lay");
        EXPECT_EQ(again.substr(again.find("Gui\n")), text.substr(text.find("Gui\n")));
    }
    ShutdownEffectInterface();
    DestroySpecialEffectsGlobals();
}

// An entity handed over for destruction in the game's task pass lives until
// the next task pass; a save in between (the interface saves first in a
// frame) lets it go before the entity list is written.
TEST_F(LayoutFileTest, AnEntityPendingDestructionIsNeitherSavedNorLoadedBack) {
    CreateGameTaskManager();
    worldtest::AddDescription(7, "Entity");
    WriteLayout("Small.lay", kSmallLevel);
    ASSERT_EQ(Load("Small"), 0);
    new TSafeEntityDestroy(FindEntity(40));
    fs::create_directories(Layouts() / "Saves");
    ASSERT_EQ(Save("Saves/Pending"), 0);
    EXPECT_EQ(FindEntity(40), nullptr);
    const std::string saved = Saved("Saves/Pending.lay");
    EXPECT_EQ(saved.find("EntityID=40\n"), std::string::npos) << saved;
    ASSERT_EQ(Load("Saves/Pending"), 0);
    EXPECT_EQ(FindEntity(40), nullptr);
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
}

// The switches the level's rules set (a tutorial forbidding the player to
// move or destroy objects) hold over a save and a load; a level whose rules
// set none writes no line and loads with the defaults.
TEST_F(LayoutFileTest, TheRulesFeatureSwitchesHoldOverASaveAndALoad) {
    worldtest::AddDescription(7, "Entity");
    WriteLayout("Small.lay", kSmallLevel);
    ASSERT_EQ(Load("Small"), 0);
    fs::create_directories(Layouts() / "Saves");
    ASSERT_EQ(Save("Saves/Plain"), 0);
    EXPECT_EQ(Saved("Saves/Plain.lay").find("FeatureSwitches"), std::string::npos);

    TGameSession* session = GetGameSession();
    session->SetGuiFeatures(0x000C, false); // no moving, no destroying
    session->SetGuiFeatures(0x0200, true);
    ASSERT_EQ(Save("Saves/Tutorial"), 0);
    EXPECT_NE(Saved("Saves/Tutorial.lay").find("\nFeatureSwitches=524,512\n"), std::string::npos);
    ASSERT_EQ(Load("Saves/Plain"), 0);
    EXPECT_TRUE(session->GetGuiFeature(0) && session->GetGuiFeature(1)) << "the defaults";
    EXPECT_FALSE(session->GetGuiFeature(3));
    ASSERT_EQ(Load("Saves/Tutorial"), 0);
    EXPECT_FALSE(session->GetGuiFeature(0));
    EXPECT_FALSE(session->GetGuiFeature(1));
    EXPECT_TRUE(session->GetGuiFeature(3));
    ASSERT_EQ(Save("Saves/Again"), 0);
    EXPECT_NE(Saved("Saves/Again.lay").find("\nFeatureSwitches=524,512\n"), std::string::npos);

    WriteLayout("Bad.lay", "GridDimensions=1,1\n20000A\nFeatureSwitches=12\n");
    EXPECT_NE(Load("Bad"), 0);
    EXPECT_NE(mDebug.find("Bad.lay"), std::string::npos);
}

TEST_F(LayoutFileTest, ASaveWritesTheSectionsInOrder) {
    worldtest::AddDescription(7, "Entity");
    WriteLayout("Small.lay", kSmallLevel);
    ASSERT_EQ(Load("Small"), 0);
    EXPECT_EQ(GetWorldGrid().GetWidth(), 3);
    EXPECT_TRUE(IsLevelRaining());
    EXPECT_FALSE(GetWorldGrid().IsLoading());
    EXPECT_FALSE(GetWorldGrid().IsReading());
    EXPECT_STREQ(GetWorldGrid().GetLayoutName().GetData(), "Small");

    fs::create_directories(Layouts() / "Saves");
    ASSERT_EQ(Save("Saves/Small_1"), 0);
    std::string text = Saved("Saves/Small_1.lay");
    EXPECT_EQ(text.rfind("// System Date: ", 0), 0u);
    const char* inOrder[] = {
        "// Build Date: ",
        "SavedInChangelist=",
        "// Current Changelist: ",
        "LayoutSkin=Jungle\n\n",
        "TutorialLevel=false\n",
        "CameraBounds -1.000000, -1.000000, 5.000000, 3.000000\n",
        "CameraPosition=",
        "BackgroundColour=0\n\n",
        "DaylightLighting=",
        "NightTimeLighting=",
        "OriginalLayoutName=Small\n\n",
        "DateAndTime=2004, 365, 86399\n\n", // the clock's record as read: the last second of a leap year
        "GridDimensions=3,2\n20000A,20000A,21500A\n"
        "21500A,21500A,21500A\n\n",
        "DynamicATNData\n",
        "MinionOrders\n",
        "StartCameraInfo\n",
        "StartEntityList\nEntityDescriptionID=7\nEntityID=40\nPosition=2.000000,0.000000,0.000000\n",
        "EndEntityList\n\n",
        "IslandTransferData\n",
        "BasePowerSupply=",
        "DynamicSerialisation\n",
        "Gui\n",
        "Raining=true\n"};
    size_t at = 0;
    for (const char* piece : inOrder) {
        size_t found = text.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << text;
        at = found + std::strlen(piece);
    }
    EXPECT_EQ(text.find("DifficultyLevel"), std::string::npos) << "level 3 is not written";
    EXPECT_FALSE(fs::exists(Layouts() / "Saves/Small_1.lay.tmp"));
    EXPECT_NE(mDebug.find("Layout saved to"), std::string::npos);

    GetGameSession()->GetDifficultySettings().SetLevel(1);
    ASSERT_EQ(Save("Saves/Small_1"), 0);
    EXPECT_NE(Saved("Saves/Small_1.lay").find("\nDifficultyLevel=1\nCameraBounds "), std::string::npos);
}

// A tool or a test may read a level with no order manager running: the
// saved orders are read past and dropped, and the rest of the level reads.
TEST_F(LayoutFileTest, SavedMinionOrdersWithoutAnOrderManagerAreReadPast) {
    worldtest::AddDescription(7, "Entity");
    ASSERT_EQ(GetMinionOrderManager(), nullptr);
    std::string level = kSmallLevel;
    level.insert(level.find("StartEntityList"), "MinionOrders\n"
                                                "MinionOrderType=0\nFailDelay=0\nStartDelay=-3\nOrderID=1\n"
                                                "MinionOrderType=8\nFailDelay=0\nStartDelay=-3\nOrderID=2\n");
    WriteLayout("Orders.lay", level.c_str());
    ASSERT_EQ(Load("Orders"), 0) << mDebug;
    EXPECT_EQ(GetMinionOrderManager(), nullptr);
    EXPECT_NE(FindEntity(40), nullptr) << "the entities after the section";
    EXPECT_TRUE(IsLevelRaining());
}

// An order whose record reads in part fails the section, and the level is
// refused, however well the orders after it read.
TEST_F(LayoutFileTest, AnOrderSectionWithABadRecordBeforeAGoodOneIsRefused) {
    CreateGameTaskManager();
    CreateMinionOrderManager();
    worldtest::AddDescription(7, "Entity");
    std::string level = kSmallLevel;
    level.insert(level.find("StartEntityList"), "MinionOrders\n"
                                                "MinionOrderType=37\nOrderID=1\nNumConsiderData=-1\n"
                                                "MinionOrderType=8\nFailDelay=0\nStartDelay=-3\nOrderID=2\n");
    WriteLayout("BadOrders.lay", level.c_str());
    EXPECT_NE(Load("BadOrders"), 0);
    EXPECT_NE(mDebug.find("MinionOrders"), std::string::npos) << mDebug;
    DestroyMinionOrderManager();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
}

// A camera's sighting blip holds the character it marks; the level's end
// lets go of it, or a level loaded over a played one keeps its characters.
TEST_F(LayoutFileTest, TheLevelsEndDropsTheCamerasBlips) {
    worldtest::AddDescription(7, "Entity");
    WriteLayout("Small.lay", kSmallLevel);
    ASSERT_EQ(Load("Small"), 0);
    TEntity* marked = FindEntity(40);
    ASSERT_NE(marked, nullptr);
    AddSecurityCameraBlip(marked, 0);
    ASSERT_EQ(GetSecurityCameraBlips().size(), 1u);
    marked->AddRef(); // kept here to see the blip let go
    GetWorldGrid().Reset();
    EXPECT_TRUE(GetSecurityCameraBlips().empty());
    EXPECT_EQ(marked->GetRefCount(), 1) << "only the test's own reference is left";
    marked->Release();
}

// The open ground's rooms are made anew at each load, so a group's memory
// of them cannot be saved: the load gives it back every room of a tile the
// group has explored.
TEST_F(LayoutFileTest, AfterALoadAGroupKnowsTheRoomsOfTheTilesItExplored) {
    worldtest::AddDescription(7, "Entity");
    worldtest::AddDescriptionText("ObjType=Room\nObjName=Outdoors\n---\n---\nRoomType=Outdoors\nUnitCost=0\n---\n",
                                  "01005_Outdoors.desc");
    agenttest::AddAgentDescription(agenttest::kAgent, "Health=100\n");
    agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
    WriteLayout("Small.lay", kSmallLevel);
    ASSERT_EQ(Load("Small"), 0);
    TGridTile* explored = GetWorldGrid().GetTile(0, 0);
    TGridTile* unexplored = GetWorldGrid().GetTile(1, 0);
    ASSERT_NE(explored->mRoom, nullptr) << "a room of the open ground";
    ASSERT_NE(unexplored->mRoom, explored->mRoom);
    TEntAgentGroup* group = agenttest::MakeGroup();
    group->AddMember(agenttest::MakeAgent(explored->mCentre));
    group->SetTileExplored(GetWorldGrid().GetTileIndex(explored));
    const uint32_t groupID = group->GetEntityID();
    fs::create_directories(Layouts() / "Saves");
    ASSERT_EQ(Save("Saves/Explored"), 0);

    ASSERT_EQ(Load("Saves/Explored"), 0) << mDebug;
    auto* loaded = dynamic_cast<TEntAgentGroup*>(FindEntity(groupID));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetMemory(), nullptr);
    explored = GetWorldGrid().GetTile(0, 0);
    unexplored = GetWorldGrid().GetTile(1, 0);
    ASSERT_NE(explored->mRoom, nullptr);
    EXPECT_TRUE(loaded->GetMemory()->KnowsRoom(explored->mRoom));
    EXPECT_FALSE(loaded->GetMemory()->KnowsRoom(unexplored->mRoom));
    agenttest::DestroyAllEntitiesAndEvents();
}

// A character's modifiers in its record hold through the load (an agent's
// threat raised by the attacks it took); a record without them takes the
// description's. Both load and save again to the same bytes.
TEST_F(LayoutFileTest, ARecordsModifiersHoldThroughTheLoadAndAMissingLineTakesTheDescriptions) {
    ASSERT_NE(worldtest::AddDescriptionText("ObjType=Character\nObjName=Walker\n---\nHealth=40\n---\n---\n"
                                            "EvidenceMod=2\nValueMod=3\nThreatMod=1\n---\n",
                                            "00003_Walker.desc"),
              nullptr);
    std::string level = kSmallLevel;
    const std::string walker = "Orientation=1.000000,0.000000,0.000000,0.000000\n---\n-----\nName=W\n";
    level.insert(level.find("\nEndEntityList"),
                 "\nEntityDescriptionID=3\nEntityID=41\nPosition=0.000000,0.000000,0.000000\n" + walker +
                     "Modifiers=2.000000,3.000000,19.250000,\n-----\n"
                     "\nEntityDescriptionID=3\nEntityID=42\nPosition=2.000000,2.000000,0.000000\n" +
                     walker + "-----\n");
    worldtest::AddDescription(7, "Entity");
    WriteLayout("Threat.lay", level);
    ASSERT_EQ(Load("Threat"), 0) << mDebug;
    auto* raised = dynamic_cast<TEntCharacter*>(FindEntity(41));
    auto* plain = dynamic_cast<TEntCharacter*>(FindEntity(42));
    ASSERT_NE(raised, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(raised->GetModifier(2), 19.25f) << "the raised threat is kept";
    const float described[3] = {2.0f, 3.0f, 1.0f};
    for (int index = 0; index < 3; ++index) EXPECT_FLOAT_EQ(plain->GetModifier(index), described[index]) << index;

    fs::create_directories(Layouts() / "Saves");
    ASSERT_EQ(Save("Saves/Threat_1"), 0);
    const std::string first = Saved("Saves/Threat_1.lay");
    EXPECT_NE(first.find("EntityID=41\n"), std::string::npos);
    EXPECT_NE(first.find("Modifiers=2.000000,3.000000,19.250000,\n"), std::string::npos) << first;
    EXPECT_NE(first.find("Modifiers=2.000000,3.000000,1.000000,\n"), std::string::npos) << first;
    ASSERT_EQ(Load("Saves/Threat_1"), 0) << mDebug;
    ASSERT_EQ(Save("Saves/Threat_2"), 0);
    const std::string second = Saved("Saves/Threat_2.lay");
    EXPECT_EQ(first.substr(first.find('\n')), second.substr(second.find('\n')));
}

// A level's file holds at most as many live effects as its reader takes: a
// level with more saves the first of them, says so, and loads again.
TEST_F(LayoutFileTest, ALevelWithMoreLiveEffectsThanTheFileHoldsSavesTheFirstAndLoads) {
    worldtest::AddDescription(7, "Entity");
    WriteLayout("Small.lay", kSmallLevel);
    ASSERT_EQ(Load("Small"), 0);
    const bool ownManager = !GetGameTaskManager();
    if (ownManager) CreateGameTaskManager();
    CreateSpecialEffectsGlobals(nullptr);
    for (int mark = 0; mark < 1500; ++mark) {
        auto* made = static_cast<TDynamicSerialise*>(
            TClassIDFactory::CreateClassAs("TPersistentScorchMark", TDynamicSerialise::CLASS_ID));
        ASSERT_NE(made, nullptr);
        made->LoadStringA(TString(("TPersistentScorchMark:m_fTimeLeft=" + std::to_string(mark + 1) +
                                   ",m_fDamage=1,m_vPos=(1|1|0),m_vSize=(1|1)")
                                      .c_str()));
    }
    ASSERT_EQ(TDynamicSerialise::GetRegistry().size(), 1500u);
    fs::create_directories(Layouts() / "Saves");
    ASSERT_EQ(Save("Saves/Scorched"), 0);
    EXPECT_NE(mDebug.find("477 of 1500 dynamic tasks not saved"), std::string::npos) << mDebug;

    CreateSpecialEffectsGlobals(nullptr); // a new run's effects: none
    ASSERT_EQ(Load("Saves/Scorched"), 0) << mDebug;
    ASSERT_EQ(TDynamicSerialise::GetRegistry().size(), 1023u);
    TString last;
    TDynamicSerialise::GetRegistry().back()->SaveString(last);
    EXPECT_NE(std::string(last.GetData()).find("m_fTimeLeft=1023.0"), std::string::npos)
        << "the first ones, in order: " << last.GetData();
    DestroySpecialEffectsGlobals();
    if (ownManager) {
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
    }
}

TEST_F(LayoutFileTest, NamesBecomeFilesOnce) {
    EXPECT_STREQ(LayoutFileNameForReading("Island.LAY").GetData(), "Island.LAY");
    EXPECT_STREQ(LayoutFileNameForReading("Island").GetData(), "Island.lay");
    EXPECT_STREQ(LayoutFileNameForWriting("Island.lay").GetData(), "Island.lay.lay");
    EXPECT_STREQ(LayoutNameOf("Saves\\Island.v2.lay").GetData(), "Island");
    for (const char* bad : {"", "/etc/passwd", "\\x", "C:\\x", "..", "../up", "Saves\\..\\..\\x", "a/../b"})
        EXPECT_FALSE(IsSafeLayoutName(bad)) << bad;
    for (const char* good : {"Island", "Saves/Slot1", "Saves\\Slot..1", "..x"})
        EXPECT_TRUE(IsSafeLayoutName(good)) << good;

    WriteLayout("Island.LAY", "GridDimensions=1,1\n20000A\n");
    EXPECT_EQ(Load("Island.LAY"), 0);
    EXPECT_EQ(GetWorldGrid().GetWidth(), 1);
    EXPECT_EQ(Load("Missing"), 0x12000);
    EXPECT_FALSE(GetWorldGrid().IsLoading());
    EXPECT_EQ(Load("../Resource/x"), 0x12000);
    EXPECT_EQ(Save("../escape"), 0x14000);
    EXPECT_FALSE(fs::exists(fs::path(mDir.Path()) / "DynamicResources" / "escape.lay"));
}

TEST_F(LayoutFileTest, RowsAndCellsAsTheReaderTakesThem) {
    WriteLayout("Rows.lay", "GridDimensions=3,3\n20000X,21500A\n\n21501A\n21501A,,21501A\n");
    ASSERT_EQ(Load("Rows"), 0);
    TWorldLayout& grid = GetWorldGrid();
    // The last character of a cell is dropped whatever it is; a short row
    // leaves the rest without a description, which becomes the default block.
    EXPECT_EQ(grid.GetTile(0, 0)->mDescription->GetDescriptionID(), 20000u);
    EXPECT_EQ(grid.GetTile(1, 0)->mDescription->GetDescriptionID(), 21500u);
    EXPECT_NE(grid.GetTile(2, 0)->mBuildingBlock, nullptr);
    EXPECT_EQ(grid.GetTile(2, 0)->mDescription->GetDescriptionID(), 20000u);
    // The blank line is no row: rows 1 and 2 are read from what follows.
    EXPECT_EQ(grid.GetTile(0, 1)->mDescription->GetDescriptionID(), 21501u);
    EXPECT_EQ(grid.GetTile(2, 2)->mDescription->GetDescriptionID(), 21501u);
    EXPECT_EQ(grid.GetTile(1, 2)->mDescription->GetDescriptionID(), 20000u) << "an empty cell: the default block";
}

TEST_F(LayoutFileTest, LinesTheReaderDoesNotKnowFailTheLoadAtTheirLine) {
    // The rest of the file would be lost: the load fails rather than play a
    // part of the level.
    struct Case {
        const char* text;
        const char* failure;
    } cases[] = {
        {"GridDimensions=1,1\n20000A\nWhatIsThis=1\nRaining=true\n", "Stop.lay at line 3: \"WhatIsThis=1\" is no line"},
        {"GridDimensions=1,2\n20000A\n", "Stop.lay at line 2: the file ends in row 1 of the 2 rows"},
        {"GridDimensions=2,1\n20000A,2x000A\n", "Stop.lay at line 2: row 0 of the grid: cell 1"},
        {"GridDimensions=1,1\n20000A\nRaining=true", "Stop.lay at line 3: the last line has no line end"},
        {"Raining=true\n", "Stop.lay at line 1: the file has no grid"},
        {"GridDimensions=1,1\n20000A\nSavedInChangelist=1\n", "the saved game ends before its last section"},
        // The clock's day counts from 0 within its year.
        {"DateAndTime=2004, -3, 0\nGridDimensions=1,1\n20000A\n",
         "Stop.lay at line 1: \"DateAndTime\" holds a day outside its year"},
        {"DateAndTime=2005, 365, 0\nGridDimensions=1,1\n20000A\n",
         "Stop.lay at line 1: \"DateAndTime\" holds a day outside its year"},
    };
    for (const Case& c : cases) {
        WriteLayout("Stop.lay", c.text);
        EXPECT_EQ(Load("Stop"), 0x10000) << c.text;
        EXPECT_NE(std::string(GetLayoutLoadFailure()).find(c.failure), std::string::npos)
            << c.text << " -> " << GetLayoutLoadFailure();
        EXPECT_FALSE(GetWorldGrid().HasGrid());
        EXPECT_FALSE(IsLevelRaining());
    }
    EXPECT_EQ(Save("Nothing"), 0x14000) << "no level without a grid is written";
    EXPECT_FALSE(fs::exists(Layouts() / "Nothing.lay"));
}

TEST_F(LayoutFileTest, BrokenRecordsFailTheLoadCleanly) {
    // An entity of a description that does not exist.
    WriteLayout("Bad.lay", "GridDimensions=1,1\n20000A\nStartEntityList\nEntityDescriptionID=99999\nEntityID=5\n---\n");
    EXPECT_EQ(Load("Bad"), 0x10000);
    EXPECT_FALSE(GetWorldGrid().IsLoading());
    EXPECT_FALSE(GetWorldGrid().IsReading());
    EXPECT_EQ(FindEntity(5), nullptr);
    EXPECT_NE(mDebug.find("Error in "), std::string::npos);
    ASSERT_NE(GetLoadingTaskManager(), nullptr);
    EXPECT_EQ(GetLoadingTaskManager()->GetTaskCount(), 0) << "the progress bar is ended";

    for (const char* dimensions : {"GridDimensions=0,4\n", "GridDimensions=5000,5000\n", "GridDimensions=7\n"}) {
        WriteLayout("Grid.lay", dimensions);
        EXPECT_EQ(Load("Grid"), 0x10000) << dimensions;
        EXPECT_FALSE(GetWorldGrid().IsLoading());
    }
}

// A damaged file that gives two records one entity ID is refused with the
// keyword error, and nothing of it stays.
TEST_F(LayoutFileTest, ALevelWithAnEntityIDUsedTwiceIsRefused) {
    worldtest::AddDescription(7, "Entity");
    const std::string record = "EntityDescriptionID=7\nEntityID=40\nPosition=2.000000,0.000000,0.000000\n"
                               "Orientation=1.000000,0.000000,0.000000,0.000000\n---\n";
    WriteLayout("Twice.lay", "GridDimensions=1,1\n20000A\nStartEntityList\n" + record + record + "EndEntityList\n");
    EXPECT_EQ(Load("Twice"), 0x10000);
    EXPECT_NE(mDebug.find("entity ID 40 is used twice"), std::string::npos) << mDebug;
    EXPECT_EQ(FindEntity(40), nullptr) << "nothing of the file stays";
    EXPECT_FALSE(GetWorldGrid().IsLoading());
}

// A level, unlike a saved game, gives its characters their starting weapons.
// They are made once the whole entity list is in: a weapon made as its
// character was read took the next free ID, which the next record held, and
// the level was refused as using an ID twice.
TEST_F(LayoutFileTest, ALevelsCharactersTakeTheirWeaponsOnceItsRecordsAreIn) {
    worldtest::AddDescription(7, "Entity");
    worldtest::AddDescriptionText("ObjType=Weapon\nObjName=Knife\n---\nHealth=10\n---\nItemType=Weapon\n"
                                  "ItemFitsInPocket=true\n---\nRange=1\nDamage=10\n",
                                  "04767_Knife.desc");
    worldtest::AddDescriptionText("ObjType=Minion\nObjName=Soldier\n---\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                  "Attention=100\nEndurance=100\n---\nWeaponID=4767\n---\n---\n"
                                  "AdvancementSchemeType=Military\n",
                                  "00104_Soldier.desc");
    auto record = [](uint32_t description, uint32_t id) {
        return "EntityDescriptionID=" + std::to_string(description) + "\nEntityID=" + std::to_string(id) +
               "\nPosition=2.000000,0.000000,0.000000\nOrientation=1.000000,0.000000,0.000000,0.000000\n---\n";
    };
    WriteLayout("Armed.lay", "GridDimensions=3,2\n20000A,20000A,21500A\n21500A,21500A,21500A\nStartEntityList\n" +
                                 record(104, 40) + record(7, 41) + "EndEntityList\n");
    ASSERT_EQ(Load("Armed"), 0) << GetLayoutLoadFailure();
    auto* soldier = dynamic_cast<TEntCharacter*>(FindEntity(40));
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(FindEntity(41)->GetDescription()->GetDescriptionID(), 7u) << "the record keeps its own ID";
    const TEntItem* knife = nullptr;
    for (const TEntItem* item : soldier->GetInventory())
        if (item->GetDescription()->GetDescriptionID() == 4767u) knife = item;
    ASSERT_NE(knife, nullptr) << "the soldier carries the weapon his description lists";
    EXPECT_GT(knife->GetEntityID(), 41u) << "under an ID the file does not use";
}

// A tannoy whose record cannot be read, or whose file ends inside it, goes
// with the refused level: its alarm fan is freed once.
TEST_F(LayoutFileTest, ALevelWithABrokenTannoyRecordIsRefusedAndTheTannoyGoesCleanly) {
    worldtest::AddDescriptionText("ObjType=SecurityTannoy\nObjName=Tannoy\n---\nHealth=100\n---\n---\n---\n"
                                  "AlarmRange=30\n",
                                  "04002_Tannoy.desc");
    const std::string start = "GridDimensions=1,1\n20000A\nStartEntityList\nEntityDescriptionID=4002\nEntityID=5\n"
                              "Position=1.000000,1.000000,0.000000\n";
    struct Case {
        const char* name;
        std::string rest;
        const char* failure;
    } cases[] = {
        {"cut short", "", "the file ends inside the entity list"},
        {"a damaged slot count", "NumInteractionSlots=5000\n", "the record of entity 5 could not be read"},
    };
    for (const Case& c : cases) {
        WriteLayout("Tannoy.lay", start + c.rest);
        EXPECT_EQ(Load("Tannoy"), 0x10000) << c.name;
        EXPECT_NE(std::string(GetLayoutLoadFailure()).find(c.failure), std::string::npos)
            << c.name << " -> " << GetLayoutLoadFailure();
        EXPECT_EQ(FindEntity(5), nullptr) << c.name;
        EXPECT_FALSE(GetWorldGrid().HasGrid()) << c.name;
    }
}

TEST_F(LayoutFileTest, TooLittleSpaceKeepsThePreviousSave) {
    WriteLayout("Base.lay", "GridDimensions=2,2\n20000A,20000A\n20000A,21500A\n");
    ASSERT_EQ(Load("Base"), 0);
    ASSERT_EQ(Save("Slot"), 0);
    std::string before = Saved("Slot.lay");
    Win32SetDiskFreeSpaceOverride(0x500000 - 1);
    mDebug.clear();
    EXPECT_EQ(Save("Slot"), 0x18000);
    EXPECT_NE(mDebug.find("TWorldLayout::SaveLayout() FAILED : path="), std::string::npos);
    EXPECT_NE(mDebug.find("file=Slot reason=no space free"), std::string::npos);
    EXPECT_EQ(Saved("Slot.lay"), before);
    Win32SetDiskFreeSpaceOverride(0x500000);
    EXPECT_EQ(Save("Slot"), 0);
}

TEST_F(LayoutFileTest, AFileThatCannotBeWrittenLeavesTheOldOne) {
    WriteLayout("Base.lay", "GridDimensions=1,1\n20000A\n");
    ASSERT_EQ(Load("Base"), 0);
    ASSERT_EQ(Save("Slot"), 0);
    std::string before = Saved("Slot.lay");
    // A directory where the temporary file would go: it cannot be created.
    fs::create_directories(Layouts() / "Slot.lay.tmp");
    EXPECT_EQ(Save("Slot"), 0x14000);
    EXPECT_EQ(Saved("Slot.lay"), before);
}

TEST_F(LayoutFileTest, AGridTooWideToReadBackIsRefusedAtSave) {
    GetWorldGrid().CreateGrid(600, 1);
    for (int i = 0; i < 600; ++i) GetWorldGrid().GetTileByIndex(i)->mDescription = FindSceneryDescription(20000);
    EXPECT_EQ(Save("Wide"), 0x14000);
    EXPECT_FALSE(fs::exists(Layouts() / "Wide.lay"));
}

// The load sequencer: what it asks of the game, frame by frame.
std::vector<std::string> gCalls;

class LoadingScreenTest : public LayoutFileTest {
protected:
    void SetUp() override {
        LayoutFileTest::SetUp();
        gCalls.clear();
        TLoadingScreenHooks hooks;
        hooks.CreateGameSystems = [] { gCalls.push_back("systems"); };
        hooks.StartLevelPlay = [] { gCalls.push_back("play"); };
        hooks.ShutdownLevelScripts = [] { gCalls.push_back("scripts down"); };
        hooks.RequestFrameworkMode = [](int mode) { gCalls.push_back("mode " + std::to_string(mode)); };
        hooks.ShowFrontEndMessageBox = [](uint32_t id) {
            gCalls.push_back(id == TResource::StrToID("GUI_LOAD_FILE_NOT_FOUND")   ? "not found"
                             : id == TResource::StrToID("GUI_LOAD_UNKNOWN_REASON") ? "unknown reason"
                                                                                   : "other");
        };
        SetLoadingScreenHooks(hooks);
        Win32FreezePerformanceCounter();
        GetRealTimeTimer().Update();
    }
    void TearDown() override {
        Win32ThawPerformanceCounter();
        ReleaseLoadingScreen();
        SetLoadingScreenHooks(TLoadingScreenHooks());
        GetGameTimer().GameUnpause(); // game mode would have started the clock
        LayoutFileTest::TearDown();
    }
    // Frames of 1/60 s over the time: the clock, the fades on the front
    // end's task, then the sequencer.
    static void Run(FE_LoadingScreen& screen, float seconds) {
        for (int frame = 0; frame < int(seconds * 60.0f + 0.5f); ++frame) {
            Win32AdvancePerformanceCounter(LONGLONG(1e9 / 60));
            GetRealTimeTimer().Update();
            GetDialogTransitionManager().Process();
            screen.UpdateLoading();
        }
    }
};

TEST_F(LoadingScreenTest, OneStageAFrameFromFadeInToGameMode) {
    WriteLayout("Island.lay", "GridDimensions=2,1\n20000A,21500A\n");
    FE_LoadingScreen& screen = GetLoadingScreen();
    screen.Initialize();
    screen.StartLoading("Island");
    EXPECT_FALSE(screen.IsHidden());
    EXPECT_STREQ(screen.GetHintCaption().GetData(), "$FE_LOADING_HINT_00$") << "no hints: hint 0 all the same";
    Run(screen, 0.5f);
    EXPECT_TRUE(gCalls.empty()) << "still fading in";
    EXPECT_EQ(screen.GetBlendColour().GetWord() >> 24, uint32_t(screen.GetOpening()->GetProgress() * 255.0f))
        << "the front end's task blends the fade";
    Run(screen, 0.25f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"systems", "play"}));
    EXPECT_EQ(screen.GetLoadResult(), 0);
    EXPECT_EQ(GetWorldGrid().GetWidth(), 2);
    ASSERT_NE(screen.GetAfterLoad(), nullptr);
    // The level's clock stands still from the read until game mode begins
    // (after the closing fade), so the times read back as ages are as old
    // when the world's passes start again as when they were saved.
    EXPECT_TRUE(GetGameTimer().IsGamePaused());
    const TTime read = GetGameTimer().GetFrameTime();
    Run(screen, 0.75f);
    EXPECT_EQ(gCalls.back(), "mode 0") << "requested in the frame the after-load fade ends";
    ASSERT_NE(screen.GetClosing(), nullptr);
    EXPECT_FALSE(screen.IsHidden());
    Run(screen, 0.4f);
    EXPECT_TRUE(screen.IsHidden());
    EXPECT_EQ(GetGameTimer().GetFrameTime().GetValue(), read.GetValue());
    EXPECT_TRUE(GetGameTimer().IsGamePaused()) << "game mode starts the clock";
    EXPECT_EQ(gCalls.size(), 3u);
}

TEST_F(LoadingScreenTest, FailuresShowTheirMessageAndStop) {
    struct Case {
        const char* file;
        const char* text;
        const char* message;
    } cases[] = {{nullptr, nullptr, "not found"}, {"Broken.lay", "GridDimensions=0,0\n", "unknown reason"}};
    for (const Case& c : cases) {
        gCalls.clear();
        if (c.file) WriteLayout(c.file, c.text);
        FE_LoadingScreen& screen = GetLoadingScreen();
        screen.StartLoading(c.file ? "Broken" : "Nowhere");
        Run(screen, 1.0f);
        EXPECT_EQ(gCalls, (std::vector<std::string>{"systems", "scripts down", c.message}));
        EXPECT_EQ(screen.GetAfterLoad(), nullptr);
        Run(screen, 5.0f);
        EXPECT_EQ(gCalls.size(), 3u) << "no further transition";
        ReleaseLoadingScreen();
    }
}

// A refused level leaves nothing behind for the next one: the saved fade it
// queued would bind to the next level's entity of the same ID and fade it
// away, its cut-scene would open the next level.
TEST_F(LoadingScreenTest, ARefusedLevelLeavesNoQueuedTaskOrCutSceneForTheNext) {
    CreateSpecialEffectsGlobals(nullptr);
    worldtest::AddDescription(7, "Entity");
    WriteLayout("Refused.lay", "GridDimensions=1,1\n20000A\nIntroCutScene=Refused.md\nDynamicSerialisation\n1\n"
                               "TEntityFadeEffect:m_uEntID=40,m_fSecsUntilStartFade=0.000000,"
                               "m_fSecsUntilEndFade=1.000000,m_fSecsFadeDuration=1.000000,m_alphaStart=255,"
                               "m_alphaEnd=0,m_bDestroyAtEnd=true,m_bNotifyOnFinish=false,"
                               "m_bHaveSetRenderState=false,m_bHold=false\n"
                               "EndDynamicSerialisation\nNoSuchSection\n");
    WriteLayout("Small.lay", kSmallLevel);
    FE_LoadingScreen& screen = GetLoadingScreen();
    screen.StartLoading("Refused");
    Run(screen, 1.0f);
    ASSERT_EQ(gCalls.back(), "unknown reason");
    EXPECT_EQ(CountPendingDynamicSerialised(), 0);
    EXPECT_TRUE(GetIntroMovieList().empty());

    gCalls.clear();
    screen.StartLoading("Small");
    Run(screen, 3.0f);
    ASSERT_EQ(screen.GetLoadResult(), 0);
    TEntity* entity = FindEntity(40);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(FindEntityFadeEffect(entity), nullptr);
    EXPECT_TRUE(TDynamicSerialise::GetRegistry().empty());
    EXPECT_TRUE(screen.GetCutScene().IsEmpty());
    DestroySpecialEffectsGlobals();
}

// With the front end open: the loading state comes and goes with the
// load, and play begins in "Default" above the main menu.
TEST_F(LoadingScreenTest, TheFrontEndAroundALoadAndItsFailure) {
    TGameGuiController controller;
    controller.Initialize(nullptr, nullptr, nullptr);
    SetGameGuiController(&controller);
    controller.Open();
    ASSERT_EQ(controller.GetUIState(-1), &GetMainMenuUIState());

    FE_LoadingScreen& screen = GetLoadingScreen();
    screen.StartLoading("Nowhere");
    EXPECT_EQ(controller.GetUIState(-1), &GetLoadingUIState());
    EXPECT_FALSE(screen.IsHidden());
    Run(screen, 1.0f);
    EXPECT_EQ(gCalls.back(), "not found");
    EXPECT_EQ(controller.GetUIState(-1), &GetMainMenuUIState()); // the loading state is popped
    EXPECT_TRUE(screen.IsHidden());
    EXPECT_EQ(controller.GetModalFocus(), GetFrontEndDialogs().MainMenu);

    // Cut-scenes off: the level's cut-scene list empties and play begins
    // in the frame the after-load fade ends.
    CutScenes_Enable = false;
    WriteLayout("Island.lay", "GridDimensions=1,1\n20000A\nIntroCutScene=Opening.md\n");
    gCalls.clear();
    screen.StartLoading("Island");
    Run(screen, 1.0f);
    ASSERT_EQ(gCalls, (std::vector<std::string>{"systems", "play"}));
    Run(screen, 1.0f);
    EXPECT_EQ(gCalls.back(), "mode 0");
    EXPECT_TRUE(GetIntroMovieList().empty());
    EXPECT_TRUE(screen.GetCutScene().IsEmpty());
    EXPECT_EQ(controller.GetUIState(-1), &GetDefaultUIState());
    EXPECT_EQ(controller.GetUIState(0), &GetMainMenuUIState());
    CutScenes_Enable = true;

    // Cut-scenes on: the level's opening plays in the cut-scene state, which
    // a mouse movement does not end, and play begins once it has gone.
    controller.PopToUIState(&GetMainMenuUIState());
    gCalls.clear();
    screen.StartLoading("Island");
    Run(screen, 1.0f);
    Run(screen, 1.0f);
    EXPECT_STREQ(screen.GetCutScene().GetData(), "Opening.md");
    ASSERT_EQ(controller.GetUIState(-1), &GetCutSceneUIState());
    EXPECT_EQ(GetCutSceneUIState().GetCutSceneName(), "Opening.md");
    EXPECT_FALSE(GetCutSceneUIState().GetSkipOnMouseMove());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"systems", "play"})) << "no game mode under the cut-scene";
    Run(screen, 0.1f);
    EXPECT_EQ(controller.GetUIState(-1), &GetCutSceneUIState());
    controller.PopUIState();
    Run(screen, 0.1f);
    EXPECT_EQ(gCalls.back(), "mode 0");
    EXPECT_EQ(controller.GetUIState(-1), &GetDefaultUIState());

    controller.Close();
    SetGameGuiController(nullptr);
}

// The avatar's backdrop comes from "SplashScreens.is" when that set holds
// the configured name (letter case aside); another avatar's name is not
// there, and no icon shows.
TEST_F(LoadingScreenTest, TheAvatarsBackdropShowsWhenTheSplashScreensHoldIt) {
    TScratchDir root;
    root.WriteFile("rules.rre", "PATHRULE \"./<SplashScreens.is>\" Tag=\"$1\" Type=\"TImageSet\"\n");
    root.WriteFile("tree/SplashScreens.is", "dravex2 lair.tga 0 0 1 1 1024 768\n");
    GetResourceManager().RegisterFactory(TImageSet::mFactory);
    TResourceBank_I* bank =
        GetResourceManager().AddBank(0, TResource::TName((root / "tree").c_str()),
                                     TResource::TName((root / "rules.rre").c_str()), true, TResource::TName());
    ASSERT_NE(bank, nullptr);
    auto* config = new TGameConfig(TString("absent.cfg"), TString(""));
    SetGameConfig(config);
    config->Backdrops[TGameConfig::BackdropDravex2] = "Dravex2";
    config->Backdrops[TGameConfig::BackdropDravex3] = "Dravex3";
    TGameGuiController controller;
    controller.Initialize(nullptr, nullptr, nullptr);
    SetGameGuiController(&controller);
    controller.Open();

    FE_LoadingScreen& screen = GetLoadingScreen();
    for (int avatar : {2, 3}) {
        config->AvatarChoice = avatar;
        screen.StartLoading("Nowhere");
        EXPECT_EQ(screen.HasBackdrop(), avatar == 2) << avatar;
        EXPECT_EQ(screen.GetBackdrop().IsHidden(), avatar != 2) << avatar;
        EXPECT_EQ(screen.GetBackdrop().GetParentGC(), &controller) << "a control of the dialog";
        Run(screen, 1.0f);
    }
    controller.Close();
    SetGameGuiController(nullptr);
    ReleaseGameConfig();
    GetResourceManager().RemoveBank(bank);
    GetResourceManager().UnregisterFactory(TImageSet::mFactory);
}

TEST_F(LoadingScreenTest, TheAvatarOfASavedGameIsFoundInItsFile) {
    WriteLayout("Saved.lay", "GridDimensions=1,1\n20000A\nStartEntityList\nEntityDescriptionID=17\nEntityID=3\n"
                             "EntityDescriptionID=2\nEntityID=4\nEntityDescriptionID=1\n");
    EXPECT_EQ(ScanLayoutForAvatar("Saved"), 2);
    WriteLayout("None.lay", "GridDimensions=1,1\n20000A\n");
    EXPECT_EQ(ScanLayoutForAvatar("None.LAY"), 0);
    EXPECT_EQ(ScanLayoutForAvatar("Missing"), 0);
}

// The game's own loading sequence draws the loading bar over the splash
// backdrop it makes again for the load: the bar shows from the first stage
// and the hints change while the level is read.
std::vector<std::string> gStagesShown;
std::set<std::string> gHintsShown;

TEST_F(LoadingScreenTest, TheLoadingBarShowsFromTheFirstStageAndTheHintsAdvance) {
    auto* strings = new TStringTable;
    for (int hint = 0; hint < 40; ++hint) {
        char name[32];
        std::snprintf(name, sizeof name, "FE_LOADING_HINT_%02d", hint);
        strings->Insert(TResource::StrToID(name), TString(name));
    }
    SetStringTable(strings);
    TGameApplication application; // entering the game state let its splash world go
    GrannyFreezeSystemClock();
    GrannyAdvanceSystemClock(1.0); // well clear of an earlier test's pumps
    gStagesShown.clear();
    gHintsShown.clear();
    // Each drawn loading frame: the bar's stage while it shows, the hint up.
    SetLoadingFrameFunction([] {
        GrannyAdvanceSystemClock(2.0);
        TDynamicTaskManager* tasks = GetLoadingTaskManager();
        for (int i = 0; tasks && i < tasks->GetNumChildren(); ++i)
            if (auto* bar = dynamic_cast<TProgressBar*>(tasks->GetChild(i)))
                gStagesShown.push_back(bar->IsVisible() && bar->GetCurrent() ? bar->GetCurrent()->mName.GetData()
                                                                             : "(hidden)");
        gHintsShown.insert(GetLoadingScreen().GetHintCaption().GetData());
    });
    WriteLayout("Island.lay", "GridDimensions=2,2\n20000A,21500A\n21500A,20000A\n");
    StartLevelLoading("Island");
    Run(GetLoadingScreen(), 1.0f);
    SetLoadingFrameFunction(nullptr);
    GrannyThawSystemClock();
    ReleaseStringTable();
    EXPECT_EQ(GetLoadingScreen().GetLoadResult(), 0);
    ASSERT_FALSE(gStagesShown.empty());
    EXPECT_EQ(gStagesShown.front(), "Loading Layout");
    EXPECT_EQ(std::count(gStagesShown.begin(), gStagesShown.end(), "(hidden)"), 0);
    EXPECT_GT(gHintsShown.size(), 1u) << "the hints advance while the level loads";
}

TEST_F(LayoutFileTest, GameRulesAreSavedAndAddedRulesReplaceThem) {
    atntest::TScopedATNData data("Network=Alarm\nNode=Wait\nWhen=TATNPerceptWaitForEvent \"EVENT_ALARM\" -> Wait\n"
                                 "Network=Tax\nNode=Wait\nWhen=TATNPerceptWaitForEvent \"EVENT_TAX\" -> Done\n"
                                 "Node=Done\n"
                                 "Network=Tutorial\nNode=Wait\nWhen=TATNPerceptWaitForEvent \"EVENT_T\" -> Wait\n");
    WriteLayout("Rules.lay", "GridDimensions=1,1\n20000A\nAddGameRule=Alarm\nAddGameRule=Tax\n");
    ASSERT_EQ(Load("Rules"), 0);
    ASSERT_EQ(Save("RulesSaved"), 0);
    EXPECT_NE(Saved("RulesSaved.lay")
                  .find("GameRule\nIsAgentActive=true\nIsAgentDeleted=false\nIsAgentTerminated=false\n"
                        "ATNCursorPtr\nContainerID=Dynamic ATN Data\nCursor="),
              std::string::npos);
    ASSERT_EQ(Load("RulesSaved"), 0);
    std::vector<TATNAgent*>& rules = GetWorldGrid().GetGameRuleAgents();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_STREQ(rules[0]->GetNetworkName().GetData(), "Alarm");
    EXPECT_STREQ(rules[1]->GetNetworkName().GetData(), "Tax");

    // A finished rule goes at the next frame.
    GetATNManager()->Process();
    PostGameEvent(TGameEvent(TEventID("EVENT_TAX")));
    GetATNManager()->Process();
    EXPECT_TRUE(rules[1]->IsTerminated());
    GetWorldGrid().Process();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_STREQ(rules[0]->GetNetworkName().GetData(), "Alarm");

    ASSERT_EQ(Save("RulesSaved"), 0);
    WriteLayout("Added.lay", Saved("RulesSaved.lay") + "AddGameRule=Tutorial\n");
    ASSERT_EQ(Load("Added"), 0);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_STREQ(rules[0]->GetNetworkName().GetData(), "Tutorial");
    EXPECT_TRUE(rules[0]->IsActive());
}

// A rule waits for an event the last frame posted: the save the GUI pass
// writes before the frame's script pass hands it to the rule first, so the
// loaded rule goes on as the saved game's would have.
TEST_F(LayoutFileTest, AnEventWaitingAtARequestedSaveReachesItsRuleBeforeTheFileIsWritten) {
    atntest::TScopedATNData data("Network=Count\nNode=Wait\n"
                                 "When=TATNPerceptWaitForEvent \"EVENT_CHARACTER_IN_GAME\" -> Next\nNode=Next\n"
                                 "When=TATNPerceptWaitForEvent \"EVENT_NEXT\" -> Done\nNode=Done\n");
    WriteLayout("Rule.lay", "GridDimensions=1,1\n20000A\nAddGameRule=Count\n");
    ASSERT_EQ(Load("Rule"), 0);
    GetATNManager()->Process(); // the rule waits
    PostGameEvent(TGameEvent(TEventID("EVENT_CHARACTER_IN_GAME")));
    DF_LevelDesign = true; // saving allowed without an avatar
    RequestSave("Waiting");
    UpdateRequestedSave(); // the alert shows
    UpdateRequestedSave(); // the next GUI pass writes the file
    DF_LevelDesign = false;
    ASSERT_TRUE(GetPendingSaveName().IsEmpty());
    EXPECT_TRUE(GetATNManager()->GetPendingEvents().empty());
    ASSERT_EQ(Load("Waiting"), 0);
    std::vector<TATNAgent*>& rules = GetWorldGrid().GetGameRuleAgents();
    ASSERT_EQ(rules.size(), 1u);
    GetATNManager()->Process(); // one frame's script pass
    EXPECT_FALSE(rules[0]->IsTerminated());
    PostGameEvent(TGameEvent(TEventID("EVENT_NEXT")));
    GetATNManager()->Process();
    EXPECT_TRUE(rules[0]->IsTerminated()) << "the rule had seen the event the saved game posted";
}

TEST_F(LayoutFileTest, AWorldMapInTheLevelIsReadAsItIsWithoutMakingRegions) {
    worldtest::AddDescriptionText("ObjType=WorldDominationManager\nChanceOfJusticePresence=100\n",
                                  "50021_Manager.desc");
    for (uint32_t id : {50000u, 50001u})
        worldtest::AddDescriptionText("ObjType=WorldRegion\nRegion=0\n", std::to_string(id) + "_Region.desc");
    std::string level = kSmallLevel;
    level.replace(level.find("EndEntityList"), 0,
                  "EntityDescriptionID=50021\nEntityID=41\n---\nMemoryTimeLeft=-1.000000\nCurrentInfoLevel=7\n"
                  "ActualInfoLevel=7\nMemoryLength=0\nCashToReturn=0\n---\n\n"
                  "EntityDescriptionID=50001\nEntityID=42\n---\nPlottingLevel=9\nActivity=0\nOldActivity=0\n"
                  "PlotTicker=-1.000000\nStealTicker=-1.000000\nHeat=0\nHeatTicker=-1.000000\n"
                  "COJPTicker=-1.000000\nCOJPModifier=0\n---\n\n");
    worldtest::AddDescription(7, "Entity");
    WriteLayout("World.lay", level);
    ASSERT_EQ(Load("World"), 0) << mDebug;
    TEntWorldDominationManager* manager = FindWorldDominationManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetEntityID(), 41u);
    EXPECT_EQ(manager->GetCurrentInfoLevel(), 7);
    EXPECT_EQ(manager->GetRegionByIndex(0), nullptr) << "no region is made while the file is read";
    ASSERT_NE(manager->GetRegionByIndex(1), nullptr);
    EXPECT_EQ(manager->GetRegionByIndex(1)->GetPlottingLevel(), 9);

    ASSERT_EQ(Save("WorldSaved"), 0);
    std::string saved = Saved("WorldSaved.lay");
    EXPECT_NE(saved.find("CurrentInfoLevel=7\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("PlottingLevel=9\n"), std::string::npos) << saved;
    ASSERT_EQ(Load("WorldSaved"), 0) << mDebug;
    ASSERT_EQ(Save("WorldSaved2"), 0);
    // The entity list comes back byte for byte (the player records depend
    // on the session that earlier tests left).
    auto entities = [](const std::string& text) {
        size_t from = text.find("StartEntityList");
        return text.substr(from, text.find("EndEntityList") - from);
    };
    EXPECT_EQ(entities(Saved("WorldSaved2.lay")), entities(saved));
}

// The level is built out of sight: the load hides the scene, draws it three
// times once it is read and hides it again until play shows it; a scene
// not yet in the render list is left out of it again.
std::vector<bool> gSceneShownAtPumps;

TEST_F(LayoutFileTest, TheLoadDrawsTheReadSceneThreeTimesAndKeepsItHidden) {
    TScreen::Open3D(nullptr, 0, false);
    T3DWorld* scene = &GetWorldGrid().GetScene();
    WriteLayout("Island.lay", "GridDimensions=2,1\n20000A,21500A\n");
    GrannyFreezeSystemClock();
    SetLoadingFrameFunction([] {
        GrannyAdvanceSystemClock(0.1);
        gSceneShownAtPumps.push_back(IsRenderWorldVisible(&GetWorldGrid().GetScene()));
    });
    auto drawsOfTheScene = [scene] {
        int draws = 0;
        for (const TGraphicsCall& call : TGraphicsLog::Get().GetCalls())
            draws += call.mName == "T3DWorld::Render" && call.mObject == scene;
        return draws;
    };
    for (bool listed : {true, false}) {
        if (listed) AddRenderWorld(scene, 3.0f); // the last level's, shown
        gSceneShownAtPumps.clear();
        GrannyAdvanceSystemClock(1.0);
        TGraphicsLog::Get().Clear();
        ASSERT_EQ(Load("Island"), 0);
        EXPECT_EQ(drawsOfTheScene(), 3) << listed;
        ASSERT_FALSE(gSceneShownAtPumps.empty());
        EXPECT_EQ(std::count(gSceneShownAtPumps.begin(), gSceneShownAtPumps.end(), true), 0) << listed;
        EXPECT_EQ(FindRenderWorld(scene), listed);
        EXPECT_FALSE(IsRenderWorldVisible(scene)) << listed;
        RemoveRenderWorld(scene);
    }
    SetLoadingFrameFunction(nullptr);
    GrannyThawSystemClock();
    TScreen::Close3D();
}

} // namespace
