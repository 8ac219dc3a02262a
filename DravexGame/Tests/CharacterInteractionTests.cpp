// Object interaction from the character's side: approaching a slot, the
// Interact action's slot reservation, stay durations at the hotspot, and
// the Interact and UseItem actions.
#include "DravexGame/Tests/EntityTestSupport.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Scripts/ATNAgentPending.h"
#include "DravexGame/World/WorldLayout.h"

#include <vector>

using namespace enttest;

namespace {

constexpr uint32_t kBench = 5100;
constexpr uint32_t kWalker = 5101;

// Three Working slots; slot 2's hotspot stands at (1, 0) of the object,
// facing along +x.
std::string BenchText(const char* capability = "") {
    return std::string("Hotspot\nHotspotName=Hot0\nHotspotPosition=0,1,0\n"
                       "Hotspot\nHotspotName=Hot1\nHotspotPosition=0,-1,0\n"
                       "Hotspot\nHotspotName=Hot2\nHotspotPosition=1,0,0\nHotspotOrientation=0.7071068,0,0,0.7071068\n"
                       "---\nHealth=10\n---\n---\nNumInteractionSlots=3\n"
                       "InteractionReason=Working\nHotspotName=Hot0\n"
                       "InteractionReason=Working\nHotspotName=Hot1\n"
                       "InteractionReason=Working\nHotspotName=Hot2\n") +
           capability;
}

class CharacterInteractionTest : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        GetWorldGrid().CreateGrid(16, 16);
        AddDescription(kWalker, "Character", "---\nHealth=10\nLoyalty=10\nSmarts=10\nAttention=10\nEndurance=10\n");
    }
    void TearDown() override {
        TEntityFixture::TearDown();
        ReleaseWorldGrid();
    }
    TEntObject* Bench(const TVector3& at, const char* capability = "", uint32_t id = kBench) {
        if (!FindEntityDescription(id)) AddDescription(id, "Object", BenchText(capability));
        auto* bench = static_cast<TEntObject*>(Make(id, at));
        bench->AddToGame(Player(1));
        return bench;
    }
    TEntCharacter* Walker(const TVector3& at) {
        auto* walker = static_cast<TEntCharacter*>(Make(kWalker, at));
        walker->AddToGame(Player(1));
        return walker;
    }
    static std::string SaveTextOf(TEntity* entity) {
        TTextSink sink;
        entity->Save(sink.Filter());
        return sink.Text();
    }
    static void LoadTextInto(TEntity* entity, const std::string& text) {
        TTextSource source(text);
        entity->Load(source.Filter());
        entity->PostLoad();
    }
    static std::vector<int32_t> Types(TEntCharacter* character) {
        std::vector<int32_t> types;
        for (TCEntityAction* action : character->GetActionQueue().GetActions()) types.push_back(action->GetType());
        return types;
    }
    // Runs frames until the queue is empty (or the frames run out).
    void RunQueue(TEntCharacter* character, int frames = 600) {
        for (int i = 0; i < frames && character->HasActions(); ++i) {
            mClock.Step(1.0 / 30.0);
            character->Process();
        }
    }
    TGameTimeStepper mClock;
};

TEST_F(CharacterInteractionTest, AQueuedInteractReservesItsSlotUntilItIsGone) {
    TEntObject* bench = Bench(TVector3(10.0f, 10.0f, 0.0f));
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    walker->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(60)), 0);
    ASSERT_TRUE(walker->QueueInteract(bench, 2));
    EXPECT_TRUE(bench->GetInteractionSlot(2)->mReserved);
    int32_t index = -1;
    bench->GetInteractionSlot(0)->mBlocked = true;
    bench->GetInteractionSlot(1)->mBlocked = true;
    EXPECT_FALSE(bench->FindFreeInteractionSlot(Working, index)) << "slot 2 is held for the walker";

    // Saved and loaded, the slot is reserved again though objects do not save it.
    std::string saved = SaveTextOf(walker);
    walker->ClearActions(0);
    EXPECT_FALSE(bench->GetInteractionSlot(2)->mReserved);
    ASSERT_TRUE(bench->FindFreeInteractionSlot(Working, index));
    EXPECT_EQ(index, 2);
    TEntCharacter* loaded = Walker(TVector3(2.0f, 2.0f, 0.0f));
    LoadTextInto(loaded, saved);
    EXPECT_TRUE(bench->GetInteractionSlot(2)->mReserved);
    EXPECT_FALSE(bench->FindFreeInteractionSlot(Working, index));
}

