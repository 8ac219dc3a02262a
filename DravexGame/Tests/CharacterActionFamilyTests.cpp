// The movement, item, weapon-rack and entity actions: waits that survive a
// save, height blending, facing across the half turn, picking up and putting
// away, the rack's stock reservation, chasing, sliding and destroying.
#include "DravexGame/Tests/CharacterAnimTestSupport.h"
#include "DravexGame/Tests/CharacterActionTestSupport.h"

#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/EquipmentStorage.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"

#include <cmath>

using namespace acttest;

#include <map>

namespace {

// Runs character actions through the entity-action queue and checks where the character, the item
// or the weapon stock ends up. Entities are made from descriptions registered as text, an action
// is queued on a character, and Process or RunQueue drives it, with the clock stepped by hand
// where time matters. An action queued on an empty queue starts at once, so some results are
// checked before the first Process. The weapon stock is counted outside the entities and is
// therefore reset around every test.
constexpr uint32_t kCrate = 5200;
constexpr uint32_t kWrench = 5201;
constexpr uint32_t kRack = 5202;
// The rack's description names this weapon as plain text (EquipmentID=5203), so the number must be
// changed in both places.
constexpr uint32_t kRifle = 5203;

// Registers the four descriptions after the base SetUp. Tests that need a special item add further
// ids of their own, such as 5210, so new shared ids should stay clear of those.
class CharacterActionFamilyTest : public TCharacterActionFixture {
protected:
    void SetUp() override {
        TCharacterActionFixture::SetUp();
        // No ItemFitsInPocket here: this is the item that cannot be stowed, so putting it away has
        // to end in a drop.
        AddDescription(kCrate, "Item", "---\nHealth=10\n---\nItemType=PackedCrate\n");
        // ItemFitsInPocket lets this one be put away into the pocket, the counterpart to the
        // crate.
        AddDescription(kWrench, "Item", "---\nHealth=10\n---\nItemType=Remote\nItemFitsInPocket=true\n");
        AddDescription(kRifle, "Weapon",
                       "---\nHealth=10\n---\nItemType=Weapon\nItemVisiblyCarried=true\n---\nRange=20\n");
        // The access point stands 0.8 in front (-y) of the rack, facing it.
        AddDescription(kRack, "EquipmentStorage",
                       "Hotspot\nHotspotName=Access\nHotspotPosition=0,-0.8,0\n---\nHealth=10\n---\n---\n"
                       "NumInteractionSlots=1\nInteractionReason=AccessibilityDummy\nHotspotName=Access\n"
                       "---\nNumItemsSupported=2\nEquipmentID=5203\n");
        // The stock counters are static and outlive a test. Without the reset, a reservation or an
        // issued weapon from one test would shift the counts expected in the next.
        TEquipmentSupply::Reset();
    }
    void TearDown() override {
        TCharacterActionFixture::TearDown();
        // Comes after the base teardown, so a counter changed while that runs is wiped as well.
        TEquipmentSupply::Reset();
    }
    // The cast is unchecked, so the id must belong to a description registered as "Item".
    TEntItem* Item(uint32_t id, const TVector3& at) {
        auto* item = static_cast<TEntItem*>(Make(id, at));
        item->AddToGame(Player(1));
        return item;
    }
    // The rack is processed once before it is handed out, so tests meet it after its first update
    // and not as freshly added.
    TEntEquipmentStorage* Rack(const TVector3& at) {
        auto* rack = static_cast<TEntEquipmentStorage*>(Make(kRack, at));
        rack->AddToGame(Player(1));
        rack->Process();
        return rack;
    }
    // Reads the rifle's counter anew on every call, so a test can compare it before and after an
    // action is created, cleared or loaded.
    static int32_t Reserved() { return TEquipmentSupply::Find(kRifle).mReserved; }
};

// --- Moving, turning and waiting ---

TEST_F(CharacterActionFamilyTest, AWaitSavesItsAgeAndResumesWithTheTimeLeft) {
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    walker->QueueAction(new TCEntityActionWait(TTime::MakeMilliSecondsFromInt(5000)), 0);
    mClock.Step(2.0);
    std::string saved = SaveTextOf(walker);
    // The start is saved relative to the moment of saving: it lay 2 s back, hence -2000 beside a
    // duration of 5000. A relative value still holds when the clock reads differently at load.
    EXPECT_NE(saved.find("Duration=5000\nStartTimeDiff=-2000\n"), std::string::npos) << saved;

    TEntCharacter* loaded = Walker(TVector3(2.0f, 2.0f, 0.0f));
    LoadTextInto(loaded, saved);
    // The clock has not moved since the save, so 5 - 2 = 3 s remain. The steps reach 2.9 s and
    // then 3.1 s, one on each side of the end.
    mClock.Step(2.9);
    loaded->Process();
    EXPECT_TRUE(loaded->HasActions()) << "2.9 of the 3 seconds left";
    mClock.Step(0.2);
    loaded->Process();
    EXPECT_FALSE(loaded->HasActions());
}

TEST_F(CharacterActionFamilyTest, AWaitOfNothingEndsOnlyOnceTimeHasPassed) {
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    walker->QueueAction(new TCEntityActionWait(TTime::Zero), 0);
    // No time has passed since the wait was queued, and zero elapsed time does not finish even a
    // zero duration. The 10 ms step below does.
    walker->Process();
    EXPECT_TRUE(walker->HasActions());
    mClock.Step(0.01);
    walker->Process();
    EXPECT_FALSE(walker->HasActions());
}

TEST_F(CharacterActionFamilyTest, AScriptedWaypointBlendsTheHeightAndAnInterruptionLandsOnIt) {
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    walker->QueueAction(new TCEntityActionMoveToScriptedWaypoint(TVector3(10.0f, 2.0f, 4.0f)), 0);
    // Puts the walker halfway by hand: x has covered 4 of the 8 units from 2 to 10, so the height
    // must be half of the climb from 0 to 4.
    walker->SetPosition(TVector3(6.0f, 2.0f, 0.0f));
    // Update is called on the action itself, so only its height blending is at work and not the
    // rest of the queue.
    walker->GetCurrentAction()->Update();
    EXPECT_FLOAT_EQ(walker->GetPosition().z, 2.0f);
    // Clearing stops the action in mid-course, and the stop moves the walker to the waypoint in x
    // and z. Without this, an interrupted script would leave it hanging at a half-blended height.
    walker->ClearActions(0);
    EXPECT_FLOAT_EQ(walker->GetPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(walker->GetPosition().z, 4.0f);
    EXPECT_FALSE(walker->IsMovingDirectly());
}

TEST_F(CharacterActionFamilyTest, FacingIsJudgedWithinHalfATurn) {
    TEntCharacter* walker = Walker(TVector3(0.0f, 0.0f, 0.0f));
    // A point straight behind along -y is at +pi or -pi.
    walker->SetHeading(-3.14159f);
    // Heading and target angle may come out with opposite signs here, a raw difference of nearly a
    // full turn. Only a difference wrapped into half a turn shows that the walker already faces
    // the point, which is why both signs are tried.
    EXPECT_FALSE(NeedsToTurnToFace(walker, TVector3(0.0f, -5.0f, 0.0f)));
    walker->SetHeading(3.14159f);
    EXPECT_FALSE(NeedsToTurnToFace(walker, TVector3(0.0f, -5.0f, 0.0f)));
    // The counter-check: this point is a quarter turn away, so the answer must not be false for
    // every target.
    EXPECT_TRUE(NeedsToTurnToFace(walker, TVector3(5.0f, 0.0f, 0.0f)));
    // The target is 0.001 off the axis at a distance of 5, about 0.0002 radians from straight
    // behind. A turn that mishandled the jump between +pi and -pi could keep circling and not be
    // done within the limit of 60.
    walker->QueueAction(new TCEntityActionTurnToFace(TVector3(-0.001f, -5.0f, 0.0f)), 0);
    RunQueue(walker, 60);
    EXPECT_FALSE(walker->HasActions());
}

TEST_F(CharacterActionFamilyTest, AMoveToOnTheTargetAsksForNoPath) {
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    // The target is only 0.005 away, which counts as having arrived. The action has already
    // started when HasPath is asked, because the queue was empty.
    walker->QueueAction(new TCEntityActionMoveTo(TVector3(2.005f, 2.0f, 0.0f), 0.0f), 0);
    EXPECT_FALSE(walker->HasPath());
    walker->Process();
    EXPECT_FALSE(walker->HasActions());
}

TEST_F(CharacterActionFamilyTest, SetMoveFlagSetsAndClearsBits) {
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    walker->QueueAction(new TCEntityActionSetMoveFlag(kMoveRunningAway | kMoveOnFire, true), 0);
    walker->QueueAction(new TCEntityActionSetMoveFlag(kMoveOnFire, false), 0);
    // One Process is enough for both actions, since each finishes at once and the queue goes
    // straight on to the next. The second clears only its own bit and leaves the other flag set.
    walker->Process();
    EXPECT_EQ(walker->GetMovementFlags(), uint32_t(kMoveRunningAway));
    EXPECT_FALSE(walker->HasActions());
}

// --- Items ---

// The walks below stay on one tile: their last stretch is a straight move,
// which needs no planned path.
TEST_F(CharacterActionFamilyTest, PickingUpFromADistanceWalksFacesAndPicksUp) {
    TEntCharacter* walker = Walker(TVector3(2.6f, 2.4f, 0.0f));
    TEntItem* crate = Item(kCrate, TVector3(2.0f, 2.0f, 0.0f));
    walker->QueueAction(new TCEntityActionPickUpItem(crate), 0);
    // The first pass finds the crate out of reach, about 0.72 away, and the pick-up puts a move
    // and a turn in front of itself. It stays queued behind them and runs again when they are
    // done.
    walker->Process();
    std::vector<int32_t> types;
    for (TCEntityAction* action : walker->GetActionQueue().GetActions()) types.push_back(action->GetType());
    EXPECT_EQ(types, (std::vector<int32_t>{kActionMoveTo, kActionTurnToFace, kActionPickUpItem}));
    EXPECT_FLOAT_EQ(static_cast<TCEntityActionMoveTo*>(walker->GetCurrentAction())->GetStayDuration(), 6.0f);
    RunQueue(walker);
    EXPECT_FALSE(walker->HasActions());
    EXPECT_TRUE(walker->IsCarrying(crate));
    EXPECT_EQ(crate->GetCarryState(), kCarriedHand);
}

TEST_F(CharacterActionFamilyTest, AnItemSomebodyHoldsIsNotPickedUp) {
    TEntCharacter* holder = Walker(TVector3(8.0f, 2.0f, 0.0f));
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    TEntItem* crate = Item(kCrate, TVector3(8.0f, 2.0f, 0.0f));
    holder->AddInventoryItem(crate, 0, kCarriedHand);
    // The holder stands 6 units away. The missing path shows that the refusal comes before any
    // walking and not on arrival.
    walker->QueueAction(new TCEntityActionPickUpItem(crate), 0);
    walker->Process();
    EXPECT_FALSE(walker->HasActions());
    EXPECT_FALSE(walker->HasPath());
}

TEST_F(CharacterActionFamilyTest, PutAwayStowsOrDropsWithTheSameProtection) {
    TEntCharacter* walker = Walker(TVector3(3.0f, 3.0f, 0.0f));
    TEntItem* wrench = Item(kWrench, TVector3(3.0f, 3.0f, 0.0f));
    TEntItem* crate = Item(kCrate, TVector3(3.0f, 3.0f, 0.0f));
    walker->AddInventoryItem(wrench, 0, kCarriedHand);
    walker->AddInventoryItem(crate, 0, kCarriedHand);
    walker->QueueAction(new TCEntityActionPutAwayItem(wrench), 0);
    walker->Process();
    EXPECT_EQ(wrench->GetCarryState(), kCarriedPocket);
    // The pocketing above has finished, so this action starts at once on an empty queue. As the
    // crate does not fit a pocket, it queues a drop behind itself, which makes two entries before
    // any Process.
    walker->QueueAction(new TCEntityActionPutAwayItem(crate), 2);
    ASSERT_EQ(walker->GetActionQueue().GetCount(), 2);
    TCEntityAction* drop = walker->GetActionQueue().GetActions().back();
    EXPECT_EQ(drop->GetType(), kActionDropItem);
    // The drop must inherit level 2. With level 0 a later ClearActions(0) would remove it and the
    // crate would stay in the hand, although the put-away had been protected.
    EXPECT_EQ(drop->GetEntityActionState(), 2);
    RunQueue(walker);
    EXPECT_FALSE(walker->IsCarrying(crate)) << "dropped at the centre of the tile";
    // The walker started at (3, 3), on the border between two tiles, and that point counts to the
    // tile centred on (4, 4).
    EXPECT_FLOAT_EQ(crate->GetPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(crate->GetPosition().y, 4.0f);
}

TEST_F(CharacterActionFamilyTest, ADropPutsThePickUpDummyUnderTheCharacterAndAnUndroppableItemGoes) {
    AddDescription(5210, "Item",
                   "Hotspot\nHotspotName=Pos_Dummy_PickUpItem\nHotspotPosition=0,-0.5,0\n---\nHealth=10\n---\n"
                   "ItemType=PackedCrate\n");
    AddDescription(5211, "Item", "---\nHealth=10\n---\nItemType=PackedCrate\nItemCanBeDropped=false\n");
    TEntCharacter* walker = Walker(TVector3(3.0f, 3.0f, 0.0f));
    TEntItem* box = Item(5210, TVector3(3.0f, 3.0f, 0.0f));
    TEntItem* kept = Item(5211, TVector3(3.0f, 3.0f, 0.0f));
    walker->AddInventoryItem(box, 0, kCarriedHand);
    walker->AddInventoryItem(kept, 0, kCarriedPocket);
    // Called directly, without an action, so the item lands where the walker stands and not at a
    // tile centre. The box is offset by minus the dummy's position: 3 - (-0.5) = 3.5 in y.
    walker->DropInventoryItem(box);
    EXPECT_FLOAT_EQ(box->GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(box->GetPosition().y, 3.5f) << "the dummy half a unit behind the box is under the walker";
    EXPECT_FALSE(box->IsDestroyed());
    // Dropping this item destroys it. The extra reference keeps the object readable for the checks
    // and is given back at the end.
    kept->AddRef();
    walker->DropInventoryItem(kept);
    EXPECT_TRUE(kept->IsDestroyed());
    EXPECT_FALSE(walker->IsCarrying(kept));
    kept->Release();
}

TEST_F(CharacterActionFamilyTest, AnOwnerOffTheGridDropsWhereItStandsAndFinishes) {
    // Negative coordinates lie outside the grid, so there is no tile centre to walk to. The drop
    // must finish on the spot within the few passes allowed and not wait for a move that cannot
    // happen.
    TEntCharacter* walker = Walker(TVector3(-5.0f, -5.0f, 0.0f));
    TEntItem* crate = Item(kCrate, TVector3(-5.0f, -5.0f, 0.0f));
    walker->AddInventoryItem(crate, 0, kCarriedHand);
    walker->QueueAction(new TCEntityActionDropItem(crate), 0);
    RunQueue(walker, 3);
    EXPECT_FALSE(walker->HasActions());
    EXPECT_FALSE(walker->IsCarrying(crate));
}

// --- Weapon racks ---

TEST_F(CharacterActionFamilyTest, ARackActionHoldsOneReservationUntilItIsGone) {
    TEntEquipmentStorage* rack = Rack(TVector3(10.0f, 10.0f, 0.0f));
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    // The reservation is taken when the action is constructed and returned when it is destroyed,
    // whether or not it ever started.
    delete new TCEntityActionGetWeaponFromRack(rack);
    EXPECT_EQ(Reserved(), 0) << "a never-run action gives its reservation back";

    // The long wait stays at the head, so the rack action behind it never starts and the count of
    // 1 comes from its construction alone.
    walker->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(60)), 0);
    walker->QueueAction(new TCEntityActionGetWeaponFromRack(rack), 0);
    EXPECT_EQ(Reserved(), 1);
    std::string saved = SaveTextOf(walker);
    EXPECT_NE(saved.find("WeaponRack=" + std::to_string(rack->GetEntityID())), std::string::npos);
    walker->ClearActions(0);
    EXPECT_EQ(Reserved(), 0);
    TEntCharacter* loaded = Walker(TVector3(2.0f, 2.0f, 0.0f));
    // The record holds only the rack's entity id. Loading finds the rack again, which must still
    // be in the game, and takes a fresh reservation for the new action.
    LoadTextInto(loaded, saved);
    EXPECT_EQ(Reserved(), 1);
}

TEST_F(CharacterActionFamilyTest, ACharacterWalksToTheRackAndTakesAWeapon) {
    TEntEquipmentStorage* rack = Rack(TVector3(10.0f, 10.0f, 0.0f));
    TEntCharacter* walker = Walker(TVector3(9.4f, 10.6f, 0.0f));
    // The crate is seen in the hand: a visibly carried model.
    std::map<std::string, std::string> models = {{"crate.gr2", "Radius=0.5\nMesh=crate\n"}};
    animtest::UseModelTable(models);
    AddDescription(5210, "Item",
                   "Filename=crate.gr2\n---\nHealth=10\n---\nItemType=PackedCrate\nItemVisiblyCarried=true\n");
    TEntItem* crate = Item(5210, TVector3(9.4f, 10.6f, 0.0f));
    // The model source is global and only the crate needs it, so it is withdrawn before the rack
    // creates the rifle.
    TElementClump::SetModelSource(nullptr);
    walker->AddInventoryItem(crate, 0, kCarriedHand);
    walker->QueueAction(new TCEntityActionGetWeaponFromRack(rack), 0);
    walker->Process();
    std::vector<int32_t> types;
    for (TCEntityAction* action : walker->GetActionQueue().GetActions()) types.push_back(action->GetType());
    EXPECT_EQ(types, (std::vector<int32_t>{kActionDropItem, kActionGetWeaponFromRack}))
        << "hands free first: the crate cannot be stowed, so it is dropped";
    RunQueue(walker);
    EXPECT_NEAR(walker->GetPosition().x, 10.0f, 0.01f);
    // The walk ends on the access point, 0.8 in front of the rack: 10 - 0.8 = 9.2.
    EXPECT_NEAR(walker->GetPosition().y, 9.2f, 0.01f);
    auto* rifle = dynamic_cast<TEntWeapon*>(walker->GetCurrentWeapon());
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->GetCarryState(), kCarriedHand);
    EXPECT_EQ(walker->GetCombatState(), kCombatAlert);
    EXPECT_TRUE(rifle->IsCreatedByEquipmentStorage());
    // Handing out the rifle turns the reservation into a weapon in the game: one count goes up as
    // the other falls to 0, so the same rifle is not counted twice against the stock.
    EXPECT_EQ(TEquipmentSupply::Find(kRifle).mInGame, 1);
    EXPECT_EQ(Reserved(), 0);

    // Given back at the rack, the weapon ends and only the stock remains.
    walker->QueueAction(new TCEntityActionReturnWeaponToRack(rifle, rack), 0);
    // The walker still stands at the access point, so returning the weapon needs no walk and is
    // done in a single pass.
    walker->Process();
    EXPECT_FALSE(walker->IsCarrying(rifle));
    EXPECT_TRUE(rifle->IsDestroyed());
    EXPECT_EQ(TEquipmentSupply::Find(kRifle).mInGame, 0);
}

TEST_F(CharacterActionFamilyTest, AUsedUpRackRefusesWithoutMovingTheCharacter) {
    TEntEquipmentStorage* rack = Rack(TVector3(10.0f, 10.0f, 0.0f));
    // The rack supports 2 items, so setting the in-game count to 2 exhausts the stock without
    // creating any rifles. Find returns the live entry, not a copy.
    TEquipmentSupply::Find(kRifle).mInGame = 2;
    TEntCharacter* walker = Walker(TVector3(3.0f, 3.0f, 0.0f));
    walker->QueueAction(new TCEntityActionGetWeaponFromRack(rack), 0);
    walker->Process();
    EXPECT_FALSE(walker->HasActions());
    EXPECT_FALSE(walker->HasPath());
}

// --- Chasing, moving and destroying entities ---

TEST_F(CharacterActionFamilyTest, AChaseWithinItsDistanceStopsAtOnce) {
    TEntCharacter* chaser = Walker(TVector3(2.0f, 2.0f, 0.0f));
    TEntCharacter* runner = Walker(TVector3(4.0f, 2.0f, 0.0f));
    // Gives the chaser a path first, so the missing path below proves that the chase stopped the
    // movement. The runner is 2 units away, inside the distance of 3.
    chaser->MoveTo(TVector3(12.0f, 12.0f, 0.0f), 0.0f);
    chaser->QueueAction(new TCEntityActionChase(runner, 3.0f, false), 0);
    chaser->Process();
    EXPECT_FALSE(chaser->HasActions());
    EXPECT_FALSE(chaser->HasPath());
}

TEST_F(CharacterActionFamilyTest, AChaseHeadsForTheTargetOrANeighbourTile) {
    TEntCharacter* chaser = Walker(TVector3(2.0f, 2.0f, 0.0f));
    TEntCharacter* runner = Walker(TVector3(12.0f, 2.0f, 0.0f));
    chaser->QueueAction(new TCEntityActionChase(runner, 1.0f, true), 0);
    chaser->Process();
    EXPECT_TRUE(chaser->HasPath());
    // With the last argument true the chase aims at the target's own position.
    EXPECT_FLOAT_EQ(chaser->GetMoveTarget().x, 12.0f);
    // Removes the first chase so that the second becomes the head and starts at once. With the
    // flag false it stops one tile short, at 12 - 2 = 10.
    chaser->ClearActions(0);
    chaser->QueueAction(new TCEntityActionChase(runner, 1.0f, false), 0);
    chaser->Process();
    EXPECT_FLOAT_EQ(chaser->GetMoveTarget().x, 10.0f) << "the free tile next to the target, nearest the chaser";
}

TEST_F(CharacterActionFamilyTest, MoveEntityLandsExactlyOnItsDestination) {
    TEntCharacter* mover = Walker(TVector3(2.0f, 2.0f, 0.0f));
    TEntItem* crate = Item(kCrate, TVector3(4.0f, 4.0f, 0.0f));
    mover->QueueAction(new TCEntityActionMoveEntity(crate, TVector3(5.0f, 4.0f, 0.0f), 4.0f), 0);
    mClock.Step(0.1);
    mover->Process();
    // Speed 4 for 0.1 s moves the crate 0.4 along the way from 4 to 5.
    EXPECT_NEAR(crate->GetPosition().x, 4.4f, 1e-4f);
    mClock.Step(0.5);
    mover->Process();
    // Another 0.5 s would carry it 2 units further, to 6.4. The move is cut off at the
    // destination, and the action finishes in the same pass.
    EXPECT_FLOAT_EQ(crate->GetPosition().x, 5.0f);
    EXPECT_FALSE(mover->HasActions());
}

TEST_F(CharacterActionFamilyTest, DestroyEntityWithAFadeWaitsForTheFade) {
    // The fade runs in the special-effects manager, which must exist before the action starts.
    CreateSpecialEffectsGlobals(nullptr);
    TEntCharacter* owner = Walker(TVector3(2.0f, 2.0f, 0.0f));
    TEntItem* crate = Item(kCrate, TVector3(4.0f, 4.0f, 0.0f));
    crate->AddRef(); // the fade's reference goes with the crate
    owner->QueueAction(new TCEntityActionDestroyEntity(crate, 2.0f, true), 0);
    owner->Process();
    EXPECT_FALSE(crate->IsDestroyed());
    // Only the manager is processed from here on: 19 steps of 0.1 s stop just short of the 2 s
    // fade, and the 0.15 s step after the loop takes it to 2.05 s.
    for (int frame = 0; frame < 19; ++frame) {
        mClock.Step(0.1);
        GetSpecialEffectsGlobals()->Process();
    }
    EXPECT_FALSE(crate->IsDestroyed()) << "still fading at 1.9 s";
    mClock.Step(0.15);
    GetSpecialEffectsGlobals()->Process();
    EXPECT_FALSE(crate->IsDestroyed()) << "the fade has ended; the manager drops it on its next pass";
    GetSpecialEffectsGlobals()->Process();
    EXPECT_TRUE(crate->IsDestroyed());
    // Given back only after the last look at the crate, since this may be the final reference.
    crate->Release();
    DestroySpecialEffectsGlobals();
}

} // namespace
