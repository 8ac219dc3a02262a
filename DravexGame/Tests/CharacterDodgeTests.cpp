// A character stepping round a sensor or a trap with the dodge animations of
// its locomotion layer, and waiting at a cell door until it has opened.
#include "DravexGame/Characters/DepotActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntSensor.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Tests/CharacterAnimTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/GridTile.h"

#include <string>
#include <vector>

namespace {

using namespace animtest;

// These numbers are repeated as plain text in the animation lines of SetUp, so a change here has
// to be made there as well.
constexpr uint32_t kPad = 3400;
constexpr uint32_t kOtherPad = 3401;
constexpr uint32_t kTrap = 3402;
constexpr uint32_t kPsycheTrap = 3403;
constexpr float kPi = 3.14159265358979f;

// Each test puts a character on tile (8, 8), places something beside it and reads the queued
// actions back as text.
class CharacterDodgeTest : public CharacterAnimFixture {
protected:
    void SetUp() override {
        CharacterAnimFixture::SetUp();
        // avoidsensor: sensor description, distance, repeats; avoidance:
        // octant offset, distance.
        mModels["walker.gr2"] = std::string(kWalkerModel) + "Animation=avoidsensor1,1,0,3401 4 1\n" +
                                "Animation=avoidsensor2,1,0,3400 2 2\n" + "Animation=avoidsensor3,1,0,3400 4 2\n" +
                                "Animation=avoidance1,1,0,0 4\nAnimation=avoidance2,1,0,2 4\n" +
                                "Animation=avoidpsyche,1\n";
        // The grid has to exist before anything is placed, since positions are taken from its
        // tiles.
        GetWorldGrid().CreateGrid(16, 16);
        // Both pads have the same text and differ only in the number that starts the file name, so
        // an animation entry can tell them apart by description alone.
        for (uint32_t id : {kPad, kOtherPad})
            worldtest::AddDescriptionText("ObjType=Sensor\nObjName=Pad\n---\n---\n---\nSensorType=Circle\n",
                                          std::to_string(id) + "_Pad.desc");
        worldtest::AddDescriptionText("ObjType=Trap\nObjName=Trap\n---\n---\n---\nTrapType=PopUp\n",
                                      std::to_string(kTrap) + "_Trap.desc");
        // Only the Hypnosis category sets this trap apart from the plain one, and it is what leads
        // to the walking reaction.
        worldtest::AddDescriptionText(
            "ObjType=Trap\nObjName=Psyche\n---\n---\n---\nTrapType=PopUp\nCategory=Hypnosis\n",
            std::to_string(kPsycheTrap) + "_Psyche.desc");
    }
    void TearDown() override {
        // The detection switches are global and would otherwise decide how characters react in
        // later tests.
        DF_TrapDetectSucceed = false;
        DF_TrapDetectFail = false;
        CharacterAnimFixture::TearDown();
    }
    static TGridTile* Tile(int column, int row) { return GetWorldGrid().GetTile(column, row); }
    // The cast is unchecked, so T must match the ObjType of the description. The entity is already
    // in the game when it is returned.
    template <class T>
    static T* Placed(uint32_t description, TGridTile* tile) {
        auto* entity = static_cast<T*>(CreateEntity(description, tile->mCentre, kIdentityOrientation, NewEntityID()));
        entity->AddToGame(nullptr);
        return entity;
    }
    // A character on tile (8, 8) facing the octant.
    TEntCharacter* Facing(int octant) {
        TEntCharacter* character = Added(Tile(8, 8)->mCentre);
        // The 0.1 radian offset is well within half an octant (about 0.39), so the octant stays
        // clear while the heading is not exact. Octant 2 starts at about 1.67, and a dodge must
        // turn it to 1.57.
        character->SetHeading(float(octant) * kPi / 4.0f + 0.1f);
        return character;
    }
    // The queued actions as "<type>" or "<type>:<animation name>".
    static std::vector<std::string> Queue(TEntCharacter* character) {
        // An action knows its animation only by ID, so the ID is compared with a list of names. An
        // animation not listed here, such as avoidsensor1, shows as its bare type and fails a
        // comparison that expects a name.
        std::vector<std::string> out;
        for (TCEntityAction* action : character->GetActionQueue().GetActions()) {
            std::string text = std::to_string(action->GetType());
            if (auto* anim = dynamic_cast<TCEntityActionAnim*>(action))
                for (const char* name : {"avoidsensor2", "avoidsensor3", "avoidance1", "avoidance2", "avoidpsyche"})
                    if (anim->GetAnimID() == ID(name)) text += std::string(":") + name;
            out.push_back(text);
        }
        return out;
    }
};

} // namespace

