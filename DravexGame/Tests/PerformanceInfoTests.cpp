// The developer overlay: which page shows when, what the timing and
// information pages write, the performance log and the cache-size commands.
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Game/PerformanceInfo.h"
#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/SpriteLayerTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "Middleware/Granny/Granny.h"
#include "Middleware/Granny/GrannyStats.h"
#include "Middleware/TarnGraphics/ScreenText.h"
#include "Middleware/TarnGraphics/TextureManager.h"
#include "Middleware/TarnGraphics/VertexBuffer.h"
#include "TarnBase/General/ConfigInfo.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using consoletest::TConsoleTyping;

// Turns the overlay on and off through typed console lines, runs it one Process call at a time and
// reads back its text rows, the engine counters and the log file. The fixture owns one
// TPerformanceInfo, marks a level as in play and freezes the Granny system clock, so the time
// between two pages is what the test advances it by. The switches, the log, the controller and the
// particle manager live outside the fixture, so TearDown puts them back for the next test. A test
// sets its switches first, then calls Process, then compares rows.
class PerformanceInfoTest : public testing::Test {
protected:
    void SetUp() override {
        mInfo = new TPerformanceInfo;
        SetLevelInPlay(true);
        GrannyFreezeSystemClock();
    }
    // The page is taken down before the object is released, and just when it is up, because a test
    // may end with the page already gone.
    void TearDown() override {
        if (mInfo->IsInitialised()) mInfo->Uninitialise();
        mInfo->Release();
        SetLevelInPlay(false);
        GrannyThawSystemClock();
        // The switches are console state that outlives the fixture; one left on would bring a page
        // up in the next test.
        for (const char* line : {"DF_FPS false", "DF_ShowInfo false", "DF_PerfLog false"}) mConsole.Type(line);
        ClosePerformanceLog();
        SetGameGuiController(nullptr);
        DestroyParticleSystemManager();
    }
    // A row without a text object reads as "(none)", so a comparison fails with a readable string
    // instead of a null dereference.
    std::string Line(int index) {
        const TText* line = GetPerformanceLine(index);
        return line ? line->GetText() : "(none)";
    }
    // Typing a switch without a value makes the console answer with it. Any answer without the
    // word "true" counts as off.
    bool Flag(const char* name) { return mConsole.TypeOne(name).find("true") != std::string::npos; }

    TPerformanceInfo* mInfo = nullptr;
    TConsoleTyping mConsole;
    effecttest::TScopedSpriteLayer mScreenLayer{ScreenSpriteLayer};
};

TEST_F(PerformanceInfoTest, BothSwitchesShowTheTimingPageAndClearShowInfo) {
    // The reset count runs on across tests, so the test compares against its value from before the
    // page is built.
    const int resets = GrannyGetCounterResets();
    mConsole.Type("DF_FPS true");
    mConsole.Type("DF_ShowInfo true");
    mInfo->Process();
    EXPECT_TRUE(mInfo->IsInitialised());
    EXPECT_FALSE(Flag("DF_ShowInfo"));
    EXPECT_TRUE(Flag("DF_FPS"));
    EXPECT_EQ(GrannyGetCounterResets(), resets + 1) << "building the page resets the counters";
    EXPECT_EQ(mScreenLayer.Get().GetObjects().size(), size_t(kPerformanceLineCount)) << "in the screen layer";
    EXPECT_FLOAT_EQ(GetPerformanceLine(10)->GetPosition().y, 0.3f);
    EXPECT_EQ(Line(0), "FPS: 0.0  (0.00ms)") << "no page before this one";
    EXPECT_EQ(Line(1).rfind("AdvanceFrame: ", 0), 0u);
    EXPECT_EQ(Line(10).rfind("  ShowTHESEStats: ", 0), 0u);
    EXPECT_NE(Line(12).find("#allocs=123456, this frame=123456"), std::string::npos);
    EXPECT_EQ(Line(17), "---") << "lines no page writes keep their first text";

    // 0.05 s between two pages gives 50.00 ms a frame and 1 / 0.05 = 20.0 frames a second.
    GrannyAdvanceSystemClock(0.05);
    // Seven plain draw calls and none of the other kind add up to the 7 in the row's "s:7+f:0".
    TSimpleVertexBuffer::ms_iDrawCallCount = 7;
    TTexManager::ms_iUploadsThisFrame = 2;
    mInfo->Process();
    EXPECT_EQ(Line(0), "FPS: 20.0  (50.00ms)");
    EXPECT_EQ(Line(3).rfind(" *DIPs/frame: 7 (s:7+f:0) TexEvict=0 Uploads=2", 0), 0u) << Line(3);
    // These counters are static, so they go back to 0 for the tests that follow.
    TSimpleVertexBuffer::ms_iDrawCallCount = 0;
    TTexManager::ms_iUploadsThisFrame = 0;
}

