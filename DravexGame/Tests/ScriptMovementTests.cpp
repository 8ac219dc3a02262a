// The movement, animation and interaction effects of the scripts, each run
// from network data on a cursor: what they queue on characters, what they
// do at once to other entities, and their results and exceptions.
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/Tests/ATNTestSupport.h"
#include "DravexGame/Tests/CharacterActionTestSupport.h"
#include "DravexGame/World/Room.h"
#include "Middleware/TarnAI/ATNCursor.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "TarnBase/Resources/Resource.h"

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace acttest;

namespace {

// Each network has one node with one effect, because Run executes only the first effect of node 0.
// $0, $1 and so on take the start integers by position, and @Name takes the object in that slot,
// so the Slot lines set the order in which a test must pass its objects.
const char* const kNetworks = R"(
Network=HotspotMove
Slot=Mover:Entity
Slot=Target:Entity
Node=A
Effect=TATNEffectMoveToEntityHotspot $0 $1 $2 $3 $4 @Mover @Target

Network=HotspotMoveWithoutHeight    # written before UseHeight existed
Slot=Mover:Entity
Slot=Target:Entity
Node=A
Effect=TATNEffectMoveToEntityHotspot $0 $1 $2 $3 @Mover @Target

Network=PositionMove
Slot=Mover:Entity
Node=A
Effect=TATNEffectMoveToPosition $0 $1 $2 $3 @Mover

Network=RoomWalk
Slot=Group:CharacterGroup
Node=A
Effect=TATNEffectMoveToRandomPointInRoom @Group

Network=Turn
Slot=Turners:CharacterGroup
Slot=Face:Entity
Node=A
Effect=TATNEffectTurnToFaceEntity @Turners @Face

Network=Teleport
Slot=Entity:Entity
Slot=Spawn:Entity
Node=A
Effect=TATNEffectTeleportToPosition $0 @Entity @Spawn

Network=Play
Slot=Group:EntityGroup
Node=A
Effect=TATNEffectPlayAnimation $0 $1 $2 @Group

Network=Stop
Slot=Group:EntityGroup
Node=A
Effect=TATNEffectStopAnimation $0 @Group

Network=Cancel
Slot=Group:CharacterGroup
Node=A
Effect=TATNEffectCancelEntityActions @Group

Network=PickUp
Slot=Character:Character
Slot=Item:Item
Node=A
Effect=TATNEffectPickUpItem $0 @Character @Item

Network=Drop
Slot=Character:Character
Slot=Item:Item
Node=A
Effect=TATNEffectDropItem @Character @Item

Network=Interact
Slot=Object:Object
Slot=Group:CharacterGroup
Node=A
Effect=TATNEffectMakeCharacterInteractWithObject @Object @Group
)";

constexpr uint32_t kCrate = 5300;
constexpr uint32_t kSpawner = 5301;
constexpr uint32_t kDancer = 5302;
constexpr uint32_t kRoom = 5303;

// Network, hotspot and animation names all go through this one hash. It is unsigned while start
// integers are signed, so tests cast it to int32_t on the way in and back to uint32_t to compare.
uint32_t ID(const char* name) { return TResource::StrToID(name); }

// What one run of an effect gave: its result, or the message it threw.
struct TOutcome {
    // Stays -1 when the effect throws or the network is not found, so an outcome with an error
    // text carries no effect result.
    int32_t mResult = -1;
    std::string mError;
};

// The %g format keeps six significant digits, so a coordinate such as 10.9999999 prints as 11 and
// rounding noise does not break the text comparisons. Noise around zero is not hidden this way:
// 1e-7 prints as 1e-07. The height is left out, so a test that cares about z must check it
// separately.
std::string Point(const TVector3& p) {
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g", double(p.x), double(p.y));
    return text;
}

