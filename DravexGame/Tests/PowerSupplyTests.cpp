// The base power supply: its states, events and tint, the consumers'
// refresh, the low-margin damage every ten seconds and the level-file line;
// and the objects that register with it.
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Visuals/Lighting/RoomLighting.h"
#include "DravexGame/World/PowerSupply.h"
#include "PlayerTestSupport.h"
#include "TarnBase/General/ConsoleVar.h"

using namespace enttest;

namespace {

// An object that counts the refreshes of its look.
class TLookCountingObject : public TEntObject {
public:
    using TEntObject::TEntObject;
    // Counts the call and then passes it on, so the object still behaves as a plain one.
    void UpdateLook() override {
        ++mLooks;
        TEntObject::UpdateLook();
    }
    int mLooks = 0;
};

// Registers objects with chosen power figures, steps the game timer, calls Process on the supply
// and compares its state, its events and the tint. TakeEvents empties the queue, so each
// comparison sees what happened since the one before.
class PowerSupplyTest : public TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        // The supply is itself a game task, so the task manager is made first. Events raised by
        // the set-up are then dropped.
        CreateGameTaskManager();
        CreatePowerSupply();
        mPower = GetPowerSupply();
        TakeEvents();
    }
    void TearDown() override {
        // Entities go before the supply they registered with, and the supply before the task
        // manager. The tint and DF_Power are global and would carry over into the next test.
        DestroyAllEntities();
        DestroyPowerSupply();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        ClearPowerTint();
        DF_Power = true;
        TPlayerFixture::TearDown();
    }
    // An in-service object with the power figures, registered with the
    // supply.
    TLookCountingObject* Object(int32_t generator, int32_t consumer, int32_t charge) {
        // The figures belong to the description, not the object, so each call makes a description
        // of its own, from 900 upwards.
        uint32_t id = 900 + uint32_t(mDescriptionCount++);
        AddDescription(id, "Object",
                       "Health=100\nPowerGenerator=" + std::to_string(generator) +
                           "\nPowerConsumer=" + std::to_string(consumer) + "\nPowerCapacitor=5\n");
        auto* object = new TLookCountingObject(TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation,
                                               FindEntityDescription(id), NewEntityID());
        object->AddToGame(GetGameSession()->GetLocalPlayer());
        object->SetStatus(0);
        // The charge is kept by the object itself and can be given through its record. Each
        // description has a capacitor of 5, and the tests store 0 or 5.
        TTextSource record("PowerStoredInCapacitor=" + std::to_string(charge) + "\n---\n");
        object->Load(record.Filter());
        // These objects are not processed, so they are registered by hand.
        mPower->AddConsumer(object);
        TakeEvents(); // the object's own validity event
        return object;
    }
    TPowerSupply* mPower = nullptr;
    int mDescriptionCount = 0;
};

TEST_F(PowerSupplyTest, TheFirstUpdateAnnouncesFullPower) {
    EXPECT_EQ(mPower->GetState(), TPowerSupply::StateUnset);
    std::string derivation = mPower->GetClassDerivation().GetData();
    // The chain is compared from TTask on, leaving out whatever base class names come before it.
    EXPECT_EQ(derivation.substr(derivation.find("TTask")), "TTask->TDynamicTask->TGameTask->TPowerSupply");
    EXPECT_STREQ(mPower->GetClassNameA(), "TPowerSupply");
    EXPECT_EQ(mPower->GetClassHeaderFile(), TString("Game/PowerSupply"));
    TRunningGameClock clock;
    // With no objects, supply and demand are both 0, and that counts as full. The second Process
    // changes nothing and so posts nothing.
    mPower->Process();
    EXPECT_EQ(mPower->GetState(), TPowerSupply::StateFull);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_POWER_RESTORED"}));
    mPower->Process();
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PowerSupplyTest, NoSpareCapacityDamagesTheGeneratorsEveryTenSeconds) {
    TRunningGameClock clock;
    // Supply 10 meets demand 10, so the state is full, yet the margin (10 - 10) / 10 is 0 and the
    // damage countdown runs.
    TEntObject* generator = Object(10, 0, 0);
    TEntObject* consumer = Object(0, 10, 0);
    mPower->Process();
    TakeEvents();
    // Ten steps of 1 s bring the countdown from 10 to exactly 0. Damage needs it below 0, so the
    // next half second sets it off.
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
    // The countdown starts again at a whole 10; the half second it went over is not carried on.
    EXPECT_EQ(mPower->GetWarningCountdown(), 10.0f);
    // One long step past the end gives a single hit, not more.
    clock.Step(10.5);
    mPower->Process();
    EXPECT_FLOAT_EQ(generator->GetHealth(), 100.0f - 2 * 1.666f);
}

