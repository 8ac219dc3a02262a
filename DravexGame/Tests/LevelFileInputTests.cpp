// Damaged, cut and strange level files and pattern files on a copy of the
// sample island: each fails with the file and the line, leaves nothing of
// itself behind, or loads cleanly; and a save round trip with the game
// clock held gives the same bytes.
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/WeakenData.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/PowerSupply.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using worldtest::ReadWholeFile;

std::string AfterFirstLine(const std::string& text) { return text.substr(text.find('\n') + 1); }

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The text with the first `from` after `after` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to, size_t after = 0) {
    size_t at = text.find(from, after);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A copy of the sample data; the files are read when Start is called, so a
// test may damage them first.
class LevelFileInputTest : public testing::Test {
protected:
    typedef TResourceManager_I::TName TName;

    void SetUp() override {
        const char* source = std::getenv("DRAVEX_SOURCE_DIR");
        if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
        mData = fs::path(source) / "data" / "dynamicresources";
        mRoot = mDir.Path();
        fs::create_directories(mRoot / "bin");
        fs::create_directories(Layouts() / "Saves");
        fs::copy(mData / "TilesetPatterns", mRoot / "DynamicResources" / "TilesetPatterns");
        fs::copy(mData / "Layouts" / "Island.lay", Layouts() / "Island.lay");
        fs::copy(fs::path(source) / "data" / "Resource", mRoot / "Resource", fs::copy_options::recursive);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        mOldCwd = cwd;
        ASSERT_EQ(chdir((mRoot / "bin").c_str()), 0);
        mHook = Win32AddDebugOutputHook([this](const char* text) { mDebug += text; });
        mHooked = true;
    }
    void Start() {
        mManager.Initialise();
        mManager.RegisterFactory(TPatternSet::mFactory);
        mManager.RegisterFactory(&TIniFile::mFactory);
        mManager.SetUseSourceResources(true);
        TName rules((mData / "config" / "resource.rre").c_str());
        mManager.AddBank(0, TName((mRoot / "DynamicResources").c_str()), rules, true, TName());
        mManager.AddBank(0, TName((mRoot / "Resource").c_str()), rules, true, TName());
        worldtest::ClearDescriptions();
        ASSERT_NE(GetEntityDescriptions(), nullptr);
        ForgetReadAIData();
        CreateGameTaskManager();
        CreateSessionSystems();
        mStarted = true;
    }
    void TearDown() override {
        Win32ThawPerformanceCounter();
        if (mHooked) Win32RemoveDebugOutputHook(mHook);
        if (mStarted) {
            GetATNManager()->ClearEvents();
            DestroyAllEntities();
            DestroyMinionOrderManager();
            ForgetReadAIData();
            GetWorldGrid().Reset();
            ReleaseWorldGrid();
            DestroySessionSystems();
            GetGameTaskManager()->DestroyAll();
            DestroyGameTaskManager();
            ReleaseAllPatternSets();
            TElementClump::SetModelSource(nullptr);
            mManager.Shutdown();
            mManager.UnregisterFactory(TPatternSet::mFactory);
            mManager.UnregisterFactory(&TIniFile::mFactory);
            worldtest::ClearDescriptions();
        }
        ResetKeywordLine();
        if (!mOldCwd.empty()) {
            EXPECT_EQ(chdir(mOldCwd.c_str()), 0);
        }
    }
    static void CreateSessionSystems() {
        GetGameSession()->CreatePlayers();
        CreatePowerSupply();
    }
    static void DestroySessionSystems() {
        DestroyPowerSupply();
        GetGameSession()->DestroyLightingManager();
        GetGameSession()->DestroyPlayers();
    }
    static void ForgetReadAIData() {
        GetAgentBehaviours().Reset();
        ResetWeakenData();
    }
    fs::path Layouts() const { return mRoot / "DynamicResources" / "Layouts"; }
    static int Load(const char* name) {
        GetWorldGrid().Reset();
        DestroySessionSystems();
        CreateSessionSystems();
        return worldtest::LoadLayout(name);
    }
    static int Save(const char* name) { return worldtest::SaveLayout(name); }
    static int EntityCount() {
        int count = 0;
        EntityHashTable.ForEach([&count](TEntity*) { ++count; });
        return count;
    }
    // The load failed with the file and the line, and left no level.
    void ExpectRefused(const char* name, const std::string& what) {
        mDebug.clear();
        EXPECT_EQ(Load(name), 0x10000) << what;
        std::string failure = GetLayoutLoadFailure();
        EXPECT_EQ(failure.rfind("Error in ", 0), 0u) << what << ": " << failure;
        EXPECT_NE(failure.find(std::string(name) + ".lay at line "), std::string::npos) << what << ": " << failure;
        EXPECT_NE(mDebug.find("Error in "), std::string::npos) << what;
        EXPECT_FALSE(GetWorldGrid().HasGrid()) << what;
        EXPECT_EQ(EntityCount(), 0) << what;
        EXPECT_FALSE(GetWorldGrid().IsLoading()) << what;
        EXPECT_FALSE(GetWorldGrid().IsReading()) << what;
        // Nothing of it can be saved either.
        EXPECT_EQ(Save("Saves/Refused"), 0x14000) << what;
    }
    // The sample island loaded and saved by the game.
    std::string SampleSave() {
        EXPECT_EQ(Load("Island"), 0);
        EXPECT_EQ(Save("Saves/Island"), 0);
        return ReadWholeFile(Layouts() / "Saves" / "Island.lay");
    }

    TScratchDir mDir;
    fs::path mRoot, mData;
    std::string mOldCwd;
    std::string mDebug;
    int mHook = 0;
    bool mHooked = false;
    bool mStarted = false;
    TResourceManager& mManager = static_cast<TResourceManager&>(GetResourceManager());
};

TEST_F(LevelFileInputTest, AStrongRoomMergedAwayWhileLoadingHandsOverItsMoneyAndGoes) {
    // The strong room's tile set is unknown: the room is merged into its
    // neighbour while the level loads, and its own Destroy runs on.
    std::string level = ReadWholeFile(Layouts() / "Island.lay");
    size_t strongRoom = level.find("EntityDescriptionID=1011\n");
    ASSERT_NE(strongRoom, std::string::npos);
    WriteFile(Layouts() / "Island.lay", Replaced(level, "TileSet=Island", "TileSet=Nowhere", strongRoom));
    Start();
    int result = Load("Island");
    EXPECT_TRUE(result == 0 || result == 0x10000) << result;
    if (result == 0) {
        EXPECT_EQ(FindEntity(5001), nullptr) << "the strong room went with the merge";
    }
}

TEST_F(LevelFileInputTest, LevelsThatAreNotWholeFailWithTheirFileAndLine) {
    Start();
    std::string save = SampleSave();
    ASSERT_EQ(Load("Saves/Island"), 0);
    int entities = EntityCount();
    EXPECT_GT(entities, 0);

    std::mt19937 random(65);
    std::string noise(10240, '\0');
    for (char& c : noise) c = char(random() & 0xFF);
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"garbage", "Nonsense\n"},
        {"random bytes", noise},
        {"no grid", "LayoutSkin=Jungle\nRaining=false\n"},
        {"a zero grid", "GridDimensions=0,0\n\nRaining=false\n"},
        {"a misspelt player key", Replaced(save, "MinionRecruitmentRate", "MinionRecruitmentRxte")},
        {"a misspelt entity line", Replaced(save, "EntityDescriptionID=", "EntityDescriptionIX=", save.size() / 2)},
        {"a damaged description ID", Replaced(save, "EntityDescriptionID=1011", "EntityDescriptionID=10x1")},
        {"an entity without its ID", Replaced(save, "EntityID=5000\n", "")},
        {"a damaged grid row", Replaced(save, "21503A,21502A,", "21503A,StartEntityList,")},
        {"camera bounds without numbers", Replaced(save, "CameraBounds -1.000000", "CameraBounds x")},
        {"a camera bound no float holds", Replaced(save, "CameraBounds -1.000000", "CameraBounds -1e40")},
        {"a camera position no float holds", Replaced(save, "CameraPosition=", "CameraPosition=1e999,")},
        {"a piece's cell beyond any grid", Replaced(save, "PatternX=", "PatternX=2147483647\nPatternX=")},
        {"an object with more interaction slots than any",
         Replaced(save, "NumInteractionSlots=0", "NumInteractionSlots=2147483647")},
        {"a lighting number no float holds", Replaced(save, "DaylightLighting=1.000000", "DaylightLighting=1e40")},
        {"a night lighting number no float holds", Replaced(save, "NightTimeLighting=", "NightTimeLighting=-1e40,")},
        {"two grids", Replaced(save, "DynamicATNData\n", "GridDimensions=1,1\n20000A\nDynamicATNData\n")},
    };
    for (const Case& c : cases) {
        WriteFile(Layouts() / "Saves" / "Damaged.lay", c.text);
        ExpectRefused("Saves/Damaged", c.what);
    }

    // Cut anywhere: inside a line, or after a whole line.
    for (int percent : {1, 5, 20, 35, 50, 65, 80, 95, 99}) {
        size_t at = save.size() * size_t(percent) / 100;
        if (save[at - 1] == '\n') ++at;
        WriteFile(Layouts() / "Saves" / "Cut.lay", save.substr(0, at));
        ExpectRefused("Saves/Cut", "cut inside a line at " + std::to_string(percent) + "%");
        size_t lineEnd = save.find('\n', at);
        if (lineEnd + 1 >= save.size()) continue;
        WriteFile(Layouts() / "Saves" / "Cut.lay", save.substr(0, lineEnd + 1));
        ExpectRefused("Saves/Cut", "cut after a line at " + std::to_string(percent) + "%");
    }

    // The whole save still loads as before.
    ASSERT_EQ(Load("Saves/Island"), 0);
    EXPECT_EQ(EntityCount(), entities);
    EXPECT_STREQ(GetLayoutLoadFailure(), "");
}