// A queued action as a short text: its kind and where it goes.
std::string Describe(TCEntityAction* action) {
    // The type picks the class for the static_cast, which checks nothing at run time. A new case
    // must pair the enum value with exactly the class that reports it.
    switch (action->GetType()) {
    case kActionMoveTo: {
        auto* move = static_cast<TCEntityActionMoveTo*>(action);
        char stay[32];
        std::snprintf(stay, sizeof stay, "%g", double(move->GetStayDuration()));
        return "Path " + Point(move->GetTarget()) + " stay " + stay;
    }
    case kActionMoveNoChecks: {
        auto* move = static_cast<TCEntityActionMoveNoChecks*>(action);
        // A stay duration other than exactly 1 adds " (value)". Each plain "Straight x,y" expected
        // by a test therefore also checks that the stay is 1.
        return "Straight " + Point(move->GetTarget()) + (move->GetStayDuration() == 1.0f ? "" : " (value)");
    }
    case kActionMoveToScriptedWaypoint:
        return "Waypoint " + Point(static_cast<TCEntityActionMoveToScriptedWaypoint*>(action)->GetTarget());
    case kActionTurnToFace: return "Face " + Point(static_cast<TCEntityActionTurnToFace*>(action)->GetTarget());
    case kActionWait:
        return "Wait " + std::to_string(static_cast<TCEntityActionWait*>(action)->GetDuration().GetInt64MilliSeconds());
    case kActionInteract:
        return "Interact " + std::to_string(static_cast<TCEntityActionInteract*>(action)->GetSlotIndex());
    case kActionPutAwayItem: return "PutAway";
    case kActionPickUpItem: return "PickUp";
    case kActionAnim: return "Anim";
    // A kind without its own case still yields text with its number, so an unexpected action shows
    // up in a failed comparison instead of vanishing from the queue.
    default: return "Type " + std::to_string(action->GetType());
    }
}

using TQueue = std::vector<std::string>;

// Each test gets a new fixture object, so the networks, models and descriptions are set up afresh.
// Tests make entities with Walker, Bench or Placed, wrap them with Res or Group, pass them to Run,
// then read the outcome through Queue or from the entity itself.
class ScriptMovementTest : public TCharacterActionFixture {
protected:
    void SetUp() override {
        TCharacterActionFixture::SetUp();
        // The function looks in mModels at the time of the call, so models may be entered after it
        // is installed. An unknown name returns false and leaves the text untouched. It captures
        // this, so it must be removed before the fixture dies.
        TElementClump::SetModelSource([this](const char* name, std::string& text) {
            auto found = mModels.find(name);
            if (found == mModels.end()) return false;
            text = found->second;
            return true;
        });
        // The dummy "Exit" stands 3 along x and 1 up from the spawner,
        // pointing along +x.
        mModels["spawner.gr2"] = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nDummy=Exit,3,0,1,1,0,0\n";
        // Two named animations are needed so that the Stop test can end one and see that the other
        // goes on.
        mModels["dancer.gr2"] = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nAnimation=spin,2\nAnimation=wave,1\n";
        // Exit has a dummy of the same name in the model and Plain has none. Both hotspot
        // positions differ from the dummy's place, which lets the teleport test tell which source
        // was used: with the dummy, Exit leads 3 units away from the spawner, while its own
        // position 0,0,0 would lead to the spawner itself.
        AddDescription(kSpawner, "Object",
                       "Filename=spawner.gr2\nHotspot\nHotspotName=Exit\nHotspotPosition=0,0,0\n"
                       "Hotspot\nHotspotName=Plain\nHotspotPosition=0,1,0\n---\nHealth=10\n---\n---\n"
                       "NumInteractionSlots=0\n");
        AddDescription(kDancer, "Object", "Filename=dancer.gr2\n---\nHealth=10\n---\n---\nNumInteractionSlots=0\n");
        AddDescription(kCrate, "Item", "---\nHealth=10\n---\nItemType=PackedCrate\n");
        AddDescription(kRoom, "Room");
    }
    void TearDown() override {
        // Drops the resources the test left in the manager while the fixture is still set up. A
        // resource that a test holds with AddRef must be released before this point.
        GetATNManager()->DeleteUnheldObjects();
        TCharacterActionFixture::TearDown();
        // Comes before the fixture is destroyed, because the installed function points to its
        // mModels.
        TElementClump::SetModelSource(nullptr);
    }

