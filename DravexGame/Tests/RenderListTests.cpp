/*
 * Drives the list of render worlds through RenderFrame and reads the graphics call log back to see
 * what was drawn and in which order. A test registers the fixture's worlds, renders, and compares
 * the logged object pointers or the screen's counters with what it expects. The log, the console,
 * the screen and the limiter's settings are shared between tests, so the fixture resets them
 * around each one. For the frame limiter, the sleep function is replaced by one that moves a
 * frozen clock, so a wait costs no real time and takes an exact number of steps.
 */
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/System/GameConsole.h"

#include "Middleware/Granny/Granny.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/TextureManager.h"
#include "Middleware/TarnGraphics/VertexBuffer.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "Middleware/TarnGraphics/World3D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each sleep moves the frozen Granny clock on by what was slept.
int g_Sleeps = 0;
void ClockSleep(DWORD milliseconds) {
    ++g_Sleeps;
    GrannyAdvanceSystemClock(milliseconds / 1000.0);
}

class RenderListTest : public testing::Test {
protected:
    void SetUp() override {
        TScreen::Open3D(nullptr, 0, false);
        TGraphicsLog::Get().Clear();
        CreateConsole();
        GetConsole()->ClearMessages();
    }
    void TearDown() override {
        // The worlds are members of the fixture, so they must leave the list before they are
        // destroyed. Removing a world the test never added just returns false.
        for (T2DWorld* world : {&mA, &mB, &mC}) RemoveRenderWorld(world);
        RemoveRenderWorld(&mScene);
        TScreen::SetDeviceLost(false);
        TScreen::Close3D();
        DestroyConsole();
        ExecuteConsoleLine("DF_FrameLimiter false");
        // The sleep function and the frozen clock outlive the fixture; a later test would
        // otherwise still run on ClockSleep and a stopped clock.
        SetFrameLimiterSleep(nullptr);
        GrannyThawSystemClock();
    }
    // The worlds rendered by the last frames, in order.
    static std::vector<const void*> Rendered() {
        // Both kinds of world go into one list of untyped pointers, so a test can compare the
        // order of 2D and 3D worlds directly.
        std::vector<const void*> worlds;
        for (const TGraphicsCall& call : TGraphicsLog::Get().GetCalls())
            if (call.mName == "T2DWorld::Render" || call.mName == "T3DWorld::Render") worlds.push_back(call.mObject);
        return worlds;
    }
    static std::vector<std::string> ConsoleLines() {
        std::vector<std::string> lines;
        for (const auto& message : GetConsole()->GetMessages()) lines.push_back(message.Text.GetData());
        return lines;
    }

    T2DWorld mA, mB, mC;
    T3DWorld mScene;
};

TEST_F(RenderListTest, LaterWorldOfAnOrderGoesBeforeEarlierOnesAndHiddenWorldsKeepTheirPlace) {
    // Counted from the starting value, so worlds registered elsewhere do not upset the test.
    int before = CountRenderWorlds();
    AddRenderWorld(&mA, 7.0f);
    AddRenderWorld(&mB, 1.0f);
    AddRenderWorld(&mC, 7.0f);
    EXPECT_EQ(CountRenderWorlds(), before + 3);
    ASSERT_TRUE(RenderFrame());
    EXPECT_EQ(Rendered(), (std::vector<const void*>{&mB, &mC, &mA}));

    SetRenderWorldVisible(&mC, false);
    EXPECT_TRUE(FindRenderWorld(&mC));
    EXPECT_FALSE(IsRenderWorldVisible(&mC));
    // The log grows from frame to frame; without the clear, Rendered would return the earlier
    // frame's worlds too.
    TGraphicsLog::Get().Clear();
    RenderFrame();
    EXPECT_EQ(Rendered(), (std::vector<const void*>{&mB, &mA}));
    SetRenderWorldVisible(&mC, true);
    TGraphicsLog::Get().Clear();
    RenderFrame();
    EXPECT_EQ(Rendered(), (std::vector<const void*>{&mB, &mC, &mA}));

    EXPECT_TRUE(RemoveRenderWorld(&mC));
    EXPECT_FALSE(RemoveRenderWorld(&mC));
    EXPECT_FALSE(IsRenderWorldVisible(&mC));
    SetRenderWorldVisible(&mC, true); // not in the list: nothing happens
    EXPECT_FALSE(FindRenderWorld(&mC));
}

