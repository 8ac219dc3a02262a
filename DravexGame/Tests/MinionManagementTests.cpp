// The minion-management table's effect on the player: target buttons
// clamped to 0..99 and the recruitment steps of its slider.
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/GUI/MinionManagement.h"
#include "DravexGame/GUI/MinionManagementScene.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/WorldMap/WorldMapWidgets.h"
#include "TarnBase/Resources/Resource.h"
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

TEST_F(MinionManagementTest, TheTableShowsTheSlidersStepABoxForEachTypeWithMinionsAndItsFigurines) {
    CreateGameTaskManager();
    auto* scene = new TMinionManagementScene;
    TEntity* worker = CreateEntity(100, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
    ASSERT_NE(worker, nullptr);
    worker->AddToGame(mPlayer);
    mPlayer->SetRecruitment(1, 1000, 20);

    scene->UpdateDisplays();
    EXPECT_EQ(scene->GetSlider()->GetStep(), 2);
    EXPECT_EQ(scene->GetCostText(), "$1000");
    ASSERT_EQ(scene->GetBoxes().size(), 13u);
    EXPECT_EQ(scene->GetBoxes()[0]->GetTypeIndex(), 0) << "the workers' box is real while workers exist";
    for (size_t type = 1; type < 13; ++type) EXPECT_EQ(scene->GetBoxes()[type]->GetTypeIndex(), -1) << type;
    EXPECT_EQ(scene->GetBoxes()[0]->GetFigurineCount(), 1u);

    TGui3DModel* add = FindSceneModel(TResource::StrToID("100_Add"));
    ASSERT_NE(add, nullptr) << "the buttons are found by name";
    add->OnMouseButtonDown(1);
    EXPECT_EQ(mPlayer->GetDesiredMinionCount(mMinion), 0) << "only the left button";
    add->OnMouseButtonDown(0);
    EXPECT_EQ(mPlayer->GetDesiredMinionCount(mMinion), 1);

    scene->GetSlider()->SetStep(4);
    EXPECT_EQ(mPlayer->GetRecruitmentInterval(), 1) << "the slider's listener sets the player's recruitment";
    EXPECT_EQ(mPlayer->GetRecruitmentCost(), 4000);

    worker->Destroy();
    scene->UpdateDisplays();
    EXPECT_EQ(scene->GetBoxes()[0]->GetTypeIndex(), -1) << "an empty box again once no worker is left";

    scene->SetFinished();
    GetGameTaskManager()->DestroyAll();
    DestroyGameTaskManager();
    EXPECT_EQ(GetMinionManagementScene(), nullptr);
}

} // namespace