TEST_F(LevelFileInputTest, ADamagedTileSetFailsTheLevelWithThePatternFileAndLine) {
    fs::path island = mRoot / "DynamicResources" / "TilesetPatterns" / "Island.pat";
    std::string text = ReadWholeFile(island);
    size_t third = 0;
    for (int line = 0; line < 3; ++line) third = text.find('\n', third) + 1;
    WriteFile(island, text.substr(0, third) + "Name=Isl");
    Start();
    EXPECT_EQ(Load("Island"), 0x10000);
    EXPECT_NE(std::string(GetLayoutLoadFailure()).find("Island.pat at line "), std::string::npos)
        << GetLayoutLoadFailure();
    EXPECT_FALSE(GetWorldGrid().HasGrid());
}

TEST_F(LevelFileInputTest, ATileSetCutAfterAWholeLineLoadsAndSavesAgainTheSame) {
    fs::path island = mRoot / "DynamicResources" / "TilesetPatterns" / "Island.pat";
    std::string text = ReadWholeFile(island);
    size_t third = 0;
    for (int line = 0; line < 3; ++line) third = text.find('\n', third) + 1;
    WriteFile(island, text.substr(0, third));
    Start();
    Win32FreezePerformanceCounter();
    int result = Load("Island");
    if (result != 0) {
        EXPECT_EQ(result, 0x10000);
        return;
    }
    ASSERT_EQ(Save("Saves/Island"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Island.lay");
    ASSERT_EQ(Load("Saves/Island"), 0) << GetLayoutLoadFailure();
    ASSERT_EQ(Save("Saves/Island_Again"), 0);
    EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(ReadWholeFile(Layouts() / "Saves" / "Island_Again.lay")));
}

TEST_F(LevelFileInputTest, APieceWhosePatternFileIsDamagedFailsTheLevel) {
    fs::path cave = mRoot / "Resource" / "Patterns" / "IslandRocketCave.pat";
    WriteFile(cave, Replaced(ReadWholeFile(cave), "IsTileSetIndifferent", "IsTileSetIndiferent"));
    Start();
    EXPECT_EQ(Load("Island"), 0x10000);
    EXPECT_NE(mDebug.find("IslandRocketCave.pat at line 3: \"IsTileSetIndiferent\" is no line of a pattern file"),
              std::string::npos)
        << mDebug;
    EXPECT_NE(std::string(GetLayoutLoadFailure()).find("Island.lay at line "), std::string::npos);
    EXPECT_EQ(EntityCount(), 0);
}

// The game timer running at its own rate, unpaused, with a largest step;
// the timer's state as it was after.
class TRunningClock {
public:
    explicit TRunningClock(const TTime& largestStep)
        : mLargestStep(GetGameTimer().GetLargestStep()), mGamePaused(GetGameTimer().IsGamePaused()),
          mPlayerPaused(GetGameTimer().IsPlayerPaused()) {
        GetGameTimer().SetLargestStep(largestStep);
        if (mGamePaused) GetGameTimer().GameUnpause();
        if (mPlayerPaused) GetGameTimer().PlayerUnpause();
        UpdateGameTimers();
    }
    ~TRunningClock() {
        GetGameTimer().SetLargestStep(mLargestStep);
        if (mGamePaused) GetGameTimer().GamePause();
        if (mPlayerPaused) GetGameTimer().PlayerPause();
    }
    TRunningClock(const TRunningClock&) = delete;
    TRunningClock& operator=(const TRunningClock&) = delete;

private:
    TTime mLargestStep;
    bool mGamePaused, mPlayerPaused;
};

// The first number after key= in the worker's record (other characters of
// the island keep waits of their own); fails the test when there is none.
long long ValueAfter(const std::string& text, const std::string& key) {
    size_t at = text.find(key + "=", text.find("Name=Ben Worker\n"));
    EXPECT_NE(at, std::string::npos) << key;
    return at == std::string::npos ? 0 : std::atoll(text.c_str() + at + key.size() + 1);
}

// The sample island with its worker waiting for ten minutes, started a
// quarter of a second (or the given age) before the save: a relative time in
// the file.
void GiveTheWorkerAWait(const fs::path& level, int age = -250) {
    std::string text = ReadWholeFile(level);
    size_t worker = text.find("Name=Ben Worker\n");
    ASSERT_NE(worker, std::string::npos);
    WriteFile(level, Replaced(text, "EntityActionQueue\n",
                              "EntityActionQueue\nEntityActionType=12\nEntityActionState=2\nDuration=600000\n"
                              "StartTimeDiff=" +
                                  std::to_string(age) + "\n",
                              worker));
}

TEST_F(LevelFileInputTest, ASaveLoadsAndSavesToTheSameBytesWithTheGameClockHeld) {
    GiveTheWorkerAWait(Layouts() / "Island.lay");
    Start();
    Win32FreezePerformanceCounter();
    std::string first = SampleSave();
    EXPECT_EQ(ValueAfter(first, "StartTimeDiff"), -250);
    ASSERT_EQ(Load("Saves/Island"), 0);
    ASSERT_EQ(Save("Saves/Island_Again"), 0);
    std::string second = ReadWholeFile(Layouts() / "Saves" / "Island_Again.lay");
    EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(second));
}

