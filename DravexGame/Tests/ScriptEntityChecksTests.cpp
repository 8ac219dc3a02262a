// The percepts of the scripts that test one entity (kind, place, room,
// locks, distance) or whether a description exists.
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Tests/ScriptElementCallSupport.h"
#include "DravexGame/World/Room.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scripttest::ElementNetwork;
using scripttest::ThrownMessage;

// Runs one percept at a time through a small script network and compares the number it returns.
// The fixture loads these networks, makes entities from the descriptions registered in SetUp and
// wraps them in resources. Start then binds resources to the @R slots and integers to the $
// parameters by position, and Perceive returns the result as a float. The tests expect 1 for true
// and 0 for false. An unusable resource may instead throw, and the last test fixes which cases do.
const std::string kNetworks = ElementNetwork("Range", "When=TATNPerceptEntitiesWithinRange $0 @R0 @R1 -> A") +
                              ElementNetwork("OfType", "When=TATNPerceptEntityIsOfType $0 @R0 -> A") +
                              ElementNetwork("OfClass", "When=TATNPerceptEntityIsOfClass $0 @R0 -> A") +
                              ElementNetwork("InRoom", "When=TATNPerceptEntityIsInRoomType $0 @R0 -> A") +
                              ElementNetwork("At", "When=TATNPerceptEntityAtPosition $0 $1 @R0 -> A") +
                              ElementNetwork("Present", "When=TATNPerceptIsEntityDescriptionPresent $0 -> A") +
                              ElementNetwork("Locked", "When=TATNPerceptTestEntityLock $0 @R0 -> A");

constexpr uint32_t kThing = 7;
constexpr uint32_t kItem = 8;
constexpr uint32_t kLab = 1000;
constexpr uint32_t kCell = 1001;
// Not a wildcard for the class test: KindAndDescriptionTests expects 0 when it is passed as the
// type.
constexpr int32_t kAny = -1;

// Check covers percepts that take one entity; tests with two entities, a group or no resource call
// Start directly. The room helpers add a tile grid only when a test asks for one.
class ScriptEntityChecksTest : public scripttest::TElementFixture {
protected:
    ScriptEntityChecksTest() : TElementFixture(kNetworks) {}
    void SetUp() override {
        // The base set-up runs first, because the descriptions are added to the world it prepares.
        TElementFixture::SetUp();
        AddDescription(kThing, "Entity");
        AddDescription(kItem, "Item", "---\nHealth=10\n---\nItemType=GoldBar\n");
    }
    // Each call wraps the entity in a resource of its own and starts a new script, so one check
    // leaves no script state for the next.
    float Check(const char* network, TEntity* entity, const std::vector<int32_t>& parameters) {
        return Perceive(Start(network, {entity->CreateATNResource()}, parameters));
    }
    // A room of the description on the tiles of the 8 x 8 grid's columns.
    TEntRoom* RoomOnColumns(uint32_t description, int first, int last) {
        // Only the first room makes the grid. Later calls reuse it, so several rooms lie side by
        // side on the same tiles.
        if (!GetWorldGrid().HasGrid()) {
            GetWorldGrid().CreateGrid(8, 8);
            mMadeGrid = true;
        }
        auto* room = dynamic_cast<TEntRoom*>(Make(description));
        EXPECT_NE(room, nullptr);
        // Both ends are included: columns 0 to 2 give 3 x 8 = 24 tiles.
        for (int column = first; column <= last; ++column)
            for (int row = 0; row < 8; ++row) room->AddTile(GetWorldGrid().GetTile(column, row));
        return room;
    }
    // Needs the grid, so at least one room must have been laid out before. The entity stands on
    // the centre of the tile, well away from its borders with neighbouring rooms.
    TEntity* OnTile(int column, int row) { return Make(kThing, GetWorldGrid().GetTile(column, row)->mCentre); }
};

