// Minion recruitment at the depots, the population cap, the over-order
// warning and the balancing of minion training.
#include "DravexGame/Entities/InstanceTables.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MinionAdvancement.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "PlayerTestSupport.h"

using namespace enttest;

namespace {

class RecruitmentTest : public TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        AddDescription(100, "Minion", "AdvancementRoute=101\nAdvancementRoute=102\n");
        AddDescription(101, "Minion");
        AddDescription(102, "Minion");
        AddDescription(150, "Henchman");
        AddDescription(50, "StrongRoom");
        AddDescription(60, "Depot");
        AddDescription(70, "Object", kTrainingSlots + "TrainingGiven=100,101\nTrainingGiven=100,102\n");
        AddDescription(71, "Object", kTrainingSlots + "TrainingGiven=100,101\nTrainingGiven=101,102\n");
        mPlayer = MakeLocalPlayer();
        ResetMinionAdvancementTree();
        mDojo = Dojo(70, mPlayer);
    }
    // An object whose one training slot gives the pairs that follow.
    inline static const std::string kTrainingSlots =
        "---\n---\n---\n---\nHealth=100\nNumInteractionSlots=1\nInteractionReason=Training\n";
    TEntity* Dojo(uint32_t descriptionID, TPlayer* owner) {
        TEntity* dojo = Make(descriptionID);
        dojo->AddToGame(owner);
        return dojo;
    }
    void TearDown() override {
        ResetMinionAdvancementTree();
        TPlayerFixture::TearDown();
    }
    // A basic minion in the game whose progress toward both trained types
    // is the same.
    TEntMinion* Trainee(float progress) {
        auto* minion = dynamic_cast<TEntMinion*>(Make(100));
        minion->AddToGame(mPlayer);
        for (auto& entry : minion->AdvancementProgress()) entry.mProgress = progress;
        return minion;
    }
    // The type index a minion trains toward, -1 for none.
    static int32_t Target(const TEntMinion* minion) {
        int32_t scheme = minion->GetAdvancementScheme();
        return scheme < 0 ? -1 : scheme + 1;
    }
    TEntity* Depot(float x) {
        // Without a spawn dummy or a grid, recruits arrive at the depot itself.
        TEntity* depot = Make(60, TVector3(x, 0.0f, 0.0f));
        depot->AddToGame(mPlayer);
        return depot;
    }
    void Cash(int32_t money) { MakeStrongRoom(50, mPlayer, 1, money); }
    // The x of every basic minion's position, in entity-ID order.
    std::vector<float> RecruitPositions() {
        std::vector<std::pair<uint32_t, float>> found;
        for (TEntity* minion : GetInstancesOfType(ET_Minion))
            if (minion->GetDescription()->GetDescriptionID() == 100)
                found.push_back({minion->GetEntityID(), minion->GetPosition().x});
        std::sort(found.begin(), found.end());
        std::vector<float> xs;
        for (const auto& entry : found) xs.push_back(entry.second);
        return xs;
    }
    void Want(uint32_t descriptionID, int32_t count) {
        mPlayer->SetDesiredMinionCount(FindEntityDescription(descriptionID), count);
    }
    // Depots at x 1, 2 and 3, three minions wanted, one recruited a wave.
    void ThreeDepotsOneRecruitAWave() {
        Depot(1.0f);
        Depot(2.0f);
        Depot(3.0f);
        Want(100, 3);
        mPlayer->SetRecruitment(1, 0, 5);
    }
    TPlayer* mPlayer = nullptr;
    TEntity* mDojo = nullptr;
};

TEST_F(RecruitmentTest, RecruitsGoToTheSecondDepotThenTheThirdThenTheFirst) {
    TRunningGameClock clock;
    ThreeDepotsOneRecruitAWave();
    for (int wave = 0; wave < 3; ++wave) {
        clock.Step(6.0);
        mPlayer->AutoRecruit();
        EXPECT_EQ(mPlayer->GetSecondsSinceLastAutoSpawn(), 0.0f);
    }
    EXPECT_EQ(RecruitPositions(), (std::vector<float>{2.0f, 3.0f, 1.0f}));
    clock.Step(6.0);
    mPlayer->AutoRecruit();
    EXPECT_EQ(RecruitPositions().size(), 3u) << "the desired count is reached";
}

