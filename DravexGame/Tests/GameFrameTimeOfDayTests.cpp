// One game frame and the time of day: the frame moves the clock first, so
// the tourist attractions, the entity filters, the agent groups and the
// developer overlay all read the same new time afterwards, none of them the
// time the frame started from.
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Entities/EntityFilter.h"
#include "DravexGame/Entities/TouristAttraction.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Game/PerformanceInfo.h"
#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/Tests/AgentRoomTestSupport.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "Middleware/TarnGraphics/ScreenText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace agenttest;

constexpr uint32_t kHotel = 14621;

class GameFrameTimeOfDayTest : public TAgentRoomFixture {
protected:
    void SetUp() override {
        TAgentRoomFixture::SetUp();
        AddAgentDescription(kAgent, "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n", "");
        worldtest::AddDescriptionText("ObjType=TouristAttraction\nObjName=Pool\n---\n---\n---\n---\n"
                                      "Facility\nType=Sleep\nAttractTime=Evening\nReleaseTime=Morning\n"
                                      "DurationInMinutes=0\nRange=20\n",
                                      "14621_Pool.desc");
        mPool =
            dynamic_cast<TEntTouristAttraction*>(CreateEntity(kHotel, At(3, 1), kIdentityOrientation, NewEntityID()));
        mPool->AddToGame(Player());
        mTourists = MakeGroup(kTouristGroup);
        mTourists->AddMember(MakeAgent(At(1, 1)));
        mTourists->PeekLeader()->SetAgentFlags(kAgentPanicked);
        mGame = new TDravexGame;
        mInfo = new TPerformanceInfo;
        mConsole.Type("DF_ShowInfo true");
    }
    void TearDown() override {
        mConsole.Type("DF_ShowInfo false");
        if (mInfo->IsInitialised()) mInfo->Uninitialise();
        mInfo->Release();
        mGame->Release();
        DestroyParticleSystemManager();
        GetGameClock().SetSpeed(TGameClock::kDefaultSpeed);
        GetGameClock().SetDate(MakeGameClockDate(2004, 120, 10 * 3600));
        TAgentRoomFixture::TearDown();
    }
    std::unique_ptr<TEntityFilterCriterion> Filter(const std::string& line) {
        enttest::TTextSource source(line + "\n");
        return std::unique_ptr<TEntityFilterCriterion>(ReadEntityFilter(source.Filter()));
    }
    // What each reader makes of the time now, the overlay as it draws its
    // next page.
    struct TReadings {
        bool attracts;
        bool passes;
        bool leaves;
        std::string overlay;
    };
    TReadings Read(TEntityFilterCriterion& filter) {
        std::vector<int32_t> offered;
        mPool->GetAvailableFacilities(offered, mTourists->PeekLeader());
        SetLevelInPlay(true);
        mInfo->Process();
        SetLevelInPlay(false);
        const TText* line = GetPerformanceLine(1);
        return {!offered.empty(), filter.Test(nullptr, false), mTourists->ShouldLeave(),
                line ? line->GetText() : "(none)"};
    }

    TEntTouristAttraction* mPool = nullptr;
    TEntAgentGroup* mTourists = nullptr;
    TDravexGame* mGame = nullptr;
    TPerformanceInfo* mInfo = nullptr;
    consoletest::TConsoleTyping mConsole;
};

TEST_F(GameFrameTimeOfDayTest, EveryReaderSeesTheTimeTheFrameMovedTheClockTo) {
    enttest::TRunningGameClock frames;
    // Filled from the frame before: the filter must not answer from it.
    auto filter = Filter("TimeOfDay=17:59 - 18:59");
    GetGameClock().SetDate(MakeGameClockDate(2004, 120, 17 * 3600 + 59 * 60 + 55));
    frames.Step(0.1);
    TReadings before = Read(*filter);
    EXPECT_FALSE(before.attracts);
    EXPECT_FALSE(before.passes) << "17:59 is outside a range strict at both ends";
    EXPECT_FALSE(before.leaves);
    EXPECT_EQ(before.overlay, "17:59:55");

    // One frame of a second moves the clock 12 s, over 18:00.
    const struct {
        int startSeconds;
        bool attracts, passes, leaves;
        const char* overlay;
    } frameCases[] = {
        {17 * 3600 + 59 * 60 + 55, true, true, false, "18:00:07"},   // evening and inside the filter's hour
        {18 * 3600 + 59 * 60 + 55, true, false, true, "19:00:07"},   // the filter's hour is over; tourists leave
        {21 * 3600 + 59 * 60 + 55, true, false, false, "22:00:07"},  // too late for tourists to go
        {22 * 3600 + 59 * 60 + 55, false, false, false, "23:00:07"}, // night: the pool attracts no more
    };
    for (const auto& c : frameCases) {
        GetGameClock().SetDate(MakeGameClockDate(2004, 120, c.startSeconds));
        frames.Step(0.1);
        Read(*filter); // every reader has seen the old time in this frame
        frames.Step(1.0);
        mGame->Process();
        TReadings after = Read(*filter);
        EXPECT_EQ(after.overlay, c.overlay);
        EXPECT_EQ(after.attracts, c.attracts) << c.overlay;
        EXPECT_EQ(after.passes, c.passes) << c.overlay;
        EXPECT_EQ(after.leaves, c.leaves) << c.overlay;
        EXPECT_EQ(GetGameClock().GetDate().Format("%H:%M:%S").GetData(), std::string(c.overlay));
    }
}

} // namespace