TEST_F(ScriptEntityChecksTest, KindAndDescriptionTests) {
    TEntity* item = Make(kItem);
    struct TCase {
        const char* mNetwork;
        int32_t mParameter;
        float mExpected;
    };
    // The class test also accepts base types: an item passes as an item, a building block and an
    // entity, but not as a character. The numbers 64 and -1 match nothing and must give 0 instead
    // of failing.
    const TCase cases[] = {
        {"OfType", kItem, 1.0f},      {"OfType", kThing, 0.0f},
        {"OfClass", ET_Item, 1.0f},   {"OfClass", ET_BuildingBlock, 1.0f},
        {"OfClass", ET_Entity, 1.0f}, {"OfClass", ET_Character, 0.0f},
        {"OfClass", 64, 0.0f},        {"OfClass", kAny, 0.0f},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Check(c.mNetwork, item, {c.mParameter}), c.mExpected) << c.mNetwork << " " << c.mParameter;
    // This percept asks about a description number, so it needs no resource at all.
    EXPECT_EQ(Perceive(Start("Present", {}, {kItem})), 1.0f);
    EXPECT_EQ(Perceive(Start("Present", {}, {99999})), 0.0f);
}

TEST_F(ScriptEntityChecksTest, PlaceAndDistanceTests) {
    TEntity* a = Make(kThing, TVector3(1.5f, 2.5f, 7.0f));
    // The offsets 3 and 4 make a distance of exactly 5 by the 3-4-5 triangle. The coordinates used
    // here are exact in a float, so the tests at the limit do not depend on rounding.
    TEntity* flat = Make(kThing, TVector3(1.5f + 3.0f, 2.5f + 4.0f, 7.0f));
    TEntity* above = Make(kThing, TVector3(1.5f, 2.5f, 12.0f));
    // Positions are given in hundredths: 150 and 250 stand for 1.5 and 2.5. Being off by 2, which
    // is 0.02, already fails on either axis.
    EXPECT_EQ(Check("At", a, {150, 250}), 1.0f) << "height does not count";
    EXPECT_EQ(Check("At", a, {152, 250}), 0.0f);
    EXPECT_EQ(Check("At", a, {150, 248}), 0.0f);
    struct TCase {
        TEntity* mOther;
        int32_t mRange;
        float mExpected;
    };
    // Ranges are in hundredths too and include the limit: a distance of 5 passes at 500 and fails
    // at 499. The entity above differs by 12 - 7 = 5 in height only, so unlike the position test
    // this one counts height. An entity is within range 0 of itself.
    for (TCase c : {TCase{flat, 500, 1.0f}, TCase{flat, 499, 0.0f}, TCase{above, 500, 1.0f}, TCase{above, 499, 0.0f},
                    TCase{a, 0, 1.0f}})
        EXPECT_EQ(Perceive(Start("Range", {a->CreateATNResource(), c.mOther->CreateATNResource()}, {c.mRange})),
                  c.mExpected)
            << c.mRange;
}

TEST_F(ScriptEntityChecksTest, LockTests) {
    TEntity* entity = Make(kThing);
    // Script parameters are signed, lock IDs are not. The cast here and the one back in AddLock
    // keep the same bits.
    const int32_t lock = int32_t(TResource::StrToID("LOCK_WORK"));
    EXPECT_EQ(Check("Locked", entity, {lock}), 0.0f);
    entity->AddLock(uint32_t(lock));
    EXPECT_EQ(Check("Locked", entity, {lock}), 1.0f);
    EXPECT_EQ(Check("Locked", entity, {lock + 1}), 0.0f);
}