    // Runs the first effect of the network on a new cursor whose slots hold
    // the objects and whose start integers are the values.
    static TOutcome Run(const char* network, std::vector<TATNObject*> objects, std::vector<int32_t> values = {}) {
        TOutcome outcome;
        TATNNetwork* found = GetATNManager()->FindNetwork(ID(network));
        EXPECT_NE(found, nullptr) << network;
        // EXPECT_NE records the failure but does not leave the function, and an ASSERT cannot be
        // used in a function that returns a value, so this line keeps the null network from being
        // used.
        if (!found) return outcome;
        // The objects fill the slots in the order of the network's Slot lines, and a null entry
        // stands for an empty slot. The values become $0, $1 and so on in the same way.
        TLibVector<TATNObject*> slots(objects.begin(), objects.end());
        TLibVector<int32_t> integers(values.begin(), values.end());
        auto* cursor = new TATNCursor;
        cursor->Initialise(found, slots, integers);
        // The effect is called directly, without letting the cursor run through the node. The test
        // thus sees the effect's own result and its exception.
        TATNEffect* effect = found->GetNode(0)->mEffects[0];
        try {
            outcome.mResult =
                effect->Execute(cursor, cursor->GetThreadCursor(0), &effect->GetResources(), &effect->GetParameters());
        } catch (const TATNException& failure) {
            // The text is copied because the exception object ends with this block. Catching it
            // here also lets the cursor be deleted below on both paths.
            outcome.mError = failure.what();
        }
        cursor->Delete();
        return outcome;
    }
    static TATNObject* Res(TEntity* entity) { return entity->CreateATNResource(); }
    template <class TGroup = TCCharacterGroupATNResource>
    static TATNObject* Group(std::vector<TEntity*> members) {
        // The group goes into the manager's dynamic container and no test deletes it. The template
        // parameter chooses between a group of characters, the default, and one of entities, which
        // must match the slot type of the network.
        auto* group = new TGroup;
        for (TEntity* member : members) group->AddMember(member);
        GetATNManager()->mDynamicContainer->AddObject(group);
        return group;
    }
    // A snapshot in queue order with the front action first. It does not follow later changes, so
    // tests take it again after each run.
    static TQueue Queue(TEntCharacter* character) {
        TQueue queue;
        for (TCEntityAction* action : character->GetActionQueue().GetActions()) queue.push_back(Describe(action));
        return queue;
    }
    // Make takes only a position, so the orientation is set in a second step before the entity
    // joins the game for player 1.
    TEntity* Placed(uint32_t description, const TVector3& at, const TQuaternion& orientation = kIdentityOrientation) {
        TEntity* entity = Make(description, at);
        entity->SetPosOrient(at, orientation);
        entity->AddToGame(Player(1));
        return entity;
    }
    // Tiles are 2 units wide and centred on even coordinates: tile (6, 5) is centred on (12, 10).
    // The point (11, 10) lies on the border between columns 5 and 6 and counts as column 6.
    static TGridTile* Tile(int column, int row) { return GetWorldGrid().GetTile(column, row); }
    // A character facing along the direction.
    TEntCharacter* Facing(const TVector3& at, float heading) {
        TEntCharacter* walker = Walker(at);
        walker->SetHeading(heading);
        return walker;
    }

    atntest::TScopedATNData mData{kNetworks};
    std::map<std::string, std::string> mModels;
};

// The heading in radians of a character that faces +x, which is the way the bench's hotspot Hot2
// points.
constexpr float kHalfPi = 1.5707963f;
const uint32_t kHot2 = TResource::StrToID("Hot2");

// The bench at (10, 10) has its hotspot Hot2 at (11, 10), facing +x; the
// tile under it is (6, 5), centred on (12, 10).
TEST_F(ScriptMovementTest, MoveToEntityHotspotQueuesThePathTheStepAndTheTurn) {
    struct TCase {
        const char* mName;
        std::vector<int32_t> mParameters; // Hotspot, CorrectOrientation, UsePathfinding, TimeBookedAtEnd, UseHeight
        TQueue mQueue;
    };
    // In the first case the path ends at the centre of the hotspot's tile, (12, 10), and its stay
    // is the booked time of 4. The straight step then covers the last unit to (11, 10). The face
    // target is one unit ahead of the hotspot along +x, which happens to be (12, 10) again.
    // UseHeight turns the straight step into a waypoint move, and hotspot 0 queues nothing yet
    // counts as done.
    const TCase cases[] = {
        {"all steps", {int32_t(kHot2), 1, 1, 4, 0}, {"Path 12,10 stay 4", "Straight 11,10", "Face 12,10"}},
        {"with height", {int32_t(kHot2), 1, 1, 4, 1}, {"Path 12,10 stay 4", "Waypoint 11,10", "Face 12,10"}},
        {"no path, no turn", {int32_t(kHot2), 0, 0, 4, 0}, {"Straight 11,10"}},
        {"hotspot 0", {0, 1, 1, 4, 1}, {}},
        {"unknown hotspot: the bench itself, no turn", {int32_t(ID("Nowhere")), 1, 0, 0, 0}, {"Straight 10,10"}},
    };
    TEntity* bench = Bench(TVector3(10.0f, 10.0f, 0.0f));
    for (const TCase& c : cases) {
        // A new walker for each case, because actions from an earlier case would otherwise still
        // be in the queue.
        TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
        TOutcome outcome = Run("HotspotMove", {Res(walker), Res(bench)}, c.mParameters);
        EXPECT_EQ(outcome.mResult, kEffectDone) << c.mName << outcome.mError;
        EXPECT_EQ(Queue(walker), c.mQueue) << c.mName;
    }
    // Networks written before the fifth parameter move straight at the end.
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    EXPECT_EQ(Run("HotspotMoveWithoutHeight", {Res(walker), Res(bench)}, {int32_t(kHot2), 1, 1, 4}).mResult,
              kEffectDone);
    EXPECT_EQ(Queue(walker), (TQueue{"Path 12,10 stay 4", "Straight 11,10", "Face 12,10"}));
}