TEST_F(PowerSupplyTest, LowOutAndBackFollowTheTotals) {
    TRunningGameClock clock;
    // Demand 12 is above the 10 generated but within 10 + 5 of charge, so the state is low, not
    // out.
    Object(10, 0, 0);
    TLookCountingObject* consumer = Object(0, 12, 5);
    mPower->Process();
    EXPECT_EQ(mPower->GetState(), TPowerSupply::StateLow);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_POWER_EMERGENCY"}));
    ASSERT_TRUE(GetPowerTint().mIsActive);
    EXPECT_EQ(GetPowerTint().mActive.r, 0.6f);
    clock.Step(10.5);
    mPower->Process();
    EXPECT_TRUE(TakeEvents().empty()) << "margin (15 - 12) / 15 = 0.2: no damage";
    int refreshes = consumer->mLooks;
    // Demand rises to 16, more than the 15 of supply and charge together.
    TEntObject* hungry = Object(0, 4, 0);
    mPower->Process();
    EXPECT_EQ(mPower->GetState(), TPowerSupply::StateOut);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_POWER_NOPOWER"}));
    ASSERT_TRUE(GetPowerTint().mIsPending) << "the red tint fades out first";
    EXPECT_EQ(GetPowerTint().mPending.b, 0.7f);
    EXPECT_EQ(consumer->mLooks, refreshes + 1);
    EXPECT_TRUE(consumer->IsUnpowered());
    float countdown = mPower->GetWarningCountdown();
    // With the supply out the countdown stands still, so these 3 s must not show in it.
    clock.Step(3.0);
    mPower->Process();
    EXPECT_EQ(mPower->GetWarningCountdown(), countdown) << "no countdown while power is out";
    // Demand falls back to 12 and the state to low. Leaving the out state refreshes the consumers'
    // look once more.
    mPower->RemoveConsumer(hungry);
    mPower->Process();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_POWER_EMERGENCY"}));
    EXPECT_EQ(consumer->mLooks, refreshes + 2);
    // A base supply of 5 and the 10 generated make 15, which covers 12 without the charge, so the
    // supply is full and the tint goes at once.
    mPower->SetBaseSupply(5);
    mPower->Process();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"EVENT_POWER_RESTORED"}));
    EXPECT_FALSE(GetPowerTint().mIsActive || GetPowerTint().mIsPending);
    EXPECT_EQ(consumer->mLooks, refreshes + 2) << "low to full refreshes nothing";
}

TEST_F(PowerSupplyTest, SwitchedOffOrPausedTheSupplyStaysPut) {
    TRunningGameClock clock;
    Object(0, 16, 0);
    // Demand 16 without any supply would be out; the switch holds the state at full.
    DF_Power = false;
    mPower->Process();
    EXPECT_EQ(mPower->GetState(), TPowerSupply::StateFull);
    DF_Power = true;
    Object(10, 10, 0); // margin 0 with the demand covered by the base supply
    // Supply is now 16 + 10 and demand 16 + 10, so the margin is 0 and the countdown would run if
    // the game were not paused.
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
    // The keyword must be matched first: ReadBaseSupply takes no filter and reads the value of the
    // line just matched.
    ASSERT_EQ(MatchKeyword(&source.Filter(), 1, "BasePowerSupply"), 0);
    mPower->ReadBaseSupply();
    EXPECT_EQ(mPower->GetBaseSupply(), 40);
}

} // namespace