TEST_F(LevelFileInputTest, ALevelReadIntoARunningGameReplacesItsPlayers) {
    Start();
    ASSERT_EQ(Load("Island"), 0);
    const size_t players = GetGameSession()->GetPlayers().size();
    TPlayer* first = GetGameSession()->GetLocalPlayer();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetPlayerID(), 1);
    // The save, then the level again, read straight into the game in play.
    ASSERT_EQ(Save("Saves/Island"), 0);
    mDebug.clear();
    for (const char* name : {"Saves/Island", "Island"}) {
        ASSERT_EQ(worldtest::LoadLayout(name), 0) << name;
        EXPECT_EQ(GetGameSession()->GetPlayers().size(), players) << name;
        TPlayer* local = GetGameSession()->GetLocalPlayer();
        ASSERT_NE(local, nullptr) << name;
        EXPECT_EQ(GetGameSession()->FindPlayer(1), local) << name << ": the level's own player, not an earlier one";
        EXPECT_EQ(GetGameSession()->FindPlayer(0), GetGameSession()->GetNeutralPlayer()) << name;
    }
    EXPECT_EQ(mDebug.find("exists already"), std::string::npos) << mDebug;
}

TEST_F(LevelFileInputTest, WithTheRealClockARelativeTimeShiftsByAtMostTheLargestStepEachLoad) {
    // The load reads the time against the frame before it and updates the
    // timers once at its end: the load's own time, up to the largest step,
    // is added to the age of what the file holds.
    GiveTheWorkerAWait(Layouts() / "Island.lay");
    Start();
    const int largestStep = 20; // milliseconds; a load takes far longer
    TRunningClock clock(TTime::MakeMilliSecondsFromInt(largestStep));
    std::string first = SampleSave();
    long long loaded = ValueAfter(first, "StartTimeDiff");
    EXPECT_LE(loaded, -250);
    EXPECT_GE(loaded, -250 - largestStep);
    ASSERT_EQ(Load("Saves/Island"), 0);
    ASSERT_EQ(Save("Saves/Island_Again"), 0);
    long long again = ValueAfter(ReadWholeFile(Layouts() / "Saves" / "Island_Again.lay"), "StartTimeDiff");
    EXPECT_LE(again, loaded);
    EXPECT_GE(again, loaded - largestStep);
}

// A wait saved in the frame it started has the age 0, as one not started
// yet; at the head of its queue it was running, and goes on ageing after
// the load instead of starting over at each one.
TEST_F(LevelFileInputTest, AWaitSavedInTheFrameItStartedKeepsAgeingAfterTheLoad) {
    GiveTheWorkerAWait(Layouts() / "Island.lay", 0);
    Start();
    TRunningClock clock(TTime::MakeMilliSecondsFromInt(1000));
    Win32FreezePerformanceCounter();
    ASSERT_EQ(Load("Island"), 0);
    Win32AdvancePerformanceCounter(LONGLONG(500) * 1000000);
    UpdateGameTimers();
    ASSERT_EQ(Save("Saves/Island"), 0);
    const long long age = ValueAfter(ReadWholeFile(Layouts() / "Saves" / "Island.lay"), "StartTimeDiff");
    EXPECT_LE(age, -500);
    EXPECT_GE(age, -1000);
}

} // namespace