TEST_F(CharacterInteractionTest, StayDurationsAtTheHotspotTile) {
    struct Case {
        const char* capability;
        uint32_t id;
        float stay;
    } cases[] = {{"", kBench, 2.0f}, {"IsTimeClock\n", kBench + 10, 7.0f}, {"IsResearchDataBank\n", kBench + 11, 6.0f}};
    for (const Case& c : cases) {
        TEntObject* bench = Bench(TVector3(10.0f, 10.0f, 0.0f), c.capability, c.id);
        TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
        ASSERT_TRUE(walker->QueueInteract(bench, 2));
        EXPECT_EQ(Types(walker),
                  (std::vector<int32_t>{kActionMoveTo, kActionMoveNoChecks, kActionTurnToFace, kActionInteract}));
        auto* move = static_cast<TCEntityActionMoveTo*>(walker->GetCurrentAction());
        EXPECT_FLOAT_EQ(move->GetStayDuration(), c.stay) << c.capability;
        // The hotspot at (11, 10) lies on tile (6, 5): the walk ends at its centre.
        EXPECT_FLOAT_EQ(move->GetTarget().x, 12.0f);
        EXPECT_FLOAT_EQ(move->GetTarget().y, 10.0f);
        walker->ClearActions(2);
    }
}

TEST_F(CharacterInteractionTest, OnTheHotspotWithAnEmptyQueueOnlyStepsTurnsAndInteracts) {
    TEntObject* bench = Bench(TVector3(10.0f, 10.0f, 0.0f));
    TEntCharacter* walker = Walker(TVector3(11.1f, 10.1f, 0.0f));
    ASSERT_TRUE(walker->QueueInteract(bench, 2));
    EXPECT_EQ(Types(walker), (std::vector<int32_t>{kActionMoveNoChecks, kActionTurnToFace, kActionInteract}));
    RunQueue(walker);
    EXPECT_NEAR(walker->GetPosition().x, 11.0f, 0.01f);
    EXPECT_NEAR(walker->GetPosition().y, 10.0f, 0.01f);
    EXPECT_NEAR(walker->GetHeading(), 3.14159265f / 2.0f, 0.02f) << "faces +x, the hotspot's forward direction";
    EXPECT_EQ(walker->GetInteractionObject(), bench);
    EXPECT_EQ(walker->GetInteractionSlotIndex(), 2);
    EXPECT_EQ(bench->GetInteractionSlot(2)->GetCharacter(), walker);
    EXPECT_FALSE(bench->GetInteractionSlot(2)->mReserved) << "the finished Interact gave its reservation back";

    // When the slot's network ends, the character leaves the slot.
    bench->GetInteractionSlot(2)->GetAgent()->SetFinished(true);
    mClock.Step(1.0 / 30.0);
    walker->Process();
    EXPECT_FALSE(walker->IsInteracting());
    EXPECT_EQ(walker->GetInteractionSlotIndex(), -1);
    EXPECT_FALSE(bench->GetInteractionSlot(2)->IsInUse());
}

TEST_F(CharacterInteractionTest, SlotsInUseOrBlockedAreNotApproached) {
    TEntObject* bench = Bench(TVector3(10.0f, 10.0f, 0.0f));
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    bench->GetInteractionSlot(1)->mBlocked = true;
    EXPECT_FALSE(walker->QueueInteract(bench, 1));
    EXPECT_FALSE(walker->QueueInteract(bench, 7));
    EXPECT_FALSE(walker->HasActions());
}

TEST_F(CharacterInteractionTest, InteractWithAGoneObjectOrSlotDoesNothing) {
    TEntObject* bench = Bench(TVector3(10.0f, 10.0f, 0.0f));
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    walker->QueueAction(new TCEntityActionInteract(bench->GetEntityID(), 9), 0);
    walker->Process();
    EXPECT_FALSE(walker->HasActions()) << "a slot outside the object's finishes at once";
    EXPECT_FALSE(walker->IsInteracting());
    auto* interact = new TCEntityActionInteract(bench->GetEntityID(), 1);
    EXPECT_TRUE(bench->GetInteractionSlot(1)->mReserved);
    bench->Destroy();
    walker->QueueAction(interact, 0);
    walker->Process();
    EXPECT_FALSE(walker->IsInteracting());
    EXPECT_FALSE(walker->HasActions());
}

} // namespace