namespace {

// Objects register themselves while they process: in service with their
// figures and charge, blueprints not at all.
class PoweredObjectTest : public PowerSupplyTest {
protected:
    // An ID already described keeps its first description and the new keys are ignored. That is
    // how the blueprint below shares the consumer's figures.
    TEntObject* Powered(uint32_t id, const char* type, const std::string& keys, int32_t status = 0) {
        if (!FindEntityDescription(id)) AddDescription(id, type, "Health=100\n" + keys);
        auto* object = dynamic_cast<TEntObject*>(Make(id));
        object->AddToGame(GetGameSession()->GetLocalPlayer());
        object->SetStatus(status);
        return object;
    }
    // Objects report their figures in their own Process, so they run before the supply adds them
    // up; an object sees the new state in the next round.
    void ProcessAll(std::initializer_list<TEntObject*> objects) {
        mClock.Step(0.1);
        for (TEntObject* object : objects) object->Process();
        mPower->Process();
    }
    TRunningGameClock mClock;
};

TEST_F(PoweredObjectTest, AGeneratorAndTwoConsumersRunLowOnChargeAndOutWithout) {
    TEntObject* generator = Powered(901, "Object", "PowerGenerator=10\n");
    TEntObject* consumer = Powered(902, "Object", "PowerConsumer=6\n");
    TEntObject* door = Powered(903, "Door", "PowerConsumer=6\n");
    TEntObject* capacitor = Powered(904, "Object", "PowerCapacitor=3\n");
    // Status 8 is the blueprint. Its description draws 6, so demand would be 18 instead of 12 if
    // it counted.
    TEntObject* blueprint = Powered(902, "Object", "", 8);
    TTextSource record("PowerStoredInCapacitor=2\n---\n");
    capacitor->Load(record.Filter());

    // Supply 10 and charge 2 just reach the demand of 12: equal is still low, not out.
    ProcessAll({generator, consumer, door, capacitor, blueprint});
    EXPECT_EQ(mPower->GetGeneratedSupply(), 10);
    EXPECT_EQ(mPower->GetDemand(), 12) << "the blueprint counts nothing";
    EXPECT_EQ(mPower->GetBackup(), 2);
    EXPECT_EQ(mPower->GetState(), TPowerSupply::StateLow);
    ProcessAll({door});
    EXPECT_FALSE(consumer->IsPowerCut());
    EXPECT_FALSE(static_cast<TEntDoor*>(door)->IsBroken());

    // Without the charge the supply is out, and the door agrees.
    capacitor->SetStatus(4);
    // Status 4 takes the capacitor's charge away, and 10 no longer covers 12.
    ProcessAll({capacitor});
    EXPECT_EQ(mPower->GetBackup(), 0);
    EXPECT_EQ(mPower->GetState(), TPowerSupply::StateOut);
    // The door learns that the power is gone in its own frame, one round after the supply went
    // out.
    ProcessAll({door});
    EXPECT_TRUE(consumer->IsPowerCut());
    EXPECT_TRUE(door->IsPowerCut());
    EXPECT_TRUE(static_cast<TEntDoor*>(door)->IsBroken());
    EXPECT_FALSE(generator->IsPowerCut()) << "a generator draws nothing";
    EXPECT_FALSE(consumer->CanBeUsed());
    EXPECT_FALSE(consumer->CanBeUsedForTorture());

    // Destroyed, an object takes its figures back.
    door->Destroy();
    // No object runs here, so it was Destroy itself that took the door's 6 off the demand.
    ProcessAll({});
    EXPECT_EQ(mPower->GetDemand(), 6);
    EXPECT_EQ(mPower->GetState(), TPowerSupply::StateFull);
}

} // namespace
