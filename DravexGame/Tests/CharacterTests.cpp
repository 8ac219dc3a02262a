// The character: queued steps, its record, damage through armour, death of
// immortals, movement flags and direct moves, noticing sensors, items.
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"

#include "DravexGame/Entities/PlayingAnimations.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/DebugCapture.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace chartest;

constexpr float kPi = 3.14159265358979f;

// Fixture for the tests here. Game timer, entity table, description set and world grid are global,
// so SetUp and TearDown bring them to a known state around a test. Tests that need a grid create
// it themselves.
class CharacterTest : public testing::Test {
protected:
    // The performance counter is frozen before the timer is reset, so game time stands still until
    // a test calls Frame. Time comparisons can therefore be exact. The description added last is
    // the one MakeCharacter looks up, with a full 100 in five scales.
    void SetUp() override {
        Win32FreezePerformanceCounter();
        GetGameTimer().SetRate(1.0f);
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
        mDescription = AddCharacterDescription("Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
    }
    // Order matters: characters and items were constructed with pointers to descriptions and may
    // sit in the grid's buckets, so the entities go before the description set and the grid. The
    // counter thaws last.
    void TearDown() override {
        DestroyAllEntities();
        ReleaseEntityDescriptions();
        ReleaseWorldGrid();
        ResetKeywordLine();
        Win32ThawPerformanceCounter();
    }
    // One frame of the game timer, seconds long.
    static void Frame(double seconds) {
        // The frozen counter is moved by 1e9 ticks a second, so 0.1 is 100000000 ticks. A step of
        // 4.4 seconds is 4400000000 ticks, more than 32 bits hold, hence the LONGLONG.
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetGameTimer().Update();
    }
    // AddToGame is what separates this from MakeCharacter. Tests that look at construction, flags
    // or records alone use the plain MakeCharacter. The fixture's TearDown destroys the character,
    // so a test has nothing to delete.
    TEntCharacter* Added(const TVector3& position = TVector3(0.0f, 0.0f, 0.0f)) {
        TEntCharacter* character = MakeCharacter(position);
        character->AddToGame(nullptr);
        return character;
    }
    TEntCharacterDescription* mDescription = nullptr;
};

TEST_F(CharacterTest, StepsQueuedNextRunInReverseOrder) {
    TEntCharacter* character = MakeCharacter();
    // The wait is the current step, and QueueActionNext puts a step directly behind it, ahead of
    // those queued before. The list grows as wait, move; then wait, turn, move; then wait, pick
    // up, turn, move.
    character->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(10)), 0);
    character->QueueActionNext(new TCEntityActionMoveTo(TVector3(1.0f, 0.0f, 0.0f), 0.0f), 0);
    character->QueueActionNext(new TCEntityActionTurnToFace(TVector3(0.0f, 1.0f, 0.0f)), 0);
    character->QueueActionNext(new TCEntityActionPickUpItem(), 0);
    std::vector<int32_t> types;
    for (TCEntityAction* action : character->GetActionQueue().GetActions()) types.push_back(action->GetType());
    EXPECT_EQ(types, (std::vector<int32_t>{kActionWait, kActionPickUpItem, kActionTurnToFace, kActionMoveTo}));
    EXPECT_EQ(character->GetCurrentAction()->GetOwner(), character);
}

// --- Damage ---

TEST_F(CharacterTest, DamageGoesThroughArmourSoftenedByTheOtherScale) {
    TEntCharacter* plain = Added();
    plain->TakeDamage(10.0f, kScaleHealth, nullptr, false);
    EXPECT_FLOAT_EQ(plain->GetScale(kScaleHealth), 90.0f);

    // Armour.Health=50 is a percentage and counts as 0.5, weighted by how full Endurance is. Full
    // Endurance gives 10 * (1 - 0.5 * 1) = 5, so 100 drops to 95. At 50 of 100 it gives 10 * (1 -
    // 0.5 * 0.5) = 7.5, so 95 drops to 87.5.
    AddCharacterDescription("Health=100\nEndurance=100\nArmour.Health=50\n", 3002);
    TEntCharacter* armoured = new TEntCharacter(TVector3(0, 0, 0), FindEntityDescription(3002), NewEntityID());
    armoured->TakeDamage(10.0f, kScaleHealth, nullptr, false);
    EXPECT_FLOAT_EQ(armoured->GetScale(kScaleHealth), 95.0f) << "full Endurance: half the blow";
    armoured->SetScale(kScaleEndurance, 50.0f);
    armoured->TakeDamage(10.0f, kScaleHealth, nullptr, false);
    EXPECT_FLOAT_EQ(armoured->GetScale(kScaleHealth), 87.5f) << "half Endurance: three quarters";

    // A scale already empty stays at exactly 0 when hit again; damage does not take it below.
    armoured->SetScale(kScaleLoyalty, 0.0f);
    armoured->TakeDamage(10.0f, kScaleLoyalty, nullptr, false);
    EXPECT_EQ(armoured->GetScale(kScaleLoyalty), 0.0f);
}

