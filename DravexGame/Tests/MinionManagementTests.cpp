// The minion-management table's effect on the player: target buttons
// clamped to 0..99 and the recruitment steps of its slider.
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/MinionManagement.h"
#include "DravexGame/Tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace {

class MinionManagementTest : public enttest::TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        mPlayer = MakeLocalPlayer();
        mMinion = AddDescription(100, "Minion");
    }
    TPlayer* mPlayer = nullptr;
    TEntityDescription* mMinion = nullptr;
};

TEST_F(MinionManagementTest, TargetButtonsStopAtZeroAndNinetyNine) {
    ASSERT_NE(mMinion, nullptr);
    TMinionCountCommand subtract(*mPlayer, mMinion, -1, nullptr);
    TMinionCountCommand add(*mPlayer, mMinion, +1, nullptr);
    subtract.Execute();
    EXPECT_EQ(mPlayer->GetDesiredMinionCount(mMinion), 0);
    add.Execute();
    add.Execute();
    EXPECT_EQ(mPlayer->GetDesiredMinionCount(mMinion), 2);
    subtract.Execute();
    EXPECT_EQ(mPlayer->GetDesiredMinionCount(mMinion), 1);
    for (int i = 0; i < 120; ++i) add.Execute();
    EXPECT_EQ(mPlayer->GetDesiredMinionCount(mMinion), 99);
}

TEST_F(MinionManagementTest, TheSliderStepIsFoundFromTheSecondsAndUnmatchedSecondsResetToStepZero) {
    TRecruitmentStepCommand slider(*mPlayer);
    const struct {
        int step, seconds, cost;
    } steps[] = {{0, 60, 0}, {1, 40, 500}, {2, 20, 1000}, {3, 10, 2000}, {4, 1, 4000}};
    for (const auto& s : steps) {
        slider.SetStep(s.step);
        slider.Execute();
        EXPECT_EQ(mPlayer->GetRecruitmentInterval(), s.seconds) << s.step;
        EXPECT_EQ(mPlayer->GetRecruitmentCost(), s.cost) << s.step;
        EXPECT_EQ(mPlayer->GetRecruitmentBatch(), 1) << "enabled";
        EXPECT_EQ(FindRecruitmentStep(*mPlayer), s.step);
    }
    mPlayer->SetRecruitment(0, 750, 33);
    EXPECT_EQ(FindRecruitmentStep(*mPlayer), 0);
    EXPECT_EQ(mPlayer->GetRecruitmentInterval(), 60);
    EXPECT_EQ(mPlayer->GetRecruitmentCost(), 0);
    EXPECT_EQ(mPlayer->GetRecruitmentBatch(), 1);
}

} // namespace