TEST_F(PerformanceInfoTest, TheParticleLineTurnsRedOverAnyLimit) {
    mConsole.Type("DF_FPS true");
    CreateParticleSystemManager(nullptr, nullptr, nullptr);
    // Totals and limits share one type, so one helper fills both. Drawn and issued get the same
    // number, which is why D# and I# read alike below.
    auto figures = [](TParticleStats& stats, int32_t particles, int32_t drawn, float drawTime, float area) {
        stats.Particles = particles;
        stats.SpritesDrawn = stats.SpritesIssued = drawn;
        stats.DrawTime = drawTime;
        stats.ScreenArea = area;
    };
    // Each total lies under its limit, so the row is green. Times are stored in seconds and
    // written in milliseconds: 0.001 against 0.004 becomes 1.0/ 4.0ms.
    figures(ParticleSystemManager->m_Totals, 10, 5, 0.001f, 0.5f);
    figures(ParticleSystemManager->m_Limits, 100, 100, 0.004f, 2.0f);
    mInfo->Process();
    EXPECT_EQ(Line(16), "Particles: P#:00010/00100 D#:00005/00100 I#:00005/00100 Dt: 1.0/ 4.0ms SA: 0.50/ 2.00");
    EXPECT_EQ(GetPerformanceLine(16)->GetColour(), 0xFF00FF00u);
    // Just the screen area goes over, 2.5 against 2.0; one figure past its limit is enough for
    // red.
    ParticleSystemManager->m_Totals.ScreenArea = 2.5f;
    mInfo->Process();
    EXPECT_EQ(GetPerformanceLine(16)->GetColour(), 0xFFFF0000u);
}

TEST_F(PerformanceInfoTest, OutsideALevelNoPageShowsAndABuiltOneIsTakenDown) {
    mConsole.Type("DF_ShowInfo true");
    // Covers both ways in: first no page is built outside a level although the switch is on, then
    // a page built inside one is removed by the next Process after the level ends.
    SetLevelInPlay(false);
    mInfo->Process();
    EXPECT_FALSE(mInfo->IsInitialised());
    SetLevelInPlay(true);
    mInfo->Process();
    EXPECT_TRUE(mInfo->IsInitialised());
    SetLevelInPlay(false);
    mInfo->Process();
    EXPECT_FALSE(mInfo->IsInitialised());
    // Taking the page down removes its text objects, so a row pointer must not be kept across it.
    EXPECT_EQ(GetPerformanceLine(0), nullptr);
    EXPECT_TRUE(mScreenLayer.Get().GetObjects().empty());
}

TEST_F(PerformanceInfoTest, TheInformationPageLeavesTheTimingLinesAsTheyWere) {
    mConsole.Type("DF_FPS true");
    mInfo->Process();
    std::vector<std::string> timing;
    // Rows 4 to 16 are copied while the timing page is up. The information page writes rows 0 to
    // 3, so these must still match afterwards; row i is entry i - 4.
    for (int i = 4; i <= 16; ++i) timing.push_back(Line(i));

    mConsole.Type("DF_FPS false");
    mConsole.Type("DF_ShowInfo true");
    // Days count from 0: January holds days 0 to 30, so day 31 is the 1 of February. The seconds,
    // 46800 + 300 + 9, make 13:05:09.
    GetGameClock().SetDate(MakeGameClockDate(1965, 31, 13 * 3600 + 5 * 60 + 9));
    TWorldGuiController controller;
    SetGameGuiController(&controller);
    mInfo->Process();
    EXPECT_EQ(Line(0), "Monday the 1 of February, 1965");
    EXPECT_EQ(Line(1), "13:05:09");
    EXPECT_EQ(Line(2), "Cursor World Position = outside game");
    EXPECT_EQ(Line(3), "Entity: none under cursor");
    for (int i = 4; i <= 16; ++i) EXPECT_EQ(Line(i), timing[size_t(i - 4)]) << i;

    // With the cursor on the world the row shows the controller's point, each coordinate to two
    // decimals.
    controller.mCursorOnWorld = true;
    controller.mCursorPoint = TVector3(1.0f, 2.5f, -3.0f);
    mInfo->Process();
    EXPECT_EQ(Line(2), "Cursor World Position = (1.00, 2.50, -3.00)");
}