TEST_F(ScriptEntityChecksTest, EveryMemberMustStandInARoomOfTheDescription) {
    // Both descriptions share this text and so the same room type. Only the description number
    // tells them apart, and that is what the percept has to compare.
    const std::string roomText = "---\n---\nRoomType=Laboratory\nUnitCost=100\n---\n";
    AddDescription(kLab, "Room", roomText);
    AddDescription(kCell, "Room", roomText);
    RoomOnColumns(kLab, 0, 2);
    RoomOnColumns(kCell, 3, 3);
    TEntity* inLab = OnTile(0, 0);
    TEntity* alsoInLab = OnTile(2, 7);
    TEntity* inCell = OnTile(3, 4);
    TEntity* inCorridor = OnTile(5, 5);
    // The negative x lies outside the grid, so there is no tile and no room to look up.
    TEntity* offGrid = Make(kThing, TVector3(-40.0f, 3.0f, 0.0f));
    struct TCase {
        const char* mWhat;
        std::vector<TEntity*> mMembers;
        float mExpected;
    };
    // One member outside the lab is enough for 0, wherever it stands in the list. A group without
    // members has nobody to fail the test and gives 1.
    const TCase cases[] = {
        {"all in the lab", {inLab, alsoInLab}, 1.0f},
        {"one in a room of another description", {inLab, inCell}, 0.0f},
        {"one in a corridor", {inLab, inCorridor, alsoInLab}, 0.0f},
        {"one off the grid", {offGrid, inLab}, 0.0f},
        {"no members", {}, 1.0f},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Perceive(Start("InRoom", {GroupOf(c.mMembers)}, {int32_t(kLab)})), c.mExpected) << c.mWhat;
    // No entity has this number. In contrast to the empty group above, a member that cannot be
    // found counts as failing.
    auto* missing = new TCEntityATNResource(99999);
    GetATNManager()->mDynamicContainer->AddObject(missing);
    EXPECT_EQ(Perceive(Start("InRoom", {missing}, {int32_t(kLab)})), 0.0f) << "a member that is gone";
}

TEST_F(ScriptEntityChecksTest, EntityResourcesMustHoldAnEntity) {
    struct TCase {
        const char* mNetwork;
        std::vector<int32_t> mParameters;
    };
    // Each row has just the parameters its percept reads. The type and class rows would pass for a
    // real entity of kThing, so a 0 further down comes from the entity being gone.
    const TCase cases[] = {{"OfType", {kThing}}, {"OfClass", {ET_Entity}}, {"At", {0, 0}}, {"Locked", {1}}};
    auto* gone = new TCEntityATNResource(99999);
    GetATNManager()->mDynamicContainer->AddObject(gone);
    // Three outcomes are kept apart: an empty slot throws, a resource of the wrong class throws
    // another message, and an entity resource whose entity no longer exists quietly gives 0.
    for (const TCase& c : cases) {
        EXPECT_EQ(ThrownMessage([&] { Perceive(Start(c.mNetwork, {}, c.mParameters)); }), "resource Entity not found")
            << c.mNetwork;
        EXPECT_EQ(ThrownMessage([&] { Perceive(Start(c.mNetwork, {Number(1)}, c.mParameters)); }),
                  "resource Entity could not be cast to type TCEntityATNResource")
            << c.mNetwork;
        EXPECT_EQ(ThrownMessage([&] { Perceive(Start(c.mNetwork, {GroupOf({Make(kThing)})}, c.mParameters)); }),
                  "resource Entity could not be cast to type TCEntityATNResource")
            << c.mNetwork << ": a group is no entity";
        EXPECT_EQ(Perceive(Start(c.mNetwork, {gone}, c.mParameters)), 0.0f) << c.mNetwork << ": an entity that is gone";
    }
    TEntity* thing = Make(kThing);
    // With two entity slots the message numbers the one that is missing, here the second.
    EXPECT_EQ(ThrownMessage([&] { Perceive(Start("Range", {thing->CreateATNResource()}, {100})); }),
              "resource Entity 2 not found");
    // The range is 1000 units, so distance cannot be the reason for the 0; the missing entity is.
    EXPECT_EQ(Perceive(Start("Range", {gone, thing->CreateATNResource()}, {100000})), 0.0f);
}

} // namespace