TEST_F(CharacterTest, ScaleDamageFormula) {
    // The cases fit damage * (1 - difficulty * armour * fraction), with the fraction capped at 1
    // and the result kept from going below 0. With difficulty 3 and armour 0.5 the product is 1.5,
    // which would give -5, and 0 is expected. A fraction of 2 counts as 1 and gives 5, the same as
    // a full scale.
    struct Case {
        float difficulty, armour, fraction, expected;
    } cases[] = {{1.0f, 0.0f, 1.0f, 10.0f}, {1.0f, 0.5f, 1.0f, 5.0f}, {1.0f, 0.5f, 0.5f, 7.5f},
                 {3.0f, 0.5f, 1.0f, 0.0f},  {1.0f, 0.5f, 2.0f, 5.0f}, {1.0f, 0.5f, 0.0f, 10.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ComputeScaleDamage(10.0f, c.difficulty, c.armour, c.fraction), c.expected)
            << c.difficulty << " " << c.armour << " " << c.fraction;
    // The scale that softens a blow differs from the one being hit: Endurance stands behind
    // Health, Loyalty behind Attention.
    EXPECT_EQ(GetSofteningScale(kScaleHealth), kScaleEndurance);
    EXPECT_EQ(GetSofteningScale(kScaleAttention), kScaleLoyalty);
}

TEST_F(CharacterTest, MaximaAddTheirModAndCapTheScale) {
    TEntCharacter* character = Added();
    // The mod is added to the description's 100, making 120. Adjusting by 500 then stops at 120,
    // not at 100 or 600, and adjusting by -500 stops at 0, which counts as depleted.
    character->AddMaxScaleMod(kScaleSmarts, 20.0f);
    EXPECT_FLOAT_EQ(character->GetMaxScale(kScaleSmarts), 120.0f);
    character->AdjustAttribute(kScaleSmarts, 500.0f);
    EXPECT_FLOAT_EQ(character->GetScale(kScaleSmarts), 120.0f);
    character->AdjustAttribute(kScaleSmarts, -500.0f);
    EXPECT_EQ(character->GetScale(kScaleSmarts), 0.0f);
    EXPECT_TRUE(character->HasDepletedScale());
}

TEST_F(CharacterTest, AKilledImmortalIsKnockedOutInstead) {
    AddCharacterDescription("Health=100\nEndurance=100\nImmortal\n", 3003);
    TEntCharacter* immortal = new TEntCharacter(TVector3(0, 0, 0), FindEntityDescription(3003), NewEntityID());
    immortal->AddToGame(nullptr);
    // The extra reference keeps the object readable after Process, whatever Process does to the
    // entity. It is given back at the end of the test.
    immortal->AddRef();
    immortal->TakeDamage(1000.0f, kScaleHealth, nullptr, false);
    Frame(0.1);
    immortal->Process();
    EXPECT_TRUE(immortal->IsActive());
    // The knock-out swaps the scales: Endurance is emptied, and Health is put at 0.001, just above
    // 0, so that Health no longer reads as depleted and the character is not killed again in the
    // next frame.
    EXPECT_EQ(immortal->GetScale(kScaleEndurance), 0.0f);
    EXPECT_FLOAT_EQ(immortal->GetScale(kScaleHealth), 0.001f);
    // By the end of a second frame the empty Endurance has become the incapacitating scale, and
    // the character is unconscious while still in the game.
    Frame(0.1);
    immortal->Process();
    EXPECT_TRUE(immortal->IsIncapacitated());
    EXPECT_EQ(immortal->GetIncapacitatingScale(), kScaleEndurance);
    EXPECT_FALSE(immortal->IsConscious());
    immortal->Release();
}

TEST_F(CharacterTest, AMortalDiesAndLeaves) {
    TEntCharacter* character = Added();
    // Process destroys the character here. Without this reference the checks on IsActive and
    // IsDestroyed could read freed memory.
    character->AddRef();
    character->TakeDamage(1000.0f, kScaleHealth, nullptr, false);
    Frame(0.1);
    character->Process();
    EXPECT_FALSE(character->IsActive());
    EXPECT_TRUE(character->IsDestroyed());
    character->Release();
}

// --- Movement ---

TEST_F(CharacterTest, MovementFlagsChooseTheMoveModeAndSpeed) {
    // Several bits can be set at once, and some outrank others. 0x002 alone gives mode 2, but with
    // 0x200 added it falls back to mode 0, and with 0x080 added it rises to mode 3. Modes 0 and 1
    // move at 2.0, modes 2 and 3 at 4.0. Clearing the same bits must bring mode 0 back.
    struct Case {
        uint32_t flags;
        int mode;
        float speed;
    } cases[] = {{0x000, 0, 2.0f}, {0x202, 0, 2.0f}, {0x082, 3, 4.0f}, {0x100, 1, 2.0f},
                 {0x002, 2, 4.0f}, {0x001, 0, 2.0f}, {0x040, 3, 4.0f}, {0x018, 2, 4.0f}};
    for (const Case& c : cases) {
        TEntCharacter* character = MakeCharacter();
        character->SetMovementFlags(c.flags);
        EXPECT_EQ(character->GetMoveMode(), c.mode) << std::hex << c.flags;
        EXPECT_FLOAT_EQ(character->GetMoveSpeed(), c.speed) << std::hex << c.flags;
        character->ClearMovementFlags(c.flags);
        EXPECT_EQ(character->GetMoveMode(), 0);
    }
}

TEST_F(CharacterTest, ATargetBehindIsTurnedToOnTheSpotFirst) {
    TEntCharacter* character = Added();
    // The turn radius is the move speed divided by 2.2: 2.0 / 2.2 is about 0.909, and its square
    // about 0.826.
    EXPECT_FLOAT_EQ(character->GetTurnRadiusSq(), (2.0f / 2.2f) * (2.0f / 2.2f));
    // The character starts at heading 0, facing +y, so this target is half a turn away. The turn
    // may go either way round, which is why the heading is compared by its absolute value.
    character->MoveDirectlyTo(TVector3(0.0f, -5.0f, 0.0f));
    character->StepDirectMove(0.1f);
    EXPECT_NEAR(std::fabs(character->GetHeading()), 0.9f, 1e-4f) << "9 radians a second";
    EXPECT_EQ(character->GetPosition().y, 0.0f);
    // Half a turn is 3.14 radians and a step covers 0.9, so the turn takes 3.49 steps and ends
    // within the fourth: the one above and these three. The move then counts as travelling, though
    // y is still 0.
    for (int i = 0; i < 3; ++i) character->StepDirectMove(0.1f);
    EXPECT_TRUE(character->IsDirectMoveTravelling());
    EXPECT_EQ(character->GetPosition().y, 0.0f) << "the turn is done before it walks";
    // The walk of 5.0 at 2.0 a second covers 0.2 a step, about 25 steps. The limit of 40 keeps a
    // move that fails to arrive from hanging the test.
    for (int i = 0; i < 40 && character->IsMovingDirectly(); ++i) character->StepDirectMove(0.1f);
    EXPECT_FALSE(character->IsMovingDirectly());
    EXPECT_NEAR(character->GetPosition().y, -5.0f, 1e-4f);
}

TEST_F(CharacterTest, TurnToFaceEndsOnceFacing) {
    TEntCharacter* character = Added();
    // Facing +x is a quarter turn, 1.571 radians. The first step turns 0.9 and leaves 0.671, which
    // the second step finishes without overshooting. Octants are 45 degrees wide and counted from
    // +y towards +x, so 90 degrees is octant 2.
    character->TurnToFace(TVector3(1.0f, 0.0f, 0.0f));
    character->StepDirectMove(0.1f);
    EXPECT_TRUE(character->IsMovingDirectly());
    character->StepDirectMove(0.1f);
    EXPECT_FALSE(character->IsMovingDirectly());
    EXPECT_NEAR(character->GetHeading(), kPi / 2.0f, 1e-4f);
    EXPECT_EQ(character->GetFacingOctant(), 2);
    EXPECT_EQ(character->GetPosition().x, 0.0f);
}

TEST_F(CharacterTest, ATargetCloseAndFarOffTheHeadingIsTurnedToWithoutAdvancing) {
    TEntCharacter* character = Added();
    // A first target straight ahead gets the character walking. The case needs a walk already
    // under way, since a new move from standing would test the turn on the spot instead.
    character->MoveDirectlyTo(TVector3(0.0f, 1.0f, 0.0f));
    character->StepDirectMove(0.05f);
    ASSERT_TRUE(character->IsDirectMoveTravelling());
    // 1.5 ahead, 120 degrees off.
    float angle = 2.0f * kPi / 3.0f;
    TVector3 start = character->GetPosition();
    // Headings run from +y towards +x, so sine goes into x and cosine into y. The offset is about
    // (1.30, -0.75), to the right and behind. The step must change the heading alone, and to the
    // positive side, the shorter way round.
    character->MoveDirectlyTo(TVector3(start.x + 1.5f * std::sin(angle), start.y + 1.5f * std::cos(angle), 0.0f));
    character->StepDirectMove(0.05f);
    EXPECT_FLOAT_EQ(character->GetPosition().x, start.x);
    EXPECT_FLOAT_EQ(character->GetPosition().y, start.y);
    EXPECT_GT(character->GetHeading(), 0.0f);
}

TEST_F(CharacterTest, ANoticedSensorIsIgnoredForFourAndAHalfSeconds) {
    TEntCharacter* character = Added();
    // NoticeSensor takes an entity, so a second character serves as the sensor.
    TEntity* sensor = MakeCharacter(TVector3(5.0f, 0.0f, 0.0f));
    EXPECT_TRUE(character->NoticeSensor(sensor));
    EXPECT_FALSE(character->NoticeSensor(sensor));
    Frame(4.4);
    EXPECT_FALSE(character->NoticeSensor(sensor));
    // The total is now 4.6 seconds since the first notice. The refused call at 4.4 must not have
    // restarted the wait, or this one would be refused as well.
    Frame(0.2);
    EXPECT_TRUE(character->NoticeSensor(sensor));
}

TEST_F(CharacterTest, AQueuedWalkTakesTheCharacterThere) {
    ReleaseWorldGrid();
    GetWorldGrid().CreateGrid(8, 8);
    TEntCharacter* character = Added(TVector3(2.0f, 2.0f, 0.0f));
    // The walk covers 4.0 at 2.0 a second, about 20 frames of 0.1, well under the limit of 100.
    // The flag step is queued behind it and takes effect after the arrival, so the running mode
    // seen at the end did not speed up the walk.
    character->QueueAction(new TCEntityActionMoveNoChecks(TVector3(2.0f, 6.0f, 0.0f), 0.0f), 0);
    character->QueueAction(new TCEntityActionSetMoveFlag(kMoveRunningAway, true), 0);
    for (int i = 0; i < 100 && character->HasActions(); ++i) {
        Frame(0.1);
        character->Process();
    }
    EXPECT_FALSE(character->HasActions());
    EXPECT_NEAR(character->GetPosition().y, 6.0f, 0.01f);
    EXPECT_EQ(character->GetMoveMode(), kMoveModeRunning);
}

// A walk to a point on another floor height (an animal down from its tree
// still at the branch's height, a target on a raised tile) arrives as a
// level one does: the height gap slows no step over the ground, and the
// character keeps its own height.
TEST_F(CharacterTest, AWalkToATargetAboveOrBelowArrivesInTime) {
    ReleaseWorldGrid();
    GetWorldGrid().CreateGrid(8, 8);
    // The start is above, below and level with the target, whose height is 0. The level walk is
    // the measure for the other two: 2 seconds, or 20 frames, with 5 frames to spare.
    for (const float from : {2.5f, -2.5f, 0.0f}) {
        SCOPED_TRACE(from);
        TEntCharacter* character = Added(TVector3(2.0f, 2.0f, from));
        character->QueueAction(new TCEntityActionMoveNoChecks(TVector3(2.0f, 6.0f, 0.0f), 0.0f), 0);
        int frames = 0;
        for (; frames < 100 && character->HasActions(); ++frames) {
            Frame(0.1);
            character->Process();
        }
        EXPECT_FALSE(character->HasActions());
        EXPECT_LE(frames, 25) << "4.0 at 2.0 a second, with the turn";
        EXPECT_NEAR(character->GetPosition().y, 6.0f, 1e-4f);
        EXPECT_EQ(character->GetPosition().z, from);
        // The character now stands at the target, so it is removed before the next round sends
        // another one there.
        character->Destroy();
    }
}

// A feedback sound goes along with the character while it plays; once it
// has ended the character lets go of it.
TEST_F(CharacterTest, AFeedbackSoundFollowsTheCharacterUntilItEnds) {
    TRecordingSound sound;
    SetGameAudioSound(&sound);
    ReleaseWorldGrid();
    GetWorldGrid().CreateGrid(8, 8);
    AddCharacterDescription("Health=100\nFeedbackSound=MoveTo yes_boss\n", 3020);
    auto* character = new TEntCharacter(TVector3(2.0f, 2.0f, 0.0f), FindEntityDescription(3020), NewEntityID());
    character->AddToGame(nullptr);
    // The description gives a single feedback sound, for MoveTo, and 0 selects it. A tag of 0
    // means that no sound is attached, so the check on the tag must pass before the tag can be
    // compared with the recorded moves.
    character->PlayFeedbackSound(0);
    const uint32_t tag = character->GetFeedbackSoundTag();
    ASSERT_NE(tag, 0u);
    character->QueueAction(new TCEntityActionMoveNoChecks(TVector3(2.0f, 5.0f, 0.0f), 0.0f), 0);
    for (int i = 0; i < 40 && character->HasActions(); ++i) {
        Frame(0.1);
        character->Process();
    }
    // The recorder keeps the moves as pairs of tag and position. The last one has to match the end
    // of the walk, y = 5.0, not the place where the sound began.
    ASSERT_FALSE(sound.mMoves.empty());
    EXPECT_EQ(sound.mMoves.back().first, tag);
    EXPECT_NEAR(sound.mMoves.back().second.y, 5.0f, 0.01f) << "where the character stands";
    // Ending the sound in the recorder does not reach the character by itself. The character finds
    // out in its next Process and then sets its tag back to 0.
    sound.End(tag);
    Frame(0.1);
    character->Process();
    EXPECT_EQ(character->GetFeedbackSoundTag(), 0u);
    SetGameAudioSound(nullptr);
}

// --- Carried items ---

TEST_F(CharacterTest, ItemsAreHeldStowedAndDropped) {
    auto* pocketDescription = new TEntItemDescription;
    pocketDescription->SetDescriptionID(4001);
    // This item can be stowed and forces a walk while in the hand. The second description leaves
    // both settings at their defaults, which gives an item that has no place but the hand.
    pocketDescription->mItemFitsInPocket = true;
    pocketDescription->mForcesWalkMode = true;
    GetEntityDescriptions()->Insert(pocketDescription);
    auto* bulkyDescription = new TEntItemDescription;
    bulkyDescription->SetDescriptionID(4002);
    GetEntityDescriptions()->Insert(bulkyDescription);
    TEntCharacter* character = Added();
    TEntItem* pocket = new TEntItem(TVector3(0, 0, 0), TQuaternion(1, 0, 0, 0), pocketDescription, NewEntityID());
    TEntItem* bulky = new TEntItem(TVector3(0, 0, 0), TQuaternion(1, 0, 0, 0), bulkyDescription, NewEntityID());

    character->AddInventoryItem(pocket, 0, kCarriedHand);
    EXPECT_EQ(pocket->GetCarrier(), static_cast<TEntity*>(character));
    EXPECT_EQ(character->GetMovementFlags() & kMoveItemForcesWalkSpeed, kMoveItemForcesWalkSpeed);
    character->SetCurrentWeapon(pocket);
    // Stowing moves the item to the pocket and takes the walk bit away with it: the bit belongs to
    // the item in the hand, not to carrying the item at all.
    character->StowHeldItem(pocket);
    EXPECT_EQ(pocket->GetCarryState(), kCarriedPocket);
    EXPECT_EQ(character->GetMovementFlags(), 0u);

    character->AddInventoryItem(bulky, 0, kCarriedHand);
    character->StowHeldItem(bulky);
    EXPECT_FALSE(character->IsCarrying(bulky)) << "no place to stow it: dropped";
    EXPECT_EQ(bulky->GetCarrier(), nullptr);

    // The pocket item was made the current weapon above. Dropping it has to clear the weapon
    // pointer, the combat state and the weapon lock together, or the character would go on
    // fighting with an item it no longer has.
    character->SetCombatState(2);
    character->DropInventoryItem(pocket);
    EXPECT_EQ(character->GetCurrentWeapon(), nullptr);
    EXPECT_EQ(character->GetCombatState(), 0);
    EXPECT_FALSE(character->IsWeaponLocked());
    // The entity table holds the items' first reference: the fixture's
    // DestroyAllEntities lets them go.
}

TEST_F(CharacterTest, AnItemDroppedAgainstAWallLandsOnTheNearestFreeTile) {
    ReleaseWorldGrid();
    GetWorldGrid().CreateGrid(4, 4);
    // The solid tile must be marked before the drop, because the search for a free tile reads the
    // flags at that moment.
    GetWorldGrid().GetTile(1, 1)->mFlags |= TileFlagSolid;
    auto* description = new TEntItemDescription;
    description->SetDescriptionID(4003);
    GetEntityDescriptions()->Insert(description);
    TEntCharacter* character = Added(TVector3(2.3f, 2.2f, 0.0f));
    TEntItem* item = new TEntItem(TVector3(0, 0, 0), TQuaternion(1, 0, 0, 0), description, NewEntityID());
    character->AddInventoryItem(item, 0, kCarriedHand);
    character->DropInventoryItem(item);
    // The test does not fix which tile is chosen, just that it is not solid and that the item is
    // moved to its centre in x. The null check is an ASSERT because the lines after it read
    // through the pointer.
    TGridTile* landed = WorldToTile(item->GetPosition());
    ASSERT_NE(landed, nullptr);
    EXPECT_FALSE(landed->IsSolid());
    EXPECT_EQ(item->GetPosition().x, landed->mCentre.x);
}

// The grid's item buckets: an item lying in the world is found on its tile,
// one carried out of the game is not, and a character is indexed once.
TEST_F(CharacterTest, ItemsOnTheGroundAreInTheItemBucketsAndACarriedWeaponIsNot) {
    ReleaseWorldGrid();
    TWorldLayout& grid = GetWorldGrid();
    grid.CreateGrid(8, 8);
    // Counts raw entries over the whole grid, so it catches both a double entry in one cell and a
    // stale one left in a former cell. A lookup at one tile would miss the stale one.
    auto entries = [&](const TEntity* entity) {
        size_t count = 0;
        for (const std::vector<void*>& cell : grid.GetEntityBuckets().mCells)
            count += size_t(std::count(cell.begin(), cell.end(), entity));
        return count;
    };
    // Asks through the grid's own query instead, at the centre of a tile. ET_Item finds characters
    // too, since a character is an item.
    auto onTile = [&](const TEntity* entity, int column, int row) {
        std::vector<TEntity*> found;
        grid.FindEntitiesInBucketAt(grid.GetTile(column, row)->mCentre, ET_Item, found);
        return std::count(found.begin(), found.end(), entity);
    };
    auto* plain = new TEntItemDescription;
    plain->SetDescriptionID(4004);
    GetEntityDescriptions()->Insert(plain);
    auto* rifle = new TEntItemDescription;
    rifle->SetDescriptionID(4005);
    rifle->mItemType = ItemWeapon;
    GetEntityDescriptions()->Insert(rifle);

    TEntCharacter* character = Added(grid.GetTile(1, 1)->mCentre);
    EXPECT_EQ(onTile(character, 1, 1), 1);
    // The character has not moved since AddToGame, so this update meets the entry that is already
    // there.
    character->UpdateGridBuckets();
    EXPECT_EQ(entries(character), 1u) << "its own update adds no second entry";

    // The constructor alone puts the item into the buckets; there is no AddToGame for it.
    TEntItem* box = new TEntItem(grid.GetTile(4, 4)->mCentre, TQuaternion(1, 0, 0, 0), plain, NewEntityID());
    EXPECT_EQ(onTile(box, 4, 4), 1) << "a new item lies in the buckets of its tile";
    character->AddInventoryItem(box, 0, kCarriedHand);
    EXPECT_EQ(entries(box), 0u) << "carried, it is out of the game";
    // After a change of position the update has to remove the entry from tile (1,1) as well as add
    // one at (6,2), hence both the tile and the total are checked.
    character->SetPosition(grid.GetTile(6, 2)->mCentre);
    character->UpdateGridBuckets();
    EXPECT_EQ(onTile(character, 6, 2), 1);
    EXPECT_EQ(entries(character), 1u) << "the character left the cell it walked away from";
    character->DropInventoryItem(box);
    EXPECT_EQ(onTile(box, 6, 2), 1) << "dropped where the character stands";
    EXPECT_EQ(entries(box), 1u);

    TEntItem* weapon = new TEntItem(grid.GetTile(6, 2)->mCentre, TQuaternion(1, 0, 0, 0), rifle, NewEntityID());
    character->AddInventoryItem(weapon, 0, kCarriedHand);
    character->SetCurrentWeapon(weapon);
    // SetPosition puts a lying item into the buckets of its new tile. For a carried one it must
    // not, or the weapon in the hand would be found on the ground at (3,3).
    weapon->SetPosition(grid.GetTile(3, 3)->mCentre);
    EXPECT_EQ(entries(weapon), 0u) << "a carried weapon is in no bucket, even when moved";
    EXPECT_EQ(onTile(box, 6, 2), 1);

    // Destroy may drop the last reference, and the box is still read and moved below, so the test
    // holds one of its own until the end.
    box->AddRef();
    box->Destroy();
    EXPECT_EQ(entries(box), 0u);
    box->SetPosition(grid.GetTile(0, 0)->mCentre);
    EXPECT_EQ(entries(box), 0u) << "a destroyed item neither moves nor joins";
    EXPECT_NE(box->GetPosition().x, 0.0f);
    box->Release();
}

// --- The record ---

class CharacterRecordTest : public CharacterTest {
protected:
    std::string Save(TEntCharacter* character) {
        return WriteText([&](TAsciiOutFilter& out) { character->Save(out); });
    }
    // Builds a fresh character and reads the record into it. The character is returned even when
    // the load fails, with the error in result if the caller asks for it. PostLoad is not called,
    // so references to other entities are still unresolved IDs.
    TEntCharacter* Load(const std::string& text, TError* result = nullptr) {
        TEntCharacter* character = MakeCharacter();
        ReadText(text, [&](TAsciiInFilter& in) {
            TError error = character->Load(in);
            if (result) *result = error;
        });
        return character;
    }
};

TEST_F(CharacterRecordTest, EveryKeyIsWrittenAndReadBack) {
    // The saved text is compared with this one character for character, so the order of the keys,
    // the number of decimals, the spaces in QuadReservation and the trailing comma of Modifiers
    // are all part of the format.
    const std::string record =
        "Position=1.000000,2.000000,0.000000\nOrientation=1.000000,0.000000,0.000000,0.000000\n---\n"
        "Scale=Health,100.000000\nScale=Loyalty,90.000000\nScale=Smarts,100.000000\nScale=Attention,100.000000\n"
        "Scale=Endurance,100.000000\n-----\n"
        "ItemData=0\nEarmarkedForEntityID=0\n---\n" // the item's own block: a character is an item
        "Name=Ada Stone\nCharacterTag=2\nImmortalityType=1\n"
        "EntityActionQueue\nEntityActionType=12\nEntityActionState=2\nDuration=1500\nStartTimeDiff=0\n"
        "EndEntityActionQueue\n"
        "CombatState=1\nCombatPhase=3\nMovementFlags=2\nTarget=77\nIsUnconscious\nIsIncapacitated\n"
        "IncapacitatingScale=Smarts\nIncapacitatedOrderID=12\nTortureObject=78\nResetIncapacitatedOrder\nIsCaptured\n"
        "CannotRecoverCapacity\nIsPrisonerForLife\nModifiers=1.000000,2.000000,3.000000,\nAccessLevel=1\n"
        "MaxScaleMod=Health,1.000000\nMaxScaleMod=Loyalty,0.000000\nMaxScaleMod=Smarts,-2.500000\n"
        "MaxScaleMod=Attention,0.000000\nMaxScaleMod=Endurance,0.000000\nBehaviourDisabledCount=1\n"
        "QuadReservation=1.250000, 2.250000, 0.000000\nAvoidingSensor=79\nAvoidingTrap\nWeaponLocked=true\n"
        "StaticTarget=80\nNextScaleCheck=-12.345678\nScaleCheckFraction=0.5\nLastSensorID=81\nLastSensorNoticed\n"
        "SensorForgetTime=-2.000001\n-----\n";
    // Starting from a failure means that a Load which reports nothing does not pass as a success.
    TError result(kErrFail);
    TEntCharacter* character = Load(record, &result);
    EXPECT_TRUE(result);
    EXPECT_STREQ(character->GetName().GetData(), "Ada Stone");
    EXPECT_EQ(character->GetIncapacitatingScale(), kScaleSmarts);
    EXPECT_FLOAT_EQ(character->GetMaxScale(kScaleSmarts), 97.5f);
    EXPECT_EQ(character->GetActionQueue().GetCount(), 1);
    // Times are saved as now minus the stored time, so a moment still to come is negative:
    // -12.345678 is 12345678 microseconds ahead. The frozen clock makes now the same for the load
    // and the save, without which the offsets would not match again.
    const TTime now = GetGameTimer().GetFrameTime();
    EXPECT_EQ((character->GetNextScaleCheck() - now).GetValue(), 12345678) << "to the microsecond";
    EXPECT_EQ(character->GetScaleCheckFraction(), 0.5f);
    EXPECT_EQ(character->GetLastSensorID(), 81u);
    EXPECT_EQ((character->GetSensorForgetTime() - now).GetValue(), 2000001);
    EXPECT_EQ(Save(character), record);
}

TEST_F(CharacterRecordTest, IgnoredKeysAndIncapacitationWithoutAScale) {
    // MoveMode and AttackerCount are accepted but have no effect: the mode follows from the
    // movement flags, which are absent here, so it stays 0. A capture with no scale named gets its
    // own marker in place of a scale, and a bare IsIncapacitated gets another.
    TEntCharacter* captured = Load("---\nName=A\nMoveMode=2\nAttackerCount=3\nIsCaptured\n-----\n");
    EXPECT_EQ(captured->GetIncapacitatingScale(), kIncapacitatedCaptured);
    EXPECT_EQ(captured->GetMoveMode(), 0);
    EXPECT_STREQ(captured->GetName().GetData(), "A");
    TEntCharacter* forced = Load("---\nIsIncapacitated\n-----\n");
    EXPECT_EQ(forced->GetIncapacitatingScale(), kIncapacitatedForced);
    // Health as the incapacitating scale means that the character is dead. PostLoad acts on it and
    // takes the character out of play.
    TEntCharacter* dead = Load("---\nIsIncapacitated\nIncapacitatingScale=Health\n-----\n");
    dead->PostLoad();
    EXPECT_FALSE(dead->IsActive());
}

TEST_F(CharacterRecordTest, APlayingAnimationBlockLeavesTheKeysAfterItToTheCharacter) {
    // The animation block has a Position key and a closing line of its own, both of which also
    // occur in a character's record. If the block read too far, or not far enough, AccessLevel=2
    // would not reach the character. LoopCount=0 becomes the LoopForever flag.
    TEntCharacter* character = Load("---\nName=A\nPlayingAnimationData\nPlayingAnimation=5\nLoopCount=0\n"
                                    "Position=0.5\n-----\nAccessLevel=2\n-----\n");
    EXPECT_EQ(character->GetAccessLevel(), 2);
    ASSERT_EQ(GetPendingPlayingAnimations().size(), 1u);
    EXPECT_EQ(GetPendingPlayingAnimations()[0]->mEntityID, character->GetEntityID());
    EXPECT_EQ(GetPendingPlayingAnimations()[0]->mFlags, uint32_t(TPlayingAnimationRecord::LoopForever));
    // The pending list is global and the fixture's TearDown does not empty it, so the test does.
    ClearPendingPlayingAnimations();
}

TEST_F(CharacterRecordTest, AnAccessLevelOutOfRangeFailsTheLoad) {
    // The result starts as a success, so the failure checked below must come from the load. Level
    // 2 is accepted in the test above; 3 is the first value past the range.
    TError result(kErrOk);
    Load("---\nAccessLevel=3\n-----\n", &result);
    EXPECT_FALSE(result);
}

TEST_F(CharacterRecordTest, NumbersMissingOrNoFloatHoldsAreReportedAndLeaveTheValues) {
    TDebugCapture capture;
    // 1e40 and -1e39 lie beyond the largest float, about 3.4e38. One bad number rejects its whole
    // line: the 4 and the 6 beside 1e40 are dropped too, and the modifiers stay 1, 2, 3 from the
    // good line.
    TEntCharacter* character =
        Load("---\nModifiers=1,2,3\nModifiers=4,1e40,6\nQuadReservation=1,2\nQuadReservation=1,2,-1e39\n-----\n");
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(character->GetModifier(i), float(i + 1)) << i;
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(character->GetQuadReservationPosition()[axis], 0.0f) << axis;
    EXPECT_FALSE(character->HasQuadReservation()) << "a damaged line holds no reservation";
    for (const char* line : {"line 3:", "line 4:", "line 5:"})
        EXPECT_NE(capture.Text().find(std::string(line) + " 3 numbers were expected"), std::string::npos)
            << line << capture.Text();
}

TEST_F(CharacterRecordTest, ReferencesAndItemsResolveAfterTheLoad) {
    TEntCharacter* target = MakeCharacter();
    auto* itemDescription = new TEntItemDescription;
    itemDescription->SetDescriptionID(4004);
    GetEntityDescriptions()->Insert(itemDescription);
    TEntItem* item = new TEntItem(TVector3(0, 0, 0), TQuaternion(1, 0, 0, 0), itemDescription, NewEntityID());
    // The target and the item are made first because the text needs their IDs. An inventory block
    // has no closing line: the next block, or a key of the character such as Target, ends it. 9999
    // stands for an item that no longer exists.
    std::string text = "---\nInventoryItemDataBlock\nItem=" + std::to_string(item->GetEntityID()) +
                       "\nState=3\nIsCurrentWeapon\nInventoryItemDataBlock\nItem=9999\nState=1\nTarget=" +
                       std::to_string(target->GetEntityID()) + "\nMovementFlags=130\n-----\n";
    TEntCharacter* character = Load(text);
    EXPECT_TRUE(character->PostLoad());
    EXPECT_TRUE(character->IsCarrying(item));
    EXPECT_EQ(character->GetInventory().size(), 1u) << "an item that is gone is skipped";
    EXPECT_EQ(character->GetCurrentWeapon(), item);
    // 130 is 0x82, which also gave mode 3 in the test of the movement flags.
    EXPECT_EQ(character->GetMoveMode(), kMoveModePanicking);
    EXPECT_EQ(target->CountAttackers(false), 1) << "the loaded attacker is among its target's attackers";
    // Destroying the attacker has to take it off its target's list, or the target would go on
    // counting a character that is gone.
    character->Destroy();
    EXPECT_EQ(target->CountAttackers(false), 0);
}

// A character saved in a route's wait keeps the wait's bit in its flags;
// no wait step comes back with the load, so its first frame drops the bit
// and it runs at the pace its other flags ask (a save before that frame
// writes the flags as read).
TEST_F(CharacterRecordTest, TheWaitingBitOfALoadedCharacterGoesAtItsFirstFrame) {
    TEntCharacter* character = Load("---\nMovementFlags=520\n-----\n"); // running, and waiting
    EXPECT_TRUE(character->PostLoad());
    character->AddToGame(nullptr);
    EXPECT_EQ(character->GetMoveMode(), kMoveModeWalking) << "a wait walks";
    EXPECT_NE(Save(character).find("MovementFlags=520\n"), std::string::npos);
    character->Process();
    EXPECT_EQ(character->GetMovementFlags(), 8u);
    EXPECT_EQ(character->GetMoveMode(), kMoveModeRunning);
    // SetMovementFlags adds bits to those already set: 8 and 512 make 520. The loaded wait bit is
    // dropped once, in the first frame after the load, so a bit set after that survives Process.
    character->SetMovementFlags(kMoveWaiting);
    character->Process();
    EXPECT_EQ(character->GetMovementFlags(), 520u) << "a wait of its own keeps its bit";
}

TEST_F(CharacterTest, ANameIsChosenFromTheDescription) {
    AddCharacterDescription("DesiredName=Number Two\n", 3004);
    TEntCharacter* named = new TEntCharacter(TVector3(0, 0, 0), FindEntityDescription(3004), NewEntityID());
    named->AddToGame(nullptr);
    EXPECT_STREQ(named->GetName().GetData(), "Number Two");
    // AddToGame chooses a name for a character that has none. Once a name is set, adding the
    // character again must not replace it with the description's.
    named->SetName("Kept");
    named->AddToGame(nullptr);
    EXPECT_STREQ(named->GetName().GetData(), "Kept");
}

TEST_F(CharacterTest, ScaleChecksWaitForTheResponseCurve) {
    TEntCharacter* character = Added();
    // This check finds full scales, sets the time of the next one and remembers the fraction 0.5.
    // No frame passes in this test, so that time is not reached.
    EXPECT_FALSE(character->IsAnyScaleBelowFraction(0.5f));
    EXPECT_GT(character->GetNextScaleCheck(), GetGameTimer().GetFrameTime());
    // Loyalty is now at 0.1 of its maximum, below both fractions. Asking for 0.5 again still gives
    // the earlier answer, while 0.6 is above the remembered fraction, so the earlier answer does
    // not cover it and the scales are looked at anew.
    character->SetScale(kScaleLoyalty, 10.0f);
    EXPECT_FALSE(character->IsAnyScaleBelowFraction(0.5f)) << "before the next check";
    EXPECT_TRUE(character->IsAnyScaleBelowFraction(0.6f)) << "a higher fraction checks at once";
}

} // namespace