TEST_F(CharacterDodgeTest, ASensorIsSteppedRoundWithTheFirstEntryOfItsKindThatLandsBesideIt) {
    TEntCharacter* character = Facing(2); // +x
    auto* pad = Placed<TEntSensor>(kPad, Tile(9, 8));
    character->AvoidSensor(pad);
    // The entry for the other sensor kind is skipped, the one landing on the
    // pad's tile too (tiles are 2 units wide): the 4-unit entry, played
    // twice.
    EXPECT_EQ(Queue(character), (std::vector<std::string>{"3:avoidsensor3", "3:avoidsensor3", "26", "37"}));
    EXPECT_EQ(character->GetAvoidingSensor(), pad);
    EXPECT_NEAR(character->GetHeading(), kPi / 2.0f, 1e-5f) << "faces the octant exactly";
    EXPECT_FALSE(character->IsBehaviourEnabled());

    // The first dodge's four actions stay queued throughout, so a refused dodge shows as an
    // unchanged count and not as an empty queue.
    size_t queued = Queue(character).size();
    character->AvoidSensor(pad);
    EXPECT_EQ(Queue(character).size(), queued) << "nothing while a dodge runs";
    // Without this the next call would be refused because a dodge is running, and the blocked
    // landing would not be tested.
    character->ClearAvoidance();
    // An entry's distance is for the whole dodge, not for each repeat: 4 units from tile 8 is two
    // tiles on, column 10. With that tile solid and the 2-unit entry landing on the pad, nothing
    // is left.
    Tile(10, 8)->mFlags |= TileFlagSolid;
    character->AvoidSensor(pad);
    EXPECT_EQ(Queue(character).size(), queued) << "no entry lands on an open tile in a straight line";
}

// A sensor that burns down while a character steps round it is gone for the
// character; the dodge runs on to its end and the record names it until then.
TEST_F(CharacterDodgeTest, ASensorBurntDownMidDodgeIsGoneWhileTheDodgeRunsToItsEnd) {
    // One point of health lets the fire destroy this pad early in the dodge.
    constexpr uint32_t kFlimsyPad = 3406;
    // Added before the character is created. Four seconds outlast the burning, which is given 6 *
    // 0.25 = 1.5 seconds.
    mModels["walker.gr2"] += "Animation=avoidsensor4,4,0,3406 4 1\n"; // a four-second dodge
    worldtest::AddDescriptionText("ObjType=Sensor\nObjName=Pad\n---\nHealth=1\n---\n---\nSensorType=Circle\n",
                                  "03406_Pad.desc");
    TEntCharacter* character = Facing(2);
    auto* pad = Placed<TEntSensor>(kFlimsyPad, Tile(9, 8));
    // The ID is taken while the pad exists. After the fire the pointer may no longer be used, so
    // the pad is looked up by ID.
    const uint32_t padID = pad->GetEntityID();
    character->AvoidSensor(pad);
    ASSERT_EQ(character->GetAvoidingSensor(), pad);
    auto saved = [&] { return WriteText([&](TAsciiOutFilter& out) { character->Save(out); }); };
    const std::string named = "AvoidingSensor=" + std::to_string(padID) + "\n";

    pad->SetOnFire(true);
    for (int frame = 0; frame < 6; ++frame) {
        Frame(0.25);
        ProcessEntities();
    }
    GetATNManager()->ClearEvents(); // the events naming the pad let it go
    TEntity* gone = FindEntity(padID);
    // Both outcomes count as burnt down: the entity may have been removed already or only be
    // marked as destroyed.
    ASSERT_TRUE(!gone || gone->IsDestroyed()) << "burnt down";
    EXPECT_EQ(character->GetAvoidingSensor(), nullptr);
    EXPECT_FALSE(character->IsBehaviourEnabled()) << "still dodging";
    // The live pointer is null by now, yet the saved text still names the pad, so the record must
    // hold the ID independently of the entity.
    EXPECT_NE(saved().find(named), std::string::npos) << "the dodge is saved while it runs";

    // About 2.5 seconds of the animation remain. The limit of 40 frames, or 10 seconds, makes a
    // dodge that never ends fail the check below instead of hanging the test.
    for (int frame = 0; frame < 40 && !character->IsBehaviourEnabled(); ++frame) {
        Frame(0.25);
        ProcessEntities();
    }
    EXPECT_TRUE(character->IsBehaviourEnabled()) << "the dodge ended";
    EXPECT_EQ(saved().find("AvoidingSensor"), std::string::npos);
}