TEST_F(ScriptMovementTest, ACharacterOnTheHotspotFacingItsWayIsAlreadyThere) {
    struct TCase {
        TVector3 mAt;
        float mHeading;
        bool mThere;
    };
    // The cases bracket the tolerance: 0.005 units off still counts as there, while 0.02 units off
    // does not, and neither does a heading 0.02 radians off at the accepted position.
    const TCase cases[] = {
        {TVector3(11.005f, 10.0f, 0.0f), kHalfPi, true},
        {TVector3(11.005f, 10.0f, 0.0f), kHalfPi + 0.02f, false},
        {TVector3(11.02f, 10.0f, 0.0f), kHalfPi, false},
    };
    TEntity* bench = Bench(TVector3(10.0f, 10.0f, 0.0f));
    for (const TCase& c : cases) {
        TEntCharacter* walker = Facing(c.mAt, c.mHeading);
        EXPECT_EQ(Run("HotspotMove", {Res(walker), Res(bench)}, {int32_t(kHot2), 1, 0, 0, 0}).mResult, kEffectDone);
        EXPECT_EQ(Queue(walker).empty(), c.mThere) << c.mAt.x << " " << c.mHeading;
    }
}

TEST_F(ScriptMovementTest, ABlockedHotspotTileSendsTheCharacterToTheNearestFreeTileFirst) {
    TEntity* bench = Bench(TVector3(10.0f, 10.0f, 0.0f));
    // The hotspot at (11, 10) belongs to this tile, so the path can no longer end at its centre.
    Tile(6, 5)->mFlags |= TileFlagSolid;
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    EXPECT_EQ(Run("HotspotMove", {Res(walker), Res(bench)}, {int32_t(kHot2), 0, 1, 0, 0}).mResult, kEffectDone);
    // (5, 5), centred on (10, 10), is the free tile nearest the hotspot.
    EXPECT_EQ(Queue(walker), (TQueue{"Path 10,10 stay 0", "Straight 11,10"}));

    // With every tile around it solid too, nothing is queued.
    for (int row = 4; row <= 6; ++row)
        for (int column = 5; column <= 7; ++column) Tile(column, row)->mFlags |= TileFlagSolid;
    TEntCharacter* stuck = Walker(TVector3(2.0f, 2.0f, 0.0f));
    // Being stuck still gives done here, unlike MoveToPosition, which gives not done when it finds
    // no free tile.
    EXPECT_EQ(Run("HotspotMove", {Res(stuck), Res(bench)}, {int32_t(kHot2), 0, 1, 0, 0}).mResult, kEffectDone);
    EXPECT_TRUE(Queue(stuck).empty());
}

TEST_F(ScriptMovementTest, AnObjectIsPutOnTheHotspotAtOnceWithItsRotation) {
    TEntity* bench = Bench(TVector3(10.0f, 10.0f, 0.0f));
    TEntity* crate = Placed(kCrate, TVector3(2.0f, 2.0f, 0.0f));
    // The flags ask for pathfinding and a turn just as for a character, but the crate has no walk
    // to queue, so position and rotation must have changed by the time Run returns.
    EXPECT_EQ(Run("HotspotMove", {Res(crate), Res(bench)}, {int32_t(kHot2), 1, 1, 0, 0}).mResult, kEffectDone);
    EXPECT_EQ(Point(crate->GetPosition()), "11,10");
    TVector3 facing;
    // This is the entity's own y axis after rotation, which is its facing: without rotation it
    // would be (0, 1).
    crate->GetOrientation().GetUnitYRotVector(facing);
    EXPECT_NEAR(facing.x, 1.0f, 1e-5f) << "the hotspot faces +x";
    EXPECT_NEAR(facing.y, 0.0f, 1e-5f);
}