TEST_F(RenderListTest, ThreeDWorldsRenderInOrderWithTwoDWorlds) {
    AddRenderWorld(&mA, 7.0f);
    // Added last but with the lower order, 3 against 7, so it has to be drawn first.
    AddRenderWorld(&mScene, 3.0f);
    RenderFrame();
    EXPECT_EQ(Rendered(), (std::vector<const void*>{&mScene, &mA}));
}

TEST_F(RenderListTest, FrameIsBracketedAndCounted) {
    SetFrameClearColour(0xFF102030u);
    uint32_t frames = TScreen::GetFrameCounter();
    ASSERT_TRUE(RenderFrame());
    EXPECT_EQ(TScreen::GetFrameCounter(), frames + 1);
    EXPECT_EQ(TScreen::GetLastClearColour(), 0xFF102030u);
    const auto& calls = TGraphicsLog::Get().GetCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front().mName, "TScreen::StartFrame");
    EXPECT_EQ(calls.back().mName, "TScreen::EndFrame");
    // The clear colour is global and is put back for the tests that follow.
    SetFrameClearColour(0);
}

TEST_F(RenderListTest, LostDeviceRendersNothingAndFlushesTheDynamicBuffers) {
    AddRenderWorld(&mA, 7.0f);
    ExecuteConsoleLine("DF_FrameLimiter true");
    // The limiter is on and its clock frozen, so if it ran, its sleeps would be counted here.
    g_Sleeps = 0;
    SetFrameLimiterSleep(ClockSleep);
    GrannyFreezeSystemClock();
    TScreen::SetDeviceLost(true);
    int flushes = TDynamicVBMgr::Get().GetFlushCount();
    uint32_t frames = TScreen::GetFrameCounter();
    EXPECT_FALSE(RenderFrame());
    EXPECT_TRUE(Rendered().empty());
    EXPECT_EQ(g_Sleeps, 0); // the limiter did not run
    EXPECT_EQ(TDynamicVBMgr::Get().GetFlushCount(), flushes + 1);
    EXPECT_EQ(TScreen::GetFrameCounter(), frames);
}

TEST_F(RenderListTest, LimiterHoldsAFrameToAFortySecondOfASecond) {
    ExecuteConsoleLine("DF_FrameLimiter true");
    SetFrameLimiterSleep(ClockSleep);
    GrannyFreezeSystemClock();
    RenderFrame(); // stamps the end of this frame
    g_Sleeps = 0;
    RenderFrame();
    EXPECT_EQ(g_Sleeps, 24); // 1 ms steps until 1/42 s (23.8 ms) has passed
    GrannyAdvanceSystemClock(0.1);
    g_Sleeps = 0;
    RenderFrame();
    EXPECT_EQ(g_Sleeps, 0); // a slow frame is not held up
}

TEST_F(RenderListTest, TextureDetailLevelCommandChecksItsRange) {
    // A starting value that no command below sets, so a rejected command shows by leaving it
    // alone.
    TTexManager::SetDefaultMaxMipLevel(3);
    ExecuteConsoleLine("SetTextureDetailLevel 9");
    ExecuteConsoleLine("SetTextureDetailLevel lots");
    EXPECT_EQ(TTexManager::GetDefaultMaxMipLevel(), 3u);
    // The lower-case spelling checks that command names match in any case; 8 is accepted where 9
    // was refused.
    ExecuteConsoleLine("settexturedetaillevel 8");
    EXPECT_EQ(TTexManager::GetDefaultMaxMipLevel(), 8u);
    ExecuteConsoleLine("SetTextureDetailLevel 0");
    EXPECT_EQ(TTexManager::GetDefaultMaxMipLevel(), 0u);
    EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"Invalid detail level", "Invalid detail level",
                                                        "Detail level set.", "Detail level set."}));
}

} // namespace