TEST_F(PerformanceInfoTest, ThePerformanceLogHasTwelveColumnsInTheTempFolder) {
    TScratchDir dir;
    fs::create_directories(fs::path(dir.Path()) / "bin");
    fs::create_directories(fs::path(dir.Path()) / "temp");
    char cwd[4096];
    // The working folder belongs to the whole process, so it is kept here and put back at the end.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    TString oldPath;
    // A config, when there is one, has its debug path pointed at the scratch temp folder; the
    // process also moves to the bin folder beside it.
    if (TConfigInfo::Config) {
        oldPath = TConfigInfo::Config->m_DebugOutputPath;
        TConfigInfo::Config->m_DebugOutputPath = TString((dir.Path() + "/temp/").c_str());
    }
    ASSERT_EQ(chdir((fs::path(dir.Path()) / "bin").c_str()), 0);

    mConsole.Type("DF_FPS true");
    // A page before logging starts gives the first logged row a frame to measure from, namely the
    // 0.02 s that follows.
    mInfo->Process();
    mConsole.Type("DF_PerfLog true");
    TSimpleVertexBuffer::ms_iDrawCallCount = 20;
    GrannyAdvanceSystemClock(0.02);
    mInfo->Process();
    GrannyAdvanceSystemClock(0.02);
    mInfo->Process();
    mConsole.Type("DF_PerfLog false");
    // A page with the switch off adds no row, so the file keeps its header and two rows.
    mInfo->Process();
    TSimpleVertexBuffer::ms_iDrawCallCount = 0;
    // The log is closed before it is read so that its rows have reached the disk.
    ClosePerformanceLog();

    std::istringstream log(worldtest::ReadWholeFile(fs::path(dir.Path()) / "temp" / "PerfLog.csv"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << "the header and one row a logged page";
    EXPECT_EQ(lines[0], "FrameTime/ms/10, RenderTime/ms/10, Sprite DIP count/10, Geometry DIP count/100, "
                        "GameModeProcessTime/ms, EntityFrameTime/ms, SFXFrameTime/ms, SpritesDrawn/100, "
                        "SpritesIssued/100, Particles/100, ParticleDrawTime, ParticleScreenArea/5");
    // Columns are scaled: a frame of 20 ms / 10 gives 2.000000 and 20 sprite draw calls / 10 give
    // 2.000000, with no render time or geometry calls between them.
    EXPECT_EQ(lines[1].rfind("2.000000, 0.000000, 2.000000, 0.000000, ", 0), 0u) << lines[1];
    EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), ','), 11);

    EXPECT_EQ(chdir(cwd), 0);
    if (TConfigInfo::Config) TConfigInfo::Config->m_DebugOutputPath = oldPath;
}

TEST_F(PerformanceInfoTest, CacheSizesTakeOnlyPositiveKilobytes) {
    // Both caches are shared by the whole program, so their sizes are kept here and set again at
    // the end.
    const uint32_t anim = TAnimationCacheNode::GetAnimationCacheSize(), main = GetCacheManager().GetSize();
    // Zero, a negative number and a command without a number must each leave the sizes alone.
    mConsole.Type("CacheSize 0");
    mConsole.Type("AnimCacheSize -5");
    mConsole.Type("CacheSize");
    EXPECT_EQ(TAnimationCacheNode::GetAnimationCacheSize(), anim);
    EXPECT_EQ(GetCacheManager().GetSize(), main);
    // The commands take kilobytes and the caches hold bytes: 64 * 1024 = 65536 and 2 * 1024 =
    // 2048.
    mConsole.Type("CacheSize 64");
    mConsole.Type("AnimCacheSize 2");
    EXPECT_EQ(GetCacheManager().GetSize(), 65536u);
    EXPECT_EQ(TAnimationCacheNode::GetAnimationCacheSize(), 2048u);
    TAnimationCacheNode::SetAnimationCacheSize(anim);
    GetCacheManager().SetSize(main);
}

} // namespace