TEST_F(ScriptMovementTest, NeededEntitiesThatAreMissingOrOfTheWrongClass) {
    TEntity* bench = Bench(TVector3(10.0f, 10.0f, 0.0f));
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    const std::vector<int32_t> move = {int32_t(kHot2), 1, 1, 0, 0};
    EXPECT_EQ(Run("HotspotMove", {nullptr, Res(bench)}, move).mError, "resource Mover not found");
    // The message names the effect's own parameter, MoveTo, and not the network's slot, which is
    // called Target here.
    EXPECT_EQ(Run("HotspotMove", {Res(walker), MakeNumberObject()}, move).mError,
              "resource MoveTo could not be cast to type TCEntityATNResource");
    // The two objects are swapped on purpose. The bench is a valid entity but no character, so the
    // Character slot fails its cast.
    EXPECT_EQ(Run("PickUp", {Res(bench), Res(walker)}, {0}).mError,
              "resource Character could not be cast to type TCCharacterATNResource");
    // An entity that is gone, or that never was: not done.
    const uint32_t goneID = walker->GetEntityID();
    // The resource has to be fetched while the walker still exists, since Destroy follows.
    TATNObject* held = Res(walker);
    held->AddRef(); // keeps the destroyed walker a member
    walker->Destroy();
    // One ID belonged to the destroyed walker and the other was never given out by this test. Both
    // must give not done without an exception, since the slot itself is filled and only its entity
    // is absent.
    for (uint32_t id : {goneID, 999999u}) {
        auto missing = [&] {
            if (id == goneID) return held;
            auto* never = new TCEntityATNResource(id);
            GetATNManager()->mDynamicContainer->AddObject(never);
            return static_cast<TATNObject*>(never);
        };
        EXPECT_EQ(Run("HotspotMove", {missing(), Res(bench)}, move).mResult, kEffectNotDone) << id;
        EXPECT_EQ(Run("PositionMove", {missing()}, {400, 400, 0, 0}).mResult, kEffectNotDone) << id;
    }
    // Balances the AddRef above, so that TearDown finds the resource unheld and can delete it.
    held->Release();
}

