// The sample island of data/: it loads with its tile set, saves, and the
// save loads again and saves to the same bytes.
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameTimer.h"
#include "Platform/Win32/windows.h"
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadingScreen.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnBase/Tests/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using worldtest::ReadWholeFile;

// Everything after the first line (the save's wall-clock time).
std::string AfterFirstLine(const std::string& text) { return text.substr(text.find('\n') + 1); }

class SampleIslandTest : public testing::Test {
protected:
    typedef TResourceManager_I::TName TName;

    void SetUp() override {
        const char* source = std::getenv("DRAVEX_SOURCE_DIR");
        if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
        fs::path data = fs::path(source) / "data" / "dynamicresources";
        mRoot = mDir.Path();
        fs::create_directories(mRoot / "bin");
        fs::create_directories(mRoot / "Resource");
        fs::create_directories(mRoot / "DynamicResources" / "Layouts" / "Saves");
        fs::copy(data / "TilesetPatterns", mRoot / "DynamicResources" / "TilesetPatterns");
        fs::copy(data / "Layouts" / "Island.lay", mRoot / "DynamicResources" / "Layouts" / "Island.lay");
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        mOldCwd = cwd;
        ASSERT_EQ(chdir((mRoot / "bin").c_str()), 0);

        mManager.Initialise();
        mManager.RegisterFactory(TPatternSet::mFactory);
        mManager.SetUseSourceResources(true);
        mManager.AddBank(0, TName((mRoot / "DynamicResources").c_str()),
                         TName((data / "config" / "resource.rre").c_str()), true, TName());
        // The sample's own descriptions, read from its files.
        fs::remove_all(mRoot / "Resource");
        fs::copy(fs::path(source) / "data" / "Resource", mRoot / "Resource", fs::copy_options::recursive);
        mManager.AddBank(0, TName((mRoot / "Resource").c_str()), TName((data / "config" / "resource.rre").c_str()), true,
                         TName());
        worldtest::ClearDescriptions();
        ASSERT_NE(GetEntityDescriptions(), nullptr);
        mStarted = true;
    }
    void TearDown() override {
        if (!mStarted) return;
        GetWorldGrid().Reset();
        ReleaseWorldGrid();
        ReleaseAllPatternSets();
        mManager.Shutdown();
        mManager.UnregisterFactory(TPatternSet::mFactory);
        worldtest::ClearDescriptions();
        ResetKeywordLine();
        EXPECT_EQ(chdir(mOldCwd.c_str()), 0);
    }
    fs::path Layouts() const { return mRoot / "DynamicResources" / "Layouts"; }
    static int Load(const char* name) { return worldtest::LoadLayout(name); }
    static int Save(const char* name) { return worldtest::SaveLayout(name); }

    TScratchDir mDir;
    fs::path mRoot;
    std::string mOldCwd;
    bool mStarted = false;
    TResourceManager& mManager = static_cast<TResourceManager&>(GetResourceManager());
};

TEST_F(SampleIslandTest, LoadsWithItsTileSet) {
    ASSERT_EQ(Load("Island"), 0);
    TWorldLayout& grid = GetWorldGrid();
    EXPECT_EQ(grid.GetWidth(), 16);
    EXPECT_EQ(grid.GetHeight(), 16);
    ASSERT_EQ(grid.GetPatternSets().size(), 1u);
    EXPECT_TRUE(grid.GetPatternSets()[0]->IsOutdoorTileSet());
    for (int i = 0; i < grid.GetNumTiles(); ++i) ASSERT_NE(grid.GetTileByIndex(i)->mBuildingBlock, nullptr) << i;
    EXPECT_EQ(grid.GetTile(0, 0)->mDescription->GetDescriptionID(), 21503u);
    EXPECT_EQ(grid.GetTile(10, 10)->mDescription->GetDescriptionID(), 20000u);
    EXPECT_EQ(grid.GetTile(1, 5)->mDescription->GetDescriptionID(), 21502u);
    EXPECT_EQ(grid.GetTile(5, 5)->mDescription->GetDescriptionID(), 21500u);
    EXPECT_TRUE(grid.GetTile(7, 7)->mFlags & TileFlagOutdoor);
    EXPECT_TRUE(grid.GetTile(7, 7)->IsWalkable());
    EXPECT_FALSE(grid.GetTile(0, 0)->IsWalkable());
}