TEST_F(RecruitmentTest, APlayerReadBackSendsTheNextRecruitToTheDepotAfterTheLastOne) {
    TRunningGameClock clock;
    ThreeDepotsOneRecruitAWave();
    clock.Step(6.0);
    mPlayer->AutoRecruit();
    ASSERT_EQ(RecruitPositions(), (std::vector<float>{2.0f}));
    TTextSink sink;
    mPlayer->Save(sink.Filter());
    const std::string saved = sink.Text();
    TTextSource source(saved.substr(saved.find('\n') + 1));
    TPlayer* loaded = MakeLocalPlayer(8);
    ASSERT_TRUE(bool(loaded->Load(source.Filter())));
    clock.Step(6.0);
    loaded->AutoRecruit();
    EXPECT_EQ(RecruitPositions(), (std::vector<float>{2.0f, 3.0f})) << saved;
}

TEST_F(RecruitmentTest, RunningOutOfMoneyEndsTheWaveAndResetsTheRecruitment) {
    TRunningGameClock clock;
    Depot(1.0f);
    Cash(150);
    Want(100, 5);
    mPlayer->SetRecruitment(3, 100, 2);
    TakeEvents();
    clock.Step(3.0);
    mPlayer->AutoRecruit();
    EXPECT_EQ(RecruitPositions().size(), 1u);
    EXPECT_EQ(mPlayer->GetCash(), 50);
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"EVENT_CHARACTER_BECOMING_VALID", "EVENT_OUT_OF_MONEY_RECRUITMENT",
                                        "EVENT_RECRUITMENT_RATE_CHANGED"}));
    EXPECT_EQ(mPlayer->GetRecruitmentBatch(), 1);
    EXPECT_EQ(mPlayer->GetRecruitmentCost(), 0);
    EXPECT_EQ(mPlayer->GetRecruitmentInterval(), 60);
    EXPECT_EQ(mPlayer->GetRecruitmentTimer(), 1.0f);
}

TEST_F(RecruitmentTest, WithoutDepotsNothingComesButTheCounterIsReset) {
    TRunningGameClock clock;
    Want(100, 2);
    mPlayer->SetRecruitment(1, 0, 1);
    clock.Step(2.0);
    mPlayer->AutoRecruit();
    EXPECT_TRUE(RecruitPositions().empty());
    EXPECT_EQ(mPlayer->GetSecondsSinceLastAutoSpawn(), 0.0f);
}

TEST_F(RecruitmentTest, OverOrderingIsAnnouncedOnceUntilTheSumFits) {
    mPlayer->SetPopulationLimit(0);
    TakeEvents();
    Want(101, 2);
    Want(102, 1);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_MINIONS_OVER_ORDERED"}));
    EXPECT_TRUE(mPlayer->IsOverOrdered());
    Want(101, 0);
    Want(102, 0);
    EXPECT_FALSE(mPlayer->IsOverOrdered());
    Want(102, 1);
    EXPECT_EQ(TakeEvents().size(), 1u);
}

TEST_F(RecruitmentTest, TheCapFollowsNotorietyTheTableAndTheBonus) {
    GetPopulationLimits().mEntries = {{0, 5}, {1, 7}, {2, 9}};
    GetPopulationLimits().mMaxPopulation = 10;
    AddDescription(1550, "LawAgency");
    auto* agency = dynamic_cast<TEntLawAgency*>(Make(1550));
    agency->ChangeNotoriety(9);
    EXPECT_EQ(mPlayer->GetPopulationCap(), 7) << "9 / 5 = 1";
    mPlayer->AddPopulationBonus(2);
    EXPECT_EQ(mPlayer->GetPopulationCap(), 9);
    mPlayer->AddPopulationBonus(5);
    EXPECT_EQ(mPlayer->GetPopulationCap(), 10) << "MaxPopulation caps it";
    mPlayer->SetPopulationLimit(3);
    EXPECT_EQ(mPlayer->GetPopulationCap(), 3);
    mPlayer->ClearPopulationLimit();
    EXPECT_EQ(mPlayer->GetPopulationCap(), 10);
}