TEST_F(ScriptMovementTest, MoveToPositionWalksToAPointGivenInCentimetres) {
    struct TCase {
        const char* mName;
        std::vector<int32_t> mParameters; // X (cm), Y (cm), UsePathfinding, TimeBookedAtEnd
        int32_t mResult;
        TQueue mQueue;
    };
    // Centimetres are divided by 100: 1100, 1000 is the point (11, 10), on tile (6, 5). The
    // "already there" case equals the walker's start at (2, 2), so done comes with an empty queue.
    // For the points off the grid, -5 and 32 units, nothing is queued and the result is not done.
    const TCase cases[] = {
        {"path then straight", {1100, 1000, 1, 3}, kEffectDone, {"Path 12,10 stay 3", "Straight 11,10"}},
        {"straight", {1100, 1000, 0, 3}, kEffectDone, {"Straight 11,10"}},
        {"already there", {200, 200, 1, 0}, kEffectDone, {}},
        {"off the grid", {-500, 1000, 0, 0}, kEffectNotDone, {}},
        {"off the far side", {1100, 3200, 0, 0}, kEffectNotDone, {}},
    };
    for (const TCase& c : cases) {
        TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
        EXPECT_EQ(Run("PositionMove", {Res(walker)}, c.mParameters).mResult, c.mResult) << c.mName;
        EXPECT_EQ(Queue(walker), c.mQueue) << c.mName;
    }
    // No free tile near a solid target tile.
    for (int row = 4; row <= 6; ++row)
        for (int column = 5; column <= 7; ++column) Tile(column, row)->mFlags |= TileFlagSolid;
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    EXPECT_EQ(Run("PositionMove", {Res(walker)}, {1100, 1000, 1, 0}).mResult, kEffectNotDone);
    EXPECT_TRUE(Queue(walker).empty());
    // Anything else is put there at once, keeping its orientation.
    TEntity* crate = Placed(kCrate, TVector3(2.0f, 2.0f, 0.0f), TQuaternion(0.0f, 0.0f, 0.0f, 1.0f));
    // The tiles are still solid and pathfinding is asked for, yet the crate lands exactly on the
    // point: for an object neither matters.
    EXPECT_EQ(Run("PositionMove", {Res(crate)}, {1100, 1000, 1, 0}).mResult, kEffectDone);
    EXPECT_EQ(Point(crate->GetPosition()), "11,10");
    EXPECT_EQ(crate->GetOrientation(), TQuaternion(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(ScriptMovementTest, RandomPointInRoomWalksToAFreeQuadThenWaits) {
    // Room tiles (2..5, 2): (3, 2) is solid and (4, 2) fully reserved, so
    // (2, 2) and (5, 2) are the candidates, in that order.
    auto* room = dynamic_cast<TEntRoom*>(Make(kRoom, TVector3(6.0f, 4.0f, 0.0f)));
    ASSERT_NE(room, nullptr);
    for (int column = 2; column <= 5; ++column) room->AddTile(Tile(column, 2));
    Tile(3, 2)->mFlags |= TileFlagSolid;
    // Each of the four low bits reserves one quarter of the tile, so 0xF leaves no quad free
    // although the tile is not solid.
    Tile(4, 2)->mQuads = 0xF;
    // At (8, 4) the walker stands on tile (4, 2), which is part of the room. The one at (20, 20)
    // stands on tile (10, 10), outside it.
    TEntCharacter* inRoom = Walker(TVector3(8.0f, 4.0f, 0.0f));
    TEntCharacter* outside = Walker(TVector3(20.0f, 20.0f, 0.0f));

    // The pick of one of two candidates from the generator's next output.
    TMTRand next = GetGameRandom();
    // Scales the low 16 bits of the output to an index below 2: 0x7FFF gives 0xFFFE >> 16 = 0, and
    // 0x8000 gives 0x10000 >> 16 = 1. The draw is made on a copy, so the game's generator has not
    // moved and the effect sees the same number. Code that draws from it between here and the run
    // would spoil the prediction.
    TGridTile* expected = Tile((2 * (next.iRand32() & 0xFFFFu)) >> 16 == 0 ? 2 : 5, 2);
    // The member that fails comes first in the group, which shows that the others are still sent
    // although the whole result is not done.
    EXPECT_EQ(Run("RoomWalk", {Group({outside, inRoom})}).mResult, kEffectNotDone) << "one member is in no room";
    EXPECT_TRUE(Queue(outside).empty());
    TQueue queue = Queue(inRoom);
    ASSERT_EQ(queue.size(), 2u) << ::testing::PrintToString(queue);
    EXPECT_EQ(queue[1], "Wait 3000");
    auto* walk = static_cast<TCEntityActionMoveTo*>(inRoom->GetActionQueue().GetActions().front());
    // Half a second longer than the wait of 3000 ms that follows the walk.
    EXPECT_FLOAT_EQ(walk->GetStayDuration(), 3.5f);
    EXPECT_EQ(WorldToTile(walk->GetTarget()), expected);
    EXPECT_TRUE(expected->IsQuadReserved(expected->GetQuadAt(walk->GetTarget()))) << "the quad is held for it";

    // A room without a free tile: only the wait.
    Tile(2, 2)->mQuads = 0xF;
    // Now all four tiles are taken: (2, 2) and (4, 2) by reservations, (3, 2) and (5, 2) by the
    // solid flag.
    Tile(5, 2)->mFlags |= TileFlagSolid;
    TEntCharacter* waiter = Walker(TVector3(4.0f, 4.0f, 0.0f));
    EXPECT_EQ(Run("RoomWalk", {Group({waiter})}).mResult, kEffectDone);
    EXPECT_EQ(Queue(waiter), (TQueue{"Wait 3000"}));
}

TEST_F(ScriptMovementTest, TurnCancelAndAnimateEveryMember) {
    TEntity* bench = Bench(TVector3(10.0f, 10.0f, 0.0f));
    TEntCharacter* a = Walker(TVector3(2.0f, 2.0f, 0.0f));
    TEntCharacter* b = Walker(TVector3(4.0f, 2.0f, 0.0f));
    EXPECT_EQ(Run("Turn", {Group({a, b}), Res(bench)}).mResult, kEffectDone);
    EXPECT_EQ(Queue(a), (TQueue{"Face 10,10"}));
    EXPECT_EQ(Queue(b), (TQueue{"Face 10,10"}));
    // The needed entity is reported under the effect's name for it, EntityFaceThis, and not under
    // the slot name Face.
    EXPECT_EQ(Run("Turn", {Group({a}), nullptr}).mError, "resource EntityFaceThis not found");

    EXPECT_EQ(Run("Cancel", {Group({a, b})}).mResult, kEffectDone);
    EXPECT_TRUE(Queue(a).empty());
    EXPECT_TRUE(Queue(b).empty());
    // Empty groups and empty slots do nothing.
    for (const char* network : {"Turn", "Cancel", "RoomWalk"})
        EXPECT_EQ(Run(network, {Group({}), Res(bench)}).mResult, kEffectDone) << network;
    // An empty group slot is accepted as a group without members, whereas an empty slot for a
    // needed entity throws.
    EXPECT_EQ(Run("Cancel", {nullptr}).mResult, kEffectDone);

    // A character queues the animation; an object plays it at once.
    const int32_t spin = int32_t(ID("spin"));
    TEntity* dancer = Placed(kDancer, TVector3(6.0f, 6.0f, 0.0f));
    // The queue of a was emptied by Cancel above, so anything found in it now would come from this
    // run. The values are the animation, its flags and an entity ID.
    EXPECT_EQ(Run("Play", {Group<TCEntityGroupATNResource>({a, dancer})}, {0, 2, 77}).mResult, kEffectDone);
    EXPECT_TRUE(Queue(a).empty()) << "animation 0 plays nothing";
    EXPECT_FALSE(dancer->IsAnimationPlaying(uint32_t(spin)));
    EXPECT_EQ(Run("Play", {Group<TCEntityGroupATNResource>({a, dancer})}, {spin, 2, 77}).mResult, kEffectDone);
    // Has to stop the test on failure, because the next line casts the current action without a
    // check.
    ASSERT_EQ(Queue(a), TQueue{"Anim"});
    auto* anim = static_cast<TCEntityActionAnim*>(a->GetCurrentAction());
    EXPECT_EQ(anim->GetAnimID(), uint32_t(spin));
    EXPECT_EQ(anim->GetFlags(), 2);
    EXPECT_EQ(anim->GetEntityID(), 77u);
    // The effect has no parameter for a height, and the action then holds -FLT_MAX.
    EXPECT_EQ(anim->GetHeight(), -FLT_MAX);
    EXPECT_FALSE(anim->GetAlwaysFinishedTransform());
    EXPECT_TRUE(dancer->IsAnimationPlaying(uint32_t(spin)));

    // Stopping one animation, then all.
    dancer->PlayAnimation(ID("wave"), 0);
    EXPECT_EQ(Run("Stop", {Group<TCEntityGroupATNResource>({dancer})}, {spin}).mResult, kEffectDone);
    EXPECT_FALSE(dancer->IsAnimationPlaying(uint32_t(spin)));
    EXPECT_TRUE(dancer->IsAnimationPlaying(ID("wave")));
    // For Stop, animation 0 means all of them, while for Play it means none.
    EXPECT_EQ(Run("Stop", {Group<TCEntityGroupATNResource>({dancer})}, {0}).mResult, kEffectDone);
    EXPECT_FALSE(dancer->IsAnimationPlaying(ID("wave")));
}

TEST_F(ScriptMovementTest, TeleportFollowsTheSpawnModelsDummyOfTheHotspotsName) {
    // The spawner turned half round: its dummy (3, 0, 1) lies at (1, 6, 1)
    // and points along -x.
    TEntity* spawner = Placed(kSpawner, TVector3(4.0f, 6.0f, 0.0f), TQuaternion(0.0f, 0.0f, 0.0f, 1.0f));
    struct TCase {
        const char* mHotspot;
        const char* mPosition;
        TVector3 mFacing;
    };
    // The dummy's direction +x becomes -x through the half turn, and the spawner's own facing +y
    // becomes -y. Plain's hotspot position 0,1,0 would give (4, 5) after the turn, so the expected
    // (4, 6) shows that it is not used.
    const TCase cases[] = {
        {"Exit", "1,6", TVector3(-1.0f, 0.0f, 0.0f)},
        {"Plain", "4,6", TVector3(0.0f, -1.0f, 0.0f)}, // no dummy of that name: the spawner's placement
        {"", "4,6", TVector3(0.0f, -1.0f, 0.0f)},
    };
    for (const TCase& c : cases) {
        TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
        // Hotspot 0 stands for no hotspot, so a case without a name passes 0 directly and takes no
        // hash.
        uint32_t hotspot = c.mHotspot[0] ? ID(c.mHotspot) : 0;
        EXPECT_EQ(Run("Teleport", {Res(walker), Res(spawner)}, {int32_t(hotspot)}).mResult, kEffectDone);
        EXPECT_EQ(Point(walker->GetPosition()), c.mPosition) << c.mHotspot;
        TVector3 facing;
        walker->GetOrientation().GetUnitYRotVector(facing);
        EXPECT_NEAR(facing.x, c.mFacing.x, 1e-5f) << c.mHotspot;
        EXPECT_NEAR(facing.y, c.mFacing.y, 1e-5f) << c.mHotspot;
        EXPECT_TRUE(Queue(walker).empty());
    }
    // Repeated for the height alone, since the text from Point in the cases above leaves out z.
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    Run("Teleport", {Res(walker), Res(spawner)}, {int32_t(ID("Exit"))});
    EXPECT_NEAR(walker->GetPosition().z, 1.0f, 1e-5f) << "the dummy's height";
}

TEST_F(ScriptMovementTest, PickingUpAndDroppingItems) {
    TEntCharacter* walker = Walker(TVector3(2.0f, 2.0f, 0.0f));
    TEntCharacter* other = Walker(TVector3(6.0f, 2.0f, 0.0f));
    auto* crate = static_cast<TEntItem*>(Placed(kCrate, TVector3(4.0f, 2.0f, 0.0f)));

    // With "Move to hotspot" the pick-up is queued.
    EXPECT_EQ(Run("PickUp", {Res(walker), Res(crate)}, {1}).mResult, kEffectDone);
    // Stops the test on an empty queue, where front() would be undefined.
    ASSERT_FALSE(Queue(walker).empty());
    EXPECT_EQ(Queue(walker).front(), "PickUp");
    EXPECT_FALSE(walker->IsCarrying(crate));
    // Takes the queued pick-up away, so that the next run starts with an idle walker and the crate
    // can only arrive in the hand by the direct way.
    walker->ClearActions(2);

    // Without, it is in the hand at once.
    EXPECT_EQ(Run("PickUp", {Res(walker), Res(crate)}, {0}).mResult, kEffectDone);
    // Carrying is recorded on both sides: the walker's inventory, and the crate's state and
    // carrier. These must change together.
    EXPECT_TRUE(walker->IsCarrying(crate));
    EXPECT_EQ(crate->GetCarryState(), kCarriedHand);
    EXPECT_EQ(crate->GetCarrier(), walker);

    // An item someone carries stays with them, and is not entered twice.
    EXPECT_EQ(Run("PickUp", {Res(other), Res(crate)}, {0}).mResult, kEffectNotDone);
    EXPECT_EQ(Run("PickUp", {Res(walker), Res(crate)}, {0}).mResult, kEffectNotDone);
    EXPECT_FALSE(other->IsCarrying(crate));
    EXPECT_EQ(walker->GetInventory().size(), 1u);
    EXPECT_EQ(crate->GetCarrier(), walker);

    // Dropping it, and dropping what the character does not carry.
    EXPECT_EQ(Run("Drop", {Res(other), Res(crate)}).mResult, kEffectDone);
    // Dropping something the character does not carry counts as done and changes nothing, while a
    // pick-up that cannot happen gives not done.
    EXPECT_EQ(crate->GetCarrier(), walker);
    EXPECT_EQ(Run("Drop", {Res(walker), Res(crate)}).mResult, kEffectDone);
    EXPECT_FALSE(walker->IsCarrying(crate));
    EXPECT_EQ(crate->GetCarrier(), nullptr);
}

TEST_F(ScriptMovementTest, InteractSendsEachFreeMemberToItsOwnSlot) {
    auto* bench = static_cast<TEntObject*>(Bench(TVector3(10.0f, 10.0f, 0.0f)));
    // With slot 1 blocked only slots 0 and 2 can be handed out, one fewer than the three free
    // members.
    bench->GetInteractionSlot(1)->mBlocked = true;
    TEntCharacter* carrier = Walker(TVector3(2.0f, 2.0f, 0.0f));
    auto* crate = static_cast<TEntItem*>(Placed(kCrate, TVector3(2.0f, 2.0f, 0.0f)));
    carrier->AddInventoryItem(crate, 0, kCarriedHand);
    // Gives the carrier something to interrupt. A plain wait does not protect a member from being
    // sent, but a queued Interact does, as with busy below.
    carrier->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(60)), 0);
    TEntCharacter* second = Walker(TVector3(4.0f, 2.0f, 0.0f));
    TEntCharacter* third = Walker(TVector3(6.0f, 2.0f, 0.0f));
    TEntCharacter* busy = Walker(TVector3(8.0f, 2.0f, 0.0f));
    busy->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(60)), 0);
    busy->QueueAction(new TCEntityActionInteract(bench->GetEntityID(), 1), 0);

    // Slots go out in group order: busy is passed over without using one, carrier gets 0, second
    // skips the blocked 1 and gets 2, and third finds none. The result is still done, although one
    // member was not sent.
    EXPECT_EQ(Run("Interact", {Res(bench), Group({busy, carrier, second, third})}).mResult, kEffectDone);
    TQueue first = Queue(carrier);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), "PutAway") << "the wait is cleared and the crate put away first";
    // Only the front and back are checked, so the steps that bring the carrier to the slot may
    // vary.
    EXPECT_EQ(first.back(), "Interact 0");
    EXPECT_EQ(Queue(second).back(), "Interact 2") << "slot 0 is taken, slot 1 blocked";
    EXPECT_TRUE(Queue(third).empty()) << "no slot is left";
    EXPECT_EQ(Queue(busy), (TQueue{"Wait 60000", "Interact 1"})) << "one with an Interact queued is left alone";

    // Sent again, nobody is sent twice.
    EXPECT_EQ(Run("Interact", {Res(bench), Group({carrier, second})}).mResult, kEffectDone);
    TQueue again = Queue(second);
    // Counts the entries instead of comparing the whole queue, which may hold steps before the
    // Interact. A second send would show as 2, or as 0 if it had changed the slot.
    EXPECT_EQ(std::count(again.begin(), again.end(), "Interact 2"), 1);
}

} // namespace