TEST_F(CharacterDodgeTest, ATrapIsJumpedByTheFirstDodgeWhoseLandingIsOpen) {
    // Forces detection, so the result depends only on which landings are open.
    DF_TrapDetectSucceed = true;
    TEntCharacter* character = Facing(0); // +y
    auto* trap = Placed<TEntTrap>(kTrap, Tile(8, 9));
    Tile(8, 10)->mFlags |= TileFlagSolid; // the straight-ahead landing
    // Offsets count from the character's octant. Offset 0 lands on the solid tile (8, 10), so the
    // entry with offset 2 is taken: octant 2 is +x, and 4 units lead to tile (10, 8).
    character->AvoidTrap(trap);
    EXPECT_EQ(Queue(character), (std::vector<std::string>{"3:avoidance2", "26", "37"}));
    EXPECT_TRUE(character->IsAvoidingTrap());
    EXPECT_NEAR(character->GetHeading(), 0.0f, 1e-5f) << "faces its own octant, not the jump's";

    TEntCharacter* boxedIn = Facing(0);
    // Tile (8, 10) is still solid, so reserving (10, 8) closes the last landing. The character
    // must then be left as it was, with no actions queued and its behaviour running.
    GetWorldGrid().ReserveTimeSlots(Tile(10, 8)->mCentre, 5.0f);
    boxedIn->AvoidTrap(trap);
    EXPECT_TRUE(Queue(boxedIn).empty()) << "a landing reserved within 3 s does not count";
    EXPECT_FALSE(boxedIn->IsAvoidingTrap());
    EXPECT_TRUE(boxedIn->IsBehaviourEnabled());
}

TEST_F(CharacterDodgeTest, APsycheTrapIsWalkedAwayFromWithTheDodgeAnimation) {
    DF_TrapDetectSucceed = true;
    TEntCharacter* character = Facing(0);
    auto* trap = Placed<TEntTrap>(kPsycheTrap, Tile(8, 9));
    character->AvoidTrap(trap);
    // Unlike a jump, this reaction queues two other actions ahead of the animation. The last two
    // entries are the same as for the other dodges.
    EXPECT_EQ(Queue(character), (std::vector<std::string>{"0", "2", "3:avoidpsyche", "26", "37"}));
    EXPECT_TRUE(character->IsAvoidingTrap());
    EXPECT_TRUE(character->HasQuadReservation()) << "a quad of the tile away from the trap";
    // Tests only that the reserved tile is not the trap's own, leaving the exact choice of tile
    // open.
    EXPECT_NE(WorldToTile(character->GetQuadReservationPosition()), Tile(8, 9));
}

TEST_F(CharacterDodgeTest, TheDetectionSwitchesDecideWhetherACharacterReactsAtAll) {
    auto* trap = Placed<TEntTrap>(kTrap, Tile(8, 9));
    struct Case {
        bool succeed, fail, reacts;
    };
    // Success wins when both switches are set, and failure alone prevents a reaction. With neither
    // set, this character does not react. Each case uses a new character, so no dodge from an
    // earlier case is still running.
    for (Case c : {Case{false, false, false}, Case{true, true, true}, Case{false, true, false}}) {
        DF_TrapDetectSucceed = c.succeed;
        DF_TrapDetectFail = c.fail;
        TEntCharacter* character = Facing(2);
        character->AvoidTrap(trap);
        EXPECT_EQ(character->IsAvoidingTrap(), c.reacts) << c.succeed << c.fail;
    }
}

TEST_F(CharacterDodgeTest, OpeningACellDoorWaitsUntilTheOpeningAnimationReachedItsEnd) {
    // The opening animation lasts one second, which the two steps of 0.6 below straddle.
    mModels["cell.gr2"] = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nAnimation=open_door,1\n";
    worldtest::AddDescriptionText(
        "ObjType=HoldingCell\nObjName=Cell\nFilename=cell.gr2\n---\nHealth=100\n---\n---\n---\n", "03404_Cell.desc");
    worldtest::AddDescriptionText("ObjType=HoldingCell\nObjName=Bare\n---\nHealth=100\n---\n---\n---\n",
                                  "03405_Bare.desc");
    auto* cell = Placed<TEntHoldingCell>(3404, Tile(4, 4));
    TEntCharacter* guard = Added(Tile(6, 4)->mCentre);
    // The action is driven by hand and not through the guard's queue, so the owner has to be set
    // and Start called before the first Update.
    TCEntityActionOpenDoor open(cell);
    open.SetOwner(guard);
    open.Start();
    ASSERT_TRUE(cell->IsAnimationPlaying(ID("open_door")));
    EXPECT_FALSE(open.Update());
    Frame(0.6);
    // The cell is processed by hand after each step of time, as nothing else in this test does it.
    cell->Process();
    EXPECT_FALSE(open.Update()) << "still opening";
    // This brings the total to 1.2 seconds, past the end of the animation, so the action may
    // finish.
    Frame(0.6);
    cell->Process();
    EXPECT_TRUE(open.Update());

    // A cell that plays no opening animation would keep the owner forever.
    TCEntityActionOpenDoor bare(Placed<TEntHoldingCell>(3405, Tile(10, 4)));
    bare.SetOwner(guard);
    bare.Start();
    EXPECT_TRUE(bare.Update());
}
