// Bio tanks turning body bags into freaks, and entity creators making
// entities on a timer.
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Entities/EntityCreators.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"

#include <gtest/gtest.h>

namespace {

using namespace minionstest;

// Exercises two kinds of entity that bring others into the game. A bio tank destroys a body bag
// given to it and puts a freak into an assault group, provided that the player has the enabling
// description and few freaks exist. An entity creator counts down as it is processed and makes one
// entity at each interval until its count is used up. The tests move the clock by hand with
// RunSeconds and read the results from the global type counts.
constexpr uint32_t kTank = 14230;
constexpr uint32_t kBag = 14231;
constexpr uint32_t kCreator = 14232;
constexpr uint32_t kForeverCreator = 14233;
constexpr uint32_t kCreated = 14234;

class EntityCreatorTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        AddDescription(kTank, "BioTank",
                       "Hotspot\nHotspotName=Vat\nHotspotPosition=0,-1,0\n---\nHealth=10\n---\n---\n"
                       "NumInteractionSlots=1\nInteractionReason=AccessibilityDummy\nHotspotName=Vat\n");
        AddDescription(kBag, "Item", "---\nHealth=10\n---\nItemType=BodyBag\n");
        AddDescription(kFreakDescription, "Freak");
        AddDescription(kFreakAgentGroupDescription, "AgentGroup");
        // Makes three entities, one every 5 seconds. The text repeats the value of kCreated as
        // 14234, so the two must be changed together.
        AddDescription(kCreator, "EntityCreator",
                       "Hotspot\nHotspotName=Mouth\nHotspotPosition=2,0,0\n---\nHealth=10\n---\n---\n---\n"
                       "CreationCount=3\nCreationFrequency=5.0\nCreationDescID=14234\nCreationDummy=Mouth\n");
        // A CreationCount of 0 means no limit, so this creator goes on for as long as it is
        // processed.
        AddDescription(kForeverCreator, "EntityCreator",
                       "---\nHealth=10\n---\n---\n---\nCreationCount=0\nCreationFrequency=5.0\n"
                       "CreationDescID=14234\n");
        AddDescription(kCreated, "Item", "---\nHealth=10\n---\nItemType=Remote\n");
        AddDescription(kBioTankEnablingDescription, "Object");
        mPlayer = MakeLocalPlayer();
    }
    TEntItem* Bag() {
        auto* bag = dynamic_cast<TEntItem*>(Make(kBag));
        bag->AddToGame(mPlayer);
        return bag;
    }
    // Counts by description over the whole game, so the entities of both creators add up in one
    // number.
    static int32_t Created() { return GetGlobalTypeCounts().GetCountByDescriptionID(kCreated); }
    // Steps of half a second make 5 seconds exactly 10 updates with no rounding. Only the given
    // creator is processed, so another one makes nothing in the meantime.
    void RunSeconds(TEntEntityCreator* creator, int seconds) {
        for (int i = 0; i < seconds * 2; ++i) {
            mClock.Step(0.5);
            creator->Process();
        }
    }
    TPlayer* mPlayer = nullptr;
};

TEST_F(EntityCreatorTest, ABioTankTurnsABagIntoAFreakOnlyWhenEnabledAndFreaksAreFew) {
    OpenGrid(); // the vat's hotspot on open floor
    auto* tank = dynamic_cast<TEntBioTank*>(Make(kTank, TVector3(8.0f, 8.0f, 0.0f)));
    ASSERT_NE(tank, nullptr);
    tank->AddToGame(mPlayer);
    EXPECT_FALSE(tank->CanAcceptItem(ItemBodyBag, false));
    EXPECT_EQ(tank->GetItemDeliveryAnimation(), 0u);
    TEntItem* kept = Bag();
    // Giving a bag to a tank that is not enabled must leave the bag alone.
    tank->ReceiveItem(kept);
    EXPECT_FALSE(kept->IsDestroyed());

    mPlayer->SetEntityAvailable(kBioTankEnablingDescription, true, false, false);
    EXPECT_TRUE(tank->CanAcceptItem(ItemBodyBag, false));
    EXPECT_FALSE(tank->CanAcceptItem(ItemWeapon, false));
    EXPECT_NE(tank->GetItemDeliveryAnimation(), 0u);
    TEntItem* bag = Bag();
    // Keeps the bag readable after the tank has destroyed it, until the Release below.
    bag->AddRef();
    tank->ReceiveItem(bag);
    EXPECT_TRUE(bag->IsDestroyed());
    bag->Release();
    // The freak is counted as soon as it exists, although it is not in the game yet, as the check
    // on IsInGame further down shows.
    EXPECT_EQ(GetGlobalTypeCounts().GetCountByType(ET_Freak), 1);
    TEntAgentGroup* group = nullptr;
    TEntAgentGroup::GetInstances().ForEach([&](TEntAgentGroup* g) { group = g; });
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->HasPurpose(kPurposeAssault));
    EXPECT_EQ(group->GetGroupState(), 2);
    ASSERT_EQ(group->GetMembers().size(), 1u);
    TEntAgent* freak = group->GetMembers().front();
    EXPECT_FALSE(freak->IsInGame());
    EXPECT_EQ(freak->GetActionQueue().GetActions().size(), 2u);

    // Three freaks in the game: no more bags.
    for (int i = 0; i < 2; ++i) Make(kFreakDescription)->AddToGame(mPlayer);
    EXPECT_FALSE(tank->CanAcceptItem(ItemBodyBag, false));
}