TEST_F(RecruitmentTest, HenchmenDoNotCountTowardThePopulation) {
    Make(100)->AddToGame(mPlayer);
    Make(150)->AddToGame(mPlayer);
    EXPECT_EQ(mPlayer->GetMinionCount(), 1);
}

TEST_F(RecruitmentTest, LoweringADesiredCountCancelsTheLeastAdvancedFirst) {
    std::vector<TEntMinion*> minions;
    for (float progress : {0.5f, 0.2f, 0.9f}) minions.push_back(Trainee(progress));
    Want(101, 3);
    for (TEntMinion* minion : minions) EXPECT_EQ(Target(minion), 1);
    Want(101, 1);
    EXPECT_EQ(Target(minions[0]), -1);
    EXPECT_EQ(Target(minions[1]), -1);
    EXPECT_EQ(Target(minions[2]), 1) << "the most advanced keeps training";
}

// A minion out of the game (in a depot, away on a mission) does not count as
// training: its player plans again as it leaves and as it comes back.
TEST_F(RecruitmentTest, AMinionLeavingOrComingBackIntoTheGameReplansTheTraining) {
    TEntMinion* leaving = Trainee(0.5f);
    TEntMinion* other = Trainee(0.2f);
    Want(101, 1);
    ASSERT_EQ(Target(leaving), 1);
    ASSERT_EQ(Target(other), -1);
    leaving->MarkRemovedFromGame();
    EXPECT_EQ(Target(other), 1) << "another trains in its place";
    leaving->MarkAddedToGame();
    EXPECT_EQ(Target(leaving), 1) << "the more advanced keeps its training";
    EXPECT_EQ(Target(other), -1);
}

TEST_F(RecruitmentTest, TrainingGoesToTheTypeWithFewestAdvancingAndSkipsUntrainableTypes) {
    std::vector<TEntMinion*> minions;
    for (float progress : {0.1f, 0.3f}) minions.push_back(Trainee(progress));
    // Only an object of the player's own, with a slot for the pair 100 to
    // 102, lets minions train toward 102.
    mDojo->Destroy();
    Dojo(71, mPlayer);
    Dojo(70, MakeFullPlayer(2));
    Want(102, 1);
    EXPECT_EQ(Target(minions[0]), -1);
    EXPECT_EQ(Target(minions[1]), -1);
    Dojo(70, mPlayer);
    Want(101, 1);
    // Both types need one, neither has any: the higher index is served
    // first and takes the most advanced minion.
    EXPECT_EQ(Target(minions[1]), 2);
    EXPECT_EQ(Target(minions[0]), 1);
}

// Only a minion in a training slot that gives its pair advances, and only
// on the scheme balancing gave it.
TEST_F(RecruitmentTest, TrainingInTheDojosSlotRaisesTheProgressOfTheBalancedSchemeOnly) {
    TEntMinion* minion = Trainee(0.0f);
    Want(101, 1);
    ASSERT_EQ(Target(minion), 1);
    minion->IncreaseTraining(5.0f);
    EXPECT_EQ(minion->GetAdvancementProgress()[0].mProgress, 0.0f) << "not in a slot";
    ASSERT_TRUE(minion->BeginInteraction(dynamic_cast<TEntObject*>(mDojo), 0));
    minion->IncreaseTraining(5.0f);
    EXPECT_EQ(minion->GetAdvancementProgress()[0].mProgress, 5.0f);
    EXPECT_EQ(minion->GetAdvancementProgress()[1].mProgress, 0.0f);
}

} // namespace