TEST_F(SampleIslandTest, ASaveLoadsAndSavesToTheSameBytes) {
    ASSERT_EQ(Load("Island"), 0);
    ASSERT_EQ(Save("Saves/Island"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Island.lay");
    ASSERT_EQ(Load("Saves/Island"), 0);
    ASSERT_EQ(Save("Saves/Island_Again"), 0);
    std::string second = ReadWholeFile(Layouts() / "Saves" / "Island_Again.lay");
    // The first line holds the minute of the save; a save across a minute's
    // turn differs there and nowhere else.
    if (first != second) EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(second));
    else SUCCEED();
    EXPECT_NE(first.find("GridDimensions=16,16\n21503A,21503A,"), std::string::npos);
    EXPECT_NE(first.find("OriginalLayoutName=Island\n"), std::string::npos);
    EXPECT_NE(first.find("\n21503A,21502A,21502A,"), std::string::npos);
    // Tiles are saved as the grid: their pieces are made again, not listed;
    // the two objects and the crate on the ground are.
    EXPECT_NE(first.find("StartEntityList\nEntityDescriptionID=13000\nEntityID=1\n"), std::string::npos) << first;
    EXPECT_NE(first.find("EntityDescriptionID=10003\nEntityID=3\n"), std::string::npos);
    EXPECT_NE(first.find("EarmarkedForEntityID=0\n---\n\nEndEntityList\n"), std::string::npos);
    EXPECT_EQ(first.find("Destroyed\n"), std::string::npos);
}

TEST_F(SampleIslandTest, ProcessedObjectsAndItemsSaveAndReloadToTheSameBytes) {
    ASSERT_EQ(Load("Island"), 0);
    Win32FreezePerformanceCounter();
    GetGameTimer().ResetFrame();
    GetGameTimer().Update();
    for (int frame = 0; frame < 30; ++frame) {
        Win32AdvancePerformanceCounter(LONGLONG(1e9 / 10));
        GetGameTimer().Update();
        ProcessEntities();
    }
    Win32ThawPerformanceCounter();
    ASSERT_EQ(Save("Saves/Island"), 0);
    std::string first = ReadWholeFile(Layouts() / "Saves" / "Island.lay");
    ASSERT_EQ(Load("Saves/Island"), 0);
    ASSERT_EQ(Save("Saves/Island_Again"), 0);
    std::string second = ReadWholeFile(Layouts() / "Saves" / "Island_Again.lay");
    EXPECT_EQ(AfterFirstLine(first), AfterFirstLine(second));
    // Three seconds of play: the objects' endurance has drained and their
    // room checks count down.
    EXPECT_NE(first.find("Scale=Endurance,0.7"), std::string::npos) << first;
    EXPECT_NE(first.find("DamageCheckTimer=2."), std::string::npos);
}

TEST_F(SampleIslandTest, ARunLoadsBehindTheLoadingScreenPlaysAndSaves) {
    FE_LoadingScreen& screen = GetLoadingScreen();
    screen.StartLoading("Island");
    for (int frame = 0; frame < 120 && !screen.IsHidden(); ++frame) screen.Update(1.0f / 30.0f);
    EXPECT_TRUE(screen.IsHidden());
    EXPECT_EQ(screen.GetLoadResult(), 0);
    for (int frame = 0; frame < 60; ++frame) GetWorldGrid().Process();
    TLayoutString saveName = GetRunSaveName();
    EXPECT_STREQ(saveName.GetData(), "Saves\\Island");
    EXPECT_EQ(Save(saveName.GetData()), 0);
    EXPECT_TRUE(fs::exists(Layouts() / "Saves" / "Island.lay"));
    ReleaseLoadingScreen();
}

} // namespace
