// The base power supply: its states, events and tint, the consumers'
// refresh, the low-margin damage every ten seconds and the level-file line.
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/World/ObjectsPending.h"
#include "DravexGame/World/PowerSupply.h"
#include "PlayerTestSupport.h"
#include "TarnBase/General/ConsoleVar.h"

using namespace enttest;

namespace {

class PowerSupplyTest : public TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        AddDescription(900, "Object", "Health=100\n");
        CreateGameTaskManager();
        CreatePowerSupply();
        mPower = GetPowerSupply();
        TakeEvents();
    }
    void TearDown() override {
        DestroyPowerSupply();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        ClearBaseLightingAlertTint();
        DF_Power = true;
        TPlayerFixture::TearDown();
    }
    // A registered object with its power figures.
    TEntBuildingBlock* Object(int32_t generator, int32_t consumer, int32_t charge) {
        TEntity* object = Make(900);
        object->AddToGame(GetGameSession()->GetLocalPlayer());
        TEntityTraits& traits = GetEntityTraits(object);
        traits.mPowerGenerator = generator;
        traits.mPowerConsumer = consumer;
        traits.mStoredCharge = charge;
        mPower->AddConsumer(object);
        return static_cast<TEntBuildingBlock*>(object);
    }
    TPowerSupply* mPower = nullptr;
};

TEST_F(PowerSupplyTest, TheFirstUpdateAnnouncesFullPower) {
    EXPECT_EQ(mPower->GetState(), TPowerSupply::StateUnset);
    std::string derivation = mPower->GetClassDerivation().GetData();
    EXPECT_EQ(derivation.substr(derivation.find("TTask")), "TTask->TDynamicTask->TGameTask->TPowerSupply");
    EXPECT_STREQ(mPower->GetClassNameA(), "TPowerSupply");
    EXPECT_EQ(mPower->GetClassHeaderFile(), TString("Game/PowerSupply"));
    TRunningGameClock clock;
    mPower->Process();
    EXPECT_EQ(mPower->GetState(), TPowerSupply::StateFull);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_POWER_RESTORED"}));
    mPower->Process();
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PowerSupplyTest, NoSpareCapacityDamagesTheGeneratorsEveryTenSeconds) {
    TRunningGameClock clock;
    TEntBuildingBlock* generator = Object(10, 0, 0);
    TEntBuildingBlock* consumer = Object(0, 10, 0);
    mPower->Process();
    TakeEvents();
    for (int frame = 0; frame < 10; ++frame) {
        clock.Step(1.0);
        mPower->Process();
    }
    EXPECT_EQ(generator->GetHealth(), 100.0f) << "the countdown has just reached 0";
    clock.Step(0.5);
    mPower->Process();
    EXPECT_FLOAT_EQ(generator->GetHealth(), 100.0f - 1.666f);
    EXPECT_EQ(consumer->GetHealth(), 100.0f);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_POWER_LOW_POWER"}));
    EXPECT_EQ(mPower->GetWarningCountdown(), 10.0f);
    clock.Step(10.5);
    mPower->Process();
    EXPECT_FLOAT_EQ(generator->GetHealth(), 100.0f - 2 * 1.666f);
}

TEST_F(PowerSupplyTest, LowOutAndBackFollowTheTotals) {
    TRunningGameClock clock;
    Object(10, 0, 0);
    TEntBuildingBlock* consumer = Object(0, 12, 5);
    mPower->Process();
    EXPECT_EQ(mPower->GetState(), TPowerSupply::StateLow);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_POWER_EMERGENCY"}));
    ASSERT_TRUE(HasBaseLightingAlertTint());
    EXPECT_EQ(GetBaseLightingAlertTint().x, 0.6f);
    clock.Step(10.5);
    mPower->Process();
    EXPECT_TRUE(TakeEvents().empty()) << "margin (15 - 12) / 15 = 0.2: no damage";
    int refreshes = GetEntityTraits(consumer).mPowerLookRefreshes;
    TEntBuildingBlock* hungry = Object(0, 4, 0);
    mPower->Process();
    EXPECT_EQ(mPower->GetState(), TPowerSupply::StateOut);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_POWER_NOPOWER"}));
    EXPECT_EQ(GetBaseLightingAlertTint().z, 0.7f);
    EXPECT_EQ(GetEntityTraits(consumer).mPowerLookRefreshes, refreshes + 1);
    float countdown = mPower->GetWarningCountdown();
    clock.Step(3.0);
    mPower->Process();
    EXPECT_EQ(mPower->GetWarningCountdown(), countdown) << "no countdown while power is out";
    mPower->RemoveConsumer(hungry);
    mPower->Process();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_POWER_EMERGENCY"}));
    EXPECT_EQ(GetEntityTraits(consumer).mPowerLookRefreshes, refreshes + 2);
    mPower->SetBaseSupply(5);
    mPower->Process();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_POWER_RESTORED"}));
    EXPECT_FALSE(HasBaseLightingAlertTint());
    EXPECT_EQ(GetEntityTraits(consumer).mPowerLookRefreshes, refreshes + 2) << "low to full refreshes nothing";
}

TEST_F(PowerSupplyTest, SwitchedOffOrPausedTheSupplyStaysPut) {
    TRunningGameClock clock;
    Object(0, 16, 0);
    DF_Power = false;
    mPower->Process();
    EXPECT_EQ(mPower->GetState(), TPowerSupply::StateFull);
    DF_Power = true;
    Object(10, 10, 0); // margin 0 with the demand covered by the base supply
    mPower->SetBaseSupply(16);
    mPower->Process();
    GetGameTimer().GamePause();
    clock.Step(20.0);
    mPower->Process();
    EXPECT_EQ(mPower->GetWarningCountdown(), 10.0f);
    GetGameTimer().GameUnpause();
}

TEST_F(PowerSupplyTest, TheBaseSupplyIsTheLevelFileLine) {
    mPower->SetBaseSupply(25);
    TTextSink sink;
    mPower->WriteBaseSupply(sink.Filter());
    EXPECT_EQ(sink.Text(), "BasePowerSupply=25\n");
    TTextSource source("BasePowerSupply=40\n");
    ASSERT_EQ(MatchKeyword(&source.Filter(), 1, "BasePowerSupply"), 0);
    mPower->ReadBaseSupply();
    EXPECT_EQ(mPower->GetBaseSupply(), 40);
}

} // namespace