TEST_F(EntityCreatorTest, ACreatorMakesItsCountOnTheClockThenFadesAndOneWithoutCountNeverStops) {
    auto* creator = dynamic_cast<TEntEntityCreator*>(Make(kCreator));
    creator->AddToGame(mPlayer);
    EXPECT_FLOAT_EQ(creator->GetTimeUntilNextEntity(), 5.0f);
    EXPECT_EQ(creator->GetEntitiesLeft(), 3);
    RunSeconds(creator, 4);
    EXPECT_EQ(Created(), 0);
    RunSeconds(creator, 1);
    EXPECT_EQ(Created(), 1);
    // 5 + 10 = 15 seconds is three intervals, which uses up the count; the 10 seconds after that
    // must add nothing.
    RunSeconds(creator, 10);
    EXPECT_EQ(Created(), 3);
    EXPECT_EQ(creator->GetEntitiesLeft(), 0);
    RunSeconds(creator, 10);
    EXPECT_EQ(Created(), 3);

    auto* forever = dynamic_cast<TEntEntityCreator*>(Make(kForeverCreator));
    forever->AddToGame(mPlayer);
    RunSeconds(forever, 30);
    // 30 seconds at one every 5 are 6 more, on top of the 3 from the first creator.
    EXPECT_EQ(Created(), 9);

    // Out of service the clock runs and nothing is made.
    forever->SetStatus(1);
    RunSeconds(forever, 10);
    EXPECT_EQ(Created(), 9);

    enttest::TTextSink sink;
    forever->Save(sink.Filter());
    std::string saved = sink.Text();
    // This creator has run 40 seconds in all, a whole number of intervals, so the full 5 seconds
    // are left again. EntitiesLeft=0 is the normal value for a creator without a limit and does
    // not mean that it has finished.
    EXPECT_NE(saved.find("TimeUntilNextEntityCreated=5\nEntitiesLeft=0\n"), std::string::npos) << saved;
}

// A creator saved while it fades out after its last entity goes after the
// level is loaded again, as it would have without the save.
TEST_F(EntityCreatorTest, ACreatorSavedInItsLastFadeGoesAfterTheLoad) {
    levelsave::TLevelFiles files;
    // Cleared before the load so that the fixture does not keep a pointer to a player that the
    // load replaces. It is set again after each of the two loads.
    mSessionLocal = nullptr; // the loads make the players anew
    ASSERT_EQ(files.LoadFloor(8, 8), 0) << files.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer();
    CreateSpecialEffectsGlobals(nullptr);
    auto* creator = dynamic_cast<TEntEntityCreator*>(Make(kCreator, TVector3(4.0f, 4.0f, 0.0f)));
    creator->AddToGame(GetGameSession()->GetNeutralPlayer());
    RunSeconds(creator, 15);
    ASSERT_EQ(creator->GetEntitiesLeft(), 0);
    // RunSeconds does not process the special effects, so the fade has not moved on and the save
    // catches the creator in the middle of it.
    ASSERT_TRUE(creator->IsActive()) << "fading out";
    // The load builds the entities anew, so from here on the creator is looked up by its ID and
    // not through the old pointer.
    const uint32_t id = creator->GetEntityID();
    ASSERT_EQ(worldtest::SaveLayout("Saves/Creator"), 0) << files.Debug();
    // A level load starts the effects afresh, as the game's does.
    CreateSpecialEffectsGlobals(nullptr);
    ASSERT_EQ(worldtest::LoadLayout("Saves/Creator"), 0) << files.Debug();
    mSessionLocal = GetGameSession()->GetLocalPlayer(); // the load made the players anew
    ASSERT_NE(FindEntity(id), nullptr);
    // 90 frames of 1/30 second are 3 seconds. The entities and the effects are both processed in
    // every frame, as the fade needs the effects to run.
    for (int i = 0; i < 90; ++i) {
        mClock.Step(1.0 / 30.0);
        ProcessEntities();
        GetSpecialEffectsGlobals()->Process();
    }
    TEntity* left = FindEntity(id);
    // Either outcome counts as gone: the ID is no longer found, or the entity is still found but
    // already marked as destroyed.
    EXPECT_TRUE(!left || left->IsDestroyed()) << "faded out and gone";
    DestroySpecialEffectsGlobals();
}

} // namespace
