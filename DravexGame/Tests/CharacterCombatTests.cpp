// Tags and captives, targets and attackers, weapon choice by range, and the
// combat-state, weapon and salute actions.
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/EntityClasses.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Tests/CharacterAnimTestSupport.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"

#include <iterator>
#include <vector>

namespace {

using namespace animtest;

// Characters are put through tags, captivity, weapon choice and the phases of combat, and the
// tests read the results back from their tag, target, phase and action queue. Combat advances only
// when a test asks: UpdateCombat or AttackStaticTarget takes one step and may queue actions, and
// Run then gives those actions time. The first fixture supplies the weapon and character
// descriptions; the second lays a floor and a room under it for cases that depend on tiles, sight
// and reachability. Actions and events stay in their queues between steps, so the order of calls
// inside a test matters.
constexpr uint32_t kKnife = 3200;
constexpr uint32_t kRifle = 3201;
constexpr uint32_t kPistol = 3202;
constexpr uint32_t kUntaggable = 3203;
constexpr uint32_t kMinion = 3204;
constexpr uint32_t kFloorTile = 3205;
// The same number heads the file name 03206_Corridor.desc in CombatGroundTest::SetUp, so the two
// have to change together.
constexpr uint32_t kCorridor = 3206;

// The three weapons leave a gap and an overlap that the tests use: the knife reaches 1.5 and the
// rifle starts at 5, so a distance of 3 suits neither, while at 8 both the rifle and the pistol
// will do.
class CharacterCombatTest : public CharacterAnimFixture {
protected:
    void SetUp() override {
        CharacterAnimFixture::SetUp();
        // Each stance change lasts 0.5 s, and the time steps in the tests are built on that: 0.3 s
        // leaves a stance playing, and a second 0.3 s finishes it. Changing these lengths means
        // changing the Run calls too.
        mModels["walker.gr2"] = std::string(kWalkerModel) +
                                "Animation=intoalertstance,0.5\nAnimation=intoattackstance,0.5\n"
                                "Animation=outofalertstance,0.5\nAnimation=outofattackstance,0.5\n";
        AddWeapon(kKnife, "Range=1.5\nWeaponType=Knife\n");
        AddWeapon(kRifle, "Range=20\nMinRange=5\nWeaponType=Rifle\nRateOfFire=2\n");
        AddWeapon(kPistol, "Range=10\nWeaponType=Pistol\n");
        AddCharacterDescription("CannotBeTagged\n", kUntaggable);
        // The description goes into the shared table and is not deleted here. Of(kMinion) finds it
        // there by its ID, so the ID has to be set before Insert.
        auto* minion = new TEntMinionDescription;
        minion->SetDescriptionID(kMinion);
        ReadText("Health=100\n", [&](TAsciiInFilter& in) { minion->ReadAscii(in); });
        GetEntityDescriptions()->Insert(minion);
    }
    static void AddWeapon(uint32_t id, const char* text) {
        auto* weapon = new TEntWeaponDescription;
        weapon->SetDescriptionID(id);
        // The lines common to all weapons come first and the caller's text follows, so a test
        // weapon need only name its range, type and rate of fire.
        ReadText(std::string("ItemType=Weapon\nItemVisiblyCarried=true\nItemNotInUseBone=Bip01 Spine\n") + text,
                 [&](TAsciiInFilter& in) { weapon->ReadAscii(in); });
        GetEntityDescriptions()->Insert(weapon);
    }
    // The weapon is made in the hand and put away at once, so the character carries it without
    // having it drawn. A test that needs it in use calls SetCurrentWeapon afterwards or lets the
    // combat step queue the draw.
    static TEntWeapon* Give(TEntCharacter* character, uint32_t weaponID) {
        auto* weapon = static_cast<TEntWeapon*>(character->CreateItemInHand(weaponID));
        character->StowHeldItem(weapon);
        return weapon;
    }
    // Makes a character from a chosen description instead of the fixture's usual one. The cast is
    // unchecked, so the ID must belong to a character; a new entity ID on every call lets one
    // description serve several characters in a test.
    TEntCharacter* Of(uint32_t descriptionID, const TVector3& at = TVector3(0.0f, 0.0f, 0.0f)) {
        auto* character = static_cast<TEntCharacter*>(
            CreateEntity(descriptionID, at, TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID()));
        character->AddToGame(nullptr);
        return character;
    }
    // Sees only events still waiting in the queue and adds up everything posted so far, not just
    // the latest call. The tests that count do so before any Run.
    static size_t Count(const TEventID& event) {
        size_t count = 0;
        for (const TGameEvent& queued : GetATNManager()->GetPendingEvents()) count += queued.GetEvent() == event;
        return count;
    }
    // The frame passes first, so that the Process call after it finds the new time. Only the
    // character given here gets this explicit Process call.
    static void Run(TEntCharacter* character, double seconds) {
        Frame(seconds);
        character->Process();
    }
};

// --- Tags and captives ---

TEST_F(CharacterCombatTest, TagsShowTheirIconAndPostTheirEvent) {
    TEntCharacter* agent = Added();
    agent->SetTag(kTagKill);
    ASSERT_NE(agent->GetTagIndicator(), nullptr);
    EXPECT_EQ(agent->GetTagIndicator()->GetTexture(), TResource::StrToID("Indicator_Tag_CharacterKill_01.tga"));
    EXPECT_EQ(Count(EVENT_TAG_KILL), 1u);
    // The event belongs to the change of tag and not to the call, so setting the same tag again
    // must leave the count at 1.
    agent->SetTag(kTagKill);
    EXPECT_EQ(Count(EVENT_TAG_KILL), 1u) << "an unchanged tag posts nothing";
    TEntCharacter* minion = Of(kMinion);
    // The second argument silences the event but not the icon. The texture also depends on who is
    // tagged: a minion gets a MinionCapture picture where the agent above had a CharacterKill one.
    minion->SetTag(kTagCapture, true);
    EXPECT_EQ(minion->GetTagIndicator()->GetTexture(), TResource::StrToID("Indicator_Tag_MinionCapture_01.tga"));
    EXPECT_EQ(Count(EVENT_TAG_CAPTURE), 0u) << "quiet";
    // Ignore has no icon, so the indicator goes away, yet leaving the kill tag is still a change
    // and posts an event.
    agent->SetTag(kTagIgnore);
    EXPECT_EQ(agent->GetTagIndicator(), nullptr);
    EXPECT_EQ(Count(EVENT_TAG_IGNORE), 1u);
}

// The refused kill tag ends up as ignore, which the character had already. Nothing has changed, so
// no event is posted and no indicator is made.
TEST_F(CharacterCombatTest, AnUntaggableCharacterStaysIgnoredWithoutAnIcon) {
    TEntCharacter* tourist = Of(kUntaggable);
    tourist->SetTag(kTagKill);
    EXPECT_EQ(tourist->GetCharacterTag(), kTagIgnore);
    EXPECT_EQ(tourist->GetTagIndicator(), nullptr);
    EXPECT_EQ(Count(EVENT_TAG_IGNORE), 0u) << "it had no tag";
    EXPECT_FALSE(tourist->CanBeTagged());
}

// Release does not simply bring back the tag from before the capture. Kill goes to KillCaptive and
// back to Kill, but a SendTo character comes out of captivity with Capture.
TEST_F(CharacterCombatTest, CapturingTurnsKillIntoKillCaptiveAndReleasingBack) {
    TEntCharacter* agent = Added();
    agent->SetTag(kTagKill);
    agent->SetCaptured(true);
    EXPECT_EQ(agent->GetCharacterTag(), kTagKillCaptive);
    EXPECT_TRUE(agent->GetResetIncapacitatedOrder());
    agent->SetCaptured(false);
    EXPECT_EQ(agent->GetCharacterTag(), kTagKill);
    agent->SetTag(kTagSendTo);
    agent->SetCaptured(true);
    agent->SetCaptured(false);
    EXPECT_EQ(agent->GetCharacterTag(), kTagCapture);
}

// Knocked out on its way to a device, a SendTo captive becomes a plain
// capture, and its marker says so.
TEST_F(CharacterCombatTest, ASendToCaptiveKnockedOutShowsTheCaptureIcon) {
    TEntCharacter* captured = Added();
    captured->SetTag(kTagCapture);
    ASSERT_NE(captured->GetTagIndicator(), nullptr);
    // The capture icon is read from a character that really has that tag, so the comparison at the
    // end needs no texture name.
    const uint32_t capture = captured->GetTagIndicator()->GetTexture();
    TEntCharacter* agent = Added(TVector3(4.0f, 0.0f, 0.0f));
    agent->SetTag(kTagSendTo);
    ASSERT_NE(agent->GetTagIndicator(), nullptr);
    // Were the two icons the same, the final comparison would pass even if the marker had never
    // been updated.
    ASSERT_NE(agent->GetTagIndicator()->GetTexture(), capture);
    agent->TakeDamage(1000.0f, kScaleEndurance, nullptr, false);
    agent->Process();
    EXPECT_EQ(agent->GetCharacterTag(), kTagCapture);
    ASSERT_NE(agent->GetTagIndicator(), nullptr);
    EXPECT_EQ(agent->GetTagIndicator()->GetTexture(), capture);
}

// There are two ways to make attackers let go: setting the victim's tag to ignore, and calling
// ForgetTargetInAllCharacters. Both must reach every attacker, hence two minions for the first
// way.
TEST_F(CharacterCombatTest, RemovingATagOrForgettingClearsTheAttackersTargets) {
    TEntCharacter* agent = Added(TVector3(4.0f, 0.0f, 0.0f));
    TEntCharacter* first = Of(kMinion);
    TEntCharacter* second = Of(kMinion);
    agent->SetTag(kTagKill);
    first->SetTarget(agent);
    second->SetTarget(agent);
    EXPECT_EQ(agent->CountAttackers(false), 2);
    EXPECT_EQ(Count(EVENT_ATTACK), 2u);
    agent->SetTag(kTagIgnore);
    EXPECT_EQ(first->GetTarget(), nullptr);
    EXPECT_EQ(second->GetTarget(), nullptr);
    EXPECT_EQ(agent->CountAttackers(false), 0);

    // The agent is already on ignore here, so no change of tag can clear this target; the direct
    // call has to do it.
    first->SetTarget(agent);
    ForgetTargetInAllCharacters(agent);
    EXPECT_EQ(first->GetTarget(), nullptr);
}

// The combat step has to notice by itself that its target is out of action. It then drops the
// target and returns to idle instead of going on to fetch a weapon.
TEST_F(CharacterCombatTest, ATargetThatFaintsEndsCombatAtTheNextStep) {
    TEntCharacter* agent = Added(TVector3(4.0f, 0.0f, 0.0f));
    TEntCharacter* minion = Of(kMinion);
    minion->SetTarget(agent);
    agent->Incapacitate(kScaleEndurance);
    minion->UpdateCombat();
    EXPECT_EQ(minion->GetTarget(), nullptr);
    EXPECT_EQ(minion->GetCombatPhase(), kPhaseIdle);
}

// --- Weapons ---

TEST_F(CharacterCombatTest, WeaponsAreChosenByRangeAndTag) {
    TEntCharacter* guard = Added();
    TEntWeapon* knife = Give(guard, kKnife);
    TEntWeapon* rifle = Give(guard, kRifle);
    TEntCharacter* agent = Added(TVector3(8.0f, 0.0f, 0.0f));
    // At 3 neither weapon fits, being beyond the knife's 1.5 and short of the rifle's minimum of
    // 5, and the knife is the fallback. At exactly 5 the rifle is chosen, so its minimum is
    // inclusive. Capture and weaken call for the knife even at 8, where kill and ignore take the
    // rifle.
    struct Case {
        float distance;
        int32_t tag;
        TEntItem* expected;
    } cases[] = {{8.0f, kTagIgnore, rifle},  {3.0f, kTagIgnore, knife}, {8.0f, kTagKill, rifle},
                 {8.0f, kTagCapture, knife}, {8.0f, kTagWeaken, knife}, {5.0f, kTagIgnore, rifle}};
    for (const Case& c : cases) {
        // The tag is set quietly, since only its effect on the choice matters here.
        agent->SetTag(c.tag, true);
        EXPECT_EQ(guard->ChooseWeaponForRange(c.distance, agent), c.expected) << c.distance << " tag " << c.tag;
    }
    // Of two long-range weapons the one readiest to fire.
    TEntWeapon* pistol = Give(guard, kPistol);
    // At 8 both the rifle (5 to 20) and the pistol (up to 10) are in range. Restarting the rifle's
    // fire timer makes it the less ready of the two, which tips the choice to the pistol.
    rifle->ResetFireTimer();
    // With no target there is no tag to weigh, so distance and readiness alone decide.
    EXPECT_EQ(guard->ChooseWeaponForRange(8.0f, nullptr), pistol);
}

TEST_F(CharacterCombatTest, SelectWeaponDrawsTheWeaponForTheDistance) {
    TEntCharacter* guard = Added();
    Give(guard, kKnife);
    TEntWeapon* rifle = Give(guard, kRifle);
    TEntCharacter* agent = Added(TVector3(8.0f, 0.0f, 0.0f));
    guard->SetTarget(agent);
    // The first step only leaves idle for the draw phase; the second one queues the actions.
    // Merging the two calls would skip the check between them.
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetCombatPhase(), kPhaseDrawWeapon);
    guard->UpdateCombat();
    std::vector<int32_t> types;
    for (TCEntityAction* action : guard->GetActionQueue().GetActions()) types.push_back(action->GetType());
    // The weapon has to come before the combat state, because a combat-state action on a character
    // without a weapon ends without changing anything.
    EXPECT_EQ(types, (std::vector<int32_t>{kActionSetWeapon, kActionSetCombatState}));
    Run(guard, 0.05);
    EXPECT_EQ(guard->GetCurrentWeapon(), rifle);
}

TEST_F(CharacterCombatTest, AStaticTargetGetsTheWeaponForItsDistanceThenTheAttack) {
    // The attack on a static target picks a quad of a tile to stand on, so this test needs a grid
    // even without a floor or a room.
    GetWorldGrid().CreateGrid(16, 16);
    TEntCharacter* guard = Added(TVector3(2.0f, 2.0f, 0.0f));
    Give(guard, kKnife);
    TEntWeapon* rifle = Give(guard, kRifle);
    TEntCharacter* post = Added(TVector3(10.0f, 2.0f, 0.0f));
    // From x = 2 to x = 10 is a distance of 8, beyond the knife and inside the rifle's 5 to 20.
    guard->SetStaticTarget(post);
    guard->AttackStaticTarget();
    std::vector<int32_t> types;
    for (TCEntityAction* action : guard->GetActionQueue().GetActions()) types.push_back(action->GetType());
    EXPECT_EQ(types, (std::vector<int32_t>{kActionSetWeapon, kActionSetCombatState}));
    Run(guard, 0.05);
    // The short run before this one puts the rifle in hand; 0.6 s then outlasts the 0.5 s stance
    // and brings the guard to alert.
    Run(guard, 0.6);
    EXPECT_EQ(guard->GetCurrentWeapon(), rifle);
    EXPECT_EQ(guard->GetCombatState(), kCombatAlert);
    guard->AttackStaticTarget();
    ASSERT_TRUE(guard->HasActions()) << "within the rifle's range: onto a quad of its own tile";
    auto* step = static_cast<TCEntityActionMoveTo*>(guard->GetCurrentAction());
    ASSERT_EQ(step->GetType(), kActionMoveTo);
    EXPECT_EQ(WorldToTile(step->GetTarget()), WorldToTile(guard->GetPosition()));
    // Copied before ClearActions removes the action that the target belongs to. Setting the
    // position then stands in for the walk, so the next call finds the guard already in place.
    TVector3 spot = step->GetTarget();
    guard->ClearActions(0);
    guard->SetPosition(spot);
    guard->AttackStaticTarget();
    ASSERT_TRUE(guard->HasActions());
    EXPECT_EQ(guard->GetCurrentAction()->GetType(), kActionSetCombatState) << "then into the attack stance";
}

// --- Combat-state, weapon and salute actions ---

TEST_F(CharacterCombatTest, PassiveToAttackingPassesThroughAlertWithBothStances) {
    TEntCharacter* guard = Added();
    TEntWeapon* knife = Give(guard, kKnife);
    guard->SetCurrentWeapon(knife);
    // Attacking is asked for straight from passive, and the action puts alert in between by
    // itself. The weapon is in the hand as soon as the first stance starts, before the state has
    // changed.
    guard->QueueAction(new TCEntityActionSetCombatState(kCombatAttacking), 0);
    EXPECT_TRUE(ModelOf(guard)->IsPlaying(ID("intoalertstance")));
    EXPECT_EQ(knife->GetCarryState(), kCarriedHand);
    Run(guard, 0.3);
    EXPECT_EQ(guard->GetCombatState(), kCombatPassive) << "the stance still plays";
    // That makes 0.6 s in all, past the 0.5 s stance. The state changes only once its stance is
    // over, and the next stance starts in the same step.
    Run(guard, 0.3);
    EXPECT_EQ(guard->GetCombatState(), kCombatAlert);
    EXPECT_TRUE(ModelOf(guard)->IsPlaying(ID("intoattackstance")));
    Run(guard, 0.6);
    EXPECT_EQ(guard->GetCombatState(), kCombatAttacking);
    EXPECT_FALSE(guard->HasActions());
}

// With no weapon in hand the action must end at once and leave the state passive. If it stayed in
// the queue, the character would be stuck behind it.
TEST_F(CharacterCombatTest, ACombatStateWithoutAWeaponChangesNothing) {
    TEntCharacter* guard = Added();
    guard->QueueAction(new TCEntityActionSetCombatState(kCombatAlert), 0);
    Run(guard, 0.05);
    EXPECT_FALSE(guard->HasActions());
    EXPECT_EQ(guard->GetCombatState(), kCombatPassive);
}

TEST_F(CharacterCombatTest, SetWeaponOfAWeaponDestroyedMeanwhileLeavesTheCurrentOne) {
    TEntCharacter* guard = Added();
    TEntWeapon* knife = Give(guard, kKnife);
    TEntWeapon* rifle = Give(guard, kRifle);
    guard->SetCurrentWeapon(knife);
    // The one-second wait keeps the weapon action in the queue, so the rifle can disappear between
    // the queuing of the action and its start.
    guard->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 0);
    guard->QueueAction(new TCEntityActionSetWeapon(rifle), 0);
    guard->DropInventoryItem(rifle);
    rifle->Destroy();
    // The first run is long enough to end the wait, and the second gives the weapon action its
    // turn. It must finish without touching the destroyed rifle and leave the knife in use.
    Run(guard, 1.1);
    Run(guard, 0.05);
    EXPECT_FALSE(guard->HasActions());
    EXPECT_EQ(guard->GetCurrentWeapon(), knife);
}

TEST_F(CharacterCombatTest, SaluteWaitsMoreThanASecondThenTurnsSalutesAndTurnsBack) {
    // The view position (0,-20,20) is the point named by the first turn in the expected steps, so
    // moving the camera changes that string.
    GetGameCamera().SetView(TVector3(0.0f, -20.0f, 20.0f), TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    TEntCharacter* guard = Added();
    guard->QueueAction(new TCEntityActionSaluteCamera, 0);
    Run(guard, 1.1);
    EXPECT_EQ(guard->GetCurrentAction()->GetType(), kActionSaluteCamera) << "not after exactly 1.1 s";
    Run(guard, 0.05);
    std::vector<std::string> steps;
    for (TCEntityAction* action : guard->GetActionQueue().GetActions())
        steps.push_back(action->GetDebugString().GetData());
    // The last turn aims at (0,1,0), straight ahead along +y, which is the way heading 0 faces.
    EXPECT_EQ(steps, (std::vector<std::string>{"TurnToFace(0,-20,20)", "Wait(2)", "TurnToFace(0,1,0)"}))
        << "without a salute animation the character stands for 2 s";
}

TEST_F(CharacterCombatTest, SaluteWithTheAnimationPlaysIt) {
    // Appended before the character is made, so that its model has the animation. With it an
    // animation action takes the place of the two-second wait.
    mModels["walker.gr2"] += "Animation=salute,1\n";
    TEntCharacter* guard = Added();
    guard->QueueAction(new TCEntityActionSaluteCamera, 0);
    // A single step of 1.2 s goes past the delay, which 1.1 s does not.
    Run(guard, 1.2);
    std::vector<int32_t> types;
    for (TCEntityAction* action : guard->GetActionQueue().GetActions()) types.push_back(action->GetType());
    EXPECT_EQ(types, (std::vector<int32_t>{kActionTurnToFace, kActionAnim, kActionTurnToFace}));
}

// --- The combat machine on the ground ---

// A 16 x 16 floor whose columns 0 to 13 are one room (so reachable from one
// another); columns 14 and 15 are in none.
class CombatGroundTest : public CharacterCombatTest {
protected:
    // The tests on this ground do not call Run. They clear the queue and place a character at its
    // goal by hand, so each UpdateCombat call is a separate step with no time passing in between.
    void SetUp() override {
        CharacterCombatTest::SetUp();
        // The base SetUp assigns the model text, so this addition has to come after it or it would
        // be overwritten.
        mModels["walker.gr2"] += "Animation=roll_left,1\nAnimation=roll_right,1\n";
        TWorldLayout& grid = GetWorldGrid();
        grid.CreateGrid(16, 16);
        TEntSceneryDescription* floor = worldtest::AddSceneryDescription(kFloorTile, "Floor");
        floor->mIsWalkable = true;
        worldtest::AddDescriptionText(
            "ObjType=Room\nObjName=Corridor\n---\n---\nRoomType=Corridor\nUnitCost=100\n---\n", "03206_Corridor.desc");
        std::vector<TGridTile*> room;
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column) {
                Tile(column, row)->mDescription = floor;
                // All 256 tiles get the walkable floor, but only the 14 x 16 = 224 in columns 0 to
                // 13 go into the room.
                if (column < 14) room.push_back(Tile(column, row));
            }
        // The links are worked out once the floor is on every tile and before the room is made.
        // The tests alter tile flags later without updating them again.
        grid.UpdateNeighbourLinks(0, 15, 0, 15);
        CreateRoomFromTiles(room, kCorridor, GetGameSession()->GetNeutralPlayer(), nullptr);
    }
    static TGridTile* Tile(int column, int row) { return GetWorldGrid().GetTile(column, row); }
    // Tiles lie 2 units apart, so At(5, 10) is (10, 20, 0). Distances counted in tiles have to be
    // doubled before they are compared with a weapon's range.
    static TVector3 At(int column, int row) { return TVector3(2.0f * float(column), 2.0f * float(row), 0.0f); }
    // Walls block sight and give cover.
    static void Wall(int column, int row) { Tile(column, row)->mFlags |= TileFlagExternalWalls; }
    // A fighter at a tile facing +y, its weapon drawn, after the target.
    TEntCharacter* Fighter(TEntCharacter* fighter, uint32_t weaponID, TEntCharacter* target, int32_t phase) {
        // The stance is set directly instead of through an action, so nothing is left in the
        // queue. The phase comes last, so the test starts in the phase it names whatever the
        // earlier calls did to it.
        fighter->SetHeading(0.0f);
        fighter->SetTarget(target);
        fighter->SetCurrentWeapon(Give(fighter, weaponID));
        fighter->SetCombatState(kCombatAlert);
        fighter->SetCombatPhase(phase);
        return fighter;
    }
    static std::vector<int32_t> Types(TEntCharacter* character) {
        std::vector<int32_t> types;
        for (TCEntityAction* action : character->GetActionQueue().GetActions()) types.push_back(action->GetType());
        return types;
    }
    // The current action must be a move, because the cast is unchecked; the tests compare Types
    // first. The reference points into that action, so copy the vector before clearing the queue.
    static const TVector3& MoveTarget(TEntCharacter* character) {
        return static_cast<TCEntityActionMoveTo*>(character->GetCurrentAction())->GetTarget();
    }
    // Index 0 is the action in progress. The index must lie inside the queue and name an animation
    // action, which a check of Types beforehand makes sure of.
    static TCEntityActionAnim* AnimAt(TEntCharacter* character, size_t index) {
        return static_cast<TCEntityActionAnim*>(
            *std::next(character->GetActionQueue().GetActions().begin(), long(index)));
    }
};

TEST_F(CombatGroundTest, CoverIsTakenBesideWallsOutOfSightAttackedFromAndLeft) {
    Wall(3, 6);
    Wall(4, 6);
    TEntCharacter* target = Added(At(5, 10));
    TEntCharacter* guard = Fighter(Added(At(5, 5)), kPistol, target, kPhaseSeekCover);
    // The line from the target at (5, 10) to tile (4, 5) crosses row 6 at about column 4.2, which
    // is the walled tile (4, 6). Column 5 has no wall, so the guard's own tile stays in view and
    // can serve for shooting.
    ASSERT_EQ(guard->FindCover(), Tile(4, 5)) << "the left tile, hidden by the walls ahead of it";
    EXPECT_FALSE(guard->IsCoverOnRight());

    guard->UpdateCombat();
    EXPECT_EQ(guard->GetCombatPhase(), kPhaseInCover);
    EXPECT_EQ(Types(guard), (std::vector<int32_t>{kActionMoveTo, kActionTurnToFace, kActionAnim, kActionAnim}));
    EXPECT_FLOAT_EQ(static_cast<TCEntityActionMoveTo*>(guard->GetCurrentAction())->GetStayDuration(), 5.0f);
    EXPECT_EQ(AnimAt(guard, 2)->GetAnimID(), ID("into_cover_back"));
    EXPECT_EQ(AnimAt(guard, 2)->GetFlags(), 0x60);
    // Two tiles are remembered: the one the guard came from, which it attacks from, and the one it
    // hides on. A slot is taken on both, which keeps another guard from choosing the same pair.
    EXPECT_EQ(guard->GetCoverTile(), Tile(5, 5));
    EXPECT_EQ(guard->GetCoverData(), Tile(4, 5));
    EXPECT_TRUE(Tile(4, 5)->IsCoverSlotUsed(0));
    EXPECT_TRUE(Tile(5, 5)->IsCoverSlotUsed(0));

    // The slot is taken: a second guard beside the first finds none (the
    // right tile is in the target's sight).
    TEntCharacter* second = Fighter(Added(At(5, 5) + TVector3(0.6f, 0.0f, 0.0f)), kPistol, target, kPhaseIdle);
    // An offset of 0.6 leaves the second guard on tile (5, 5), since x = 10.6 is still nearer to
    // 10 than to 12. It therefore weighs the same two neighbouring tiles as the first.
    EXPECT_EQ(second->FindCover(), nullptr);

    // Hidden on the cover tile while its old tile sees the target: it leans
    // out to shoot.
    guard->ClearActions(0);
    guard->SetPosition(At(4, 5));
    guard->UpdateCombat();
    ASSERT_EQ(Types(guard), (std::vector<int32_t>{kActionAnim, kActionAnim}));
    // The left-hand animation goes with IsCoverOnRight being false above.
    EXPECT_EQ(AnimAt(guard, 0)->GetAnimID(), ID("cover_attack_left"));
    EXPECT_EQ(AnimAt(guard, 0)->GetEntityActionState(), 2);
    EXPECT_EQ(AnimAt(guard, 1)->GetAnimID(), ID("cover_idle"));

    // Seen by the target: out of cover, the slots freed.
    guard->ClearActions(2);
    // From (1, 5) the target looks along row 5, where no wall stands, so the hiding tile is in
    // plain view.
    target->SetPosition(At(1, 5));
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetCombatPhase(), kPhaseOutOfCover);
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetCombatPhase(), kPhaseIdle);
    // Leaving takes two steps, and by the end of the second one both slots must be free. A slot
    // left taken would close its tile to later cover seekers.
    EXPECT_FALSE(Tile(4, 5)->IsCoverSlotUsed(0));
    EXPECT_FALSE(Tile(5, 5)->IsCoverSlotUsed(0));
    EXPECT_EQ(guard->GetCoverTile(), nullptr);
    ASSERT_EQ(Types(guard), (std::vector<int32_t>{kActionAnim}));
    EXPECT_EQ(AnimAt(guard, 0)->GetAnimID(), ID("out_of_cover"));
    EXPECT_EQ(AnimAt(guard, 0)->GetEntityActionState(), 1);
}

TEST_F(CombatGroundTest, NoCoverWithoutWallsAheadOrOutsideARoom) {
    TEntCharacter* target = Added(At(5, 10));
    Wall(4, 7); // hides the left tile but gives no cover beside it
    Wall(3, 7);
    TEntCharacter* guard = Fighter(Added(At(5, 5)), kPistol, target, kPhaseSeekCover);
    EXPECT_EQ(guard->FindCover(), nullptr);
    // A search that finds nothing must not leave the guard in the cover phase; it goes on to
    // drawing its weapon.
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetCombatPhase(), kPhaseDrawWeapon);

    // Beside walls, but on tiles of no room.
    Wall(13, 6);
    Wall(14, 6);
    TEntCharacter* other = Added(At(13, 10));
    // Guard and walls repeat the layout that gave cover in the test above, ten columns further
    // right. There the guard's tile and the one to its left belong to no room.
    TEntCharacter* outside = Fighter(Added(At(15, 5)), kPistol, other, kPhaseIdle);
    EXPECT_EQ(outside->FindCover(), nullptr);
}

TEST_F(CombatGroundTest, MoveIntoRangedWalksUpThenTakesAFiringQuadInSight) {
    TEntCharacter* target = Added(At(1, 14));
    // Thirteen rows make a distance of 26, beyond the rifle's 20, so the guard has to walk before
    // it can look for a firing position.
    TEntCharacter* guard = Fighter(Added(At(1, 1)), kRifle, target, kPhaseMoveIntoRanged);
    guard->UpdateCombat();
    ASSERT_EQ(Types(guard), (std::vector<int32_t>{kActionMoveTo}));
    EXPECT_EQ(WorldToTile(MoveTarget(guard)), Tile(1, 14)) << "the free tile nearest the target";
    EXPECT_EQ(guard->GetCombatPhase(), kPhaseMoveIntoRanged);

    // Within range but a wall between: no firing position.
    guard->ClearActions(0);
    guard->SetPosition(At(1, 6));
    // From row 6 to row 14 is a distance of 16, well within range, so sight is the only thing
    // missing. The guard queues nothing and keeps its phase, ready to try again on the next step.
    for (int column = 0; column < 4; ++column) Wall(column, 9);
    guard->UpdateCombat();
    EXPECT_FALSE(guard->HasActions());
    EXPECT_EQ(guard->GetCombatPhase(), kPhaseMoveIntoRanged);

    // Only the wall flag is masked out, so other flags on these tiles stay as they were.
    for (int column = 0; column < 4; ++column) Tile(column, 9)->mFlags &= ~uint32_t(TileFlagExternalWalls);
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetCombatPhase(), kPhaseAttackRanged);
    ASSERT_EQ(Types(guard), (std::vector<int32_t>{kActionMoveTo}));
    EXPECT_EQ(WorldToTile(MoveTarget(guard)), Tile(1, 6));
    EXPECT_GT(MoveTarget(guard).y, At(1, 6).y) << "the quad ahead";
    EXPECT_TRUE(guard->HasQuadReservation());
    // The reservation is kept on both sides, by the character and by the tile, and the two must
    // name the same quad.
    EXPECT_TRUE(Tile(1, 6)->IsQuadReserved(Tile(1, 6)->GetQuadAt(MoveTarget(guard))));
}

TEST_F(CombatGroundTest, AnUnreachableTargetIsDropped) {
    TEntCharacter* target = Added(At(15, 3));
    // A solid column from edge to edge cuts the target in column 15 off from both fighters. At a
    // distance of 28 the rifle does not reach it either, so the ranged fighter cannot simply stay
    // where it is.
    for (int row = 0; row < 16; ++row) Tile(14, row)->mFlags |= TileFlagSolid;
    TEntCharacter* ranged = Fighter(Added(At(1, 3)), kRifle, target, kPhaseMoveIntoRanged);
    ranged->UpdateCombat();
    EXPECT_EQ(ranged->GetTarget(), nullptr);
    TEntCharacter* melee = Fighter(Added(At(1, 5)), kKnife, target, kPhaseMoveIntoMelee);
    melee->UpdateCombat();
    EXPECT_EQ(melee->GetChaseSubPhase(), 7) << "a target standing still is advanced on";
    // The melee fighter needs a second step: the first only decides to advance, and the way is
    // looked for in the next, which ends with the target dropped.
    melee->UpdateCombat();
    EXPECT_EQ(melee->GetTarget(), nullptr);
}

TEST_F(CombatGroundTest, AStandingTargetIsAdvancedOnThenAttacked) {
    TEntCharacter* target = Added(At(6, 2));
    TEntCharacter* guard = Fighter(Added(At(2, 2)), kKnife, target, kPhaseMoveIntoMelee);
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetChaseSubPhase(), 7);
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetChaseSubPhase(), 8);
    ASSERT_EQ(Types(guard), (std::vector<int32_t>{kActionMoveTo}));
    // Taken as a copy, because the queue is cleared before the point is used. Standing on the
    // reserved quad is what turns the advance into the attack.
    TVector3 point = MoveTarget(guard);
    EXPECT_EQ(WorldToTile(point), Tile(6, 2)) << "a free quad of the target's tile";
    EXPECT_TRUE(guard->HasQuadReservation());
    guard->ClearActions(0);
    guard->SetPosition(point);
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetCombatPhase(), kPhaseAttackMelee);
}

TEST_F(CombatGroundTest, ATargetComingAtTheCharacterIsAwaitedOnItsQuadWithJeers) {
    TEntCharacter* guard = Of(kMinion, At(5, 5));
    TEntCharacter* attacker = Added(At(5, 9));
    Fighter(attacker, kKnife, guard, kPhaseIdle);
    Fighter(guard, kKnife, attacker, kPhaseMoveIntoMelee);
    // The attacker heads for the tile in front of the guard, which makes it a target that is
    // coming closer. It does not move during the test until it is placed by hand.
    attacker->MoveDirectlyTo(At(5, 6));
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetChaseSubPhase(), 1);
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetChaseSubPhase(), 2);
    ASSERT_EQ(Types(guard), (std::vector<int32_t>{kActionMoveTo}));
    TVector3 quad = MoveTarget(guard);
    EXPECT_EQ(WorldToTile(quad), Tile(5, 5));
    guard->UpdateCombat();
    EXPECT_EQ(Types(guard), (std::vector<int32_t>{kActionMoveTo})) << "the step to its quad plays out first";

    guard->ClearActions(0);
    guard->SetPosition(quad);
    guard->UpdateCombat();
    // Either jeer may come up, so the test accepts both. The sub-phase stays at 2, since jeering
    // is part of the waiting.
    ASSERT_EQ(Types(guard), (std::vector<int32_t>{kActionTurnToFace, kActionAnim}));
    uint32_t jeer = AnimAt(guard, 1)->GetAnimID();
    EXPECT_TRUE(jeer == ID("combat_jeering1") || jeer == ID("combat_jeering2"));
    EXPECT_EQ(guard->GetChaseSubPhase(), 2);

    // A gap of 1.4 is just inside the knife's 1.5, so the wait ends and the attack phase begins
    // with an empty queue.
    attacker->SetPosition(quad + TVector3(0.0f, 1.4f, 0.0f));
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetCombatPhase(), kPhaseAttackMelee);
    EXPECT_FALSE(guard->HasActions());
}

// The quad the fighter reserved while it waited is its own: when the
// attacker pauses and comes on again, the fighter waits there again instead
// of dropping it.
TEST_F(CombatGroundTest, AFighterWaitingOnItsQuadKeepsAnAttackerThatPauses) {
    TEntCharacter* guard = Of(kMinion, At(5, 5));
    TEntCharacter* attacker = Added(At(5, 9));
    Fighter(attacker, kKnife, guard, kPhaseIdle);
    Fighter(guard, kKnife, attacker, kPhaseMoveIntoMelee);
    attacker->MoveDirectlyTo(At(5, 6));
    guard->UpdateCombat();
    guard->UpdateCombat();
    ASSERT_EQ(guard->GetChaseSubPhase(), 2);
    TVector3 quad = MoveTarget(guard);
    guard->ClearActions(0);
    guard->SetPosition(quad);
    // Clearing the actions must not release the quad. The rest of the test depends on the guard
    // still holding it when the attacker pauses.
    ASSERT_TRUE(guard->HasQuadReservation());

    attacker->CancelDirectMove();
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetChaseSubPhase(), 0) << "the pause starts the chase over";
    attacker->MoveDirectlyTo(At(5, 6));
    // Starting from 0 it takes two steps again, one to see the attacker coming and one to wait for
    // it. The guard's own reservation must not count as a taken quad, or it would find no place
    // and give up the target.
    guard->UpdateCombat();
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetTarget(), attacker);
    EXPECT_EQ(guard->GetChaseSubPhase(), 2) << "awaited on its own quad again";
    EXPECT_EQ(WorldToTile(guard->GetQuadReservationPosition()), Tile(5, 5));
}

// An object three tiles across: every tile next to its centre is its own,
// so the attacker goes to the tile the object is approached from and
// strikes from there, beyond its weapon's reach of the centre.
TEST_F(CombatGroundTest, AnAttackerReachesAnObjectThreeTilesAcross) {
    TEntCharacter* post = Added(At(6, 5));
    for (int row = 4; row <= 6; ++row)
        for (int column = 5; column <= 7; ++column) {
            Tile(column, row)->mOccupant = post;
            Tile(column, row)->mFlags |= TileFlagSolid;
        }
    TEntCharacter* guard = Added(At(1, 5));
    guard->SetCurrentWeapon(Give(guard, kKnife));
    guard->SetCombatState(kCombatAlert);
    guard->SetStaticTarget(post);
    guard->AttackStaticTarget();
    ASSERT_EQ(Types(guard), (std::vector<int32_t>{kActionMoveTo}));
    TGridTile* beside = WorldToTile(MoveTarget(guard));
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->mOccupant, nullptr);
    int column = 0, row = 0;
    beside->GetCoords(column, row);
    // Together with the check for no occupant, these bounds leave just the ring of 16 tiles around
    // the block. The nearest of them is 4 units from the centre, far beyond the knife's 1.5.
    EXPECT_TRUE(column >= 4 && column <= 8 && row >= 3 && row <= 7) << column << "," << row << " is next to it";

    const TVector3 there = MoveTarget(guard);
    guard->ClearActions(0);
    guard->SetPosition(there);
    guard->AttackStaticTarget();
    EXPECT_EQ(Types(guard), (std::vector<int32_t>{kActionSetCombatState})) << "into the attack stance there";
    // Cleared by hand so that no tile still points at the post when the world is taken down.
    for (int row = 4; row <= 6; ++row)
        for (int column = 5; column <= 7; ++column) Tile(column, row)->mOccupant = nullptr;
}

TEST_F(CombatGroundTest, ATargetRunningElsewhereIsHeadedOffWhereItGoes) {
    TEntCharacter* target = Added(At(5, 5));
    TEntCharacter* guard = Fighter(Added(At(1, 5)), kKnife, target, kPhaseMoveIntoMelee);
    // The target runs from column 5 to column 9, away from the guard in column 1. The guard must
    // go for the tile where the run ends and not for the one the target is on now.
    target->MoveDirectlyTo(At(9, 5));
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetChaseSubPhase(), 3);
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetChaseSubPhase(), 4);
    ASSERT_EQ(Types(guard), (std::vector<int32_t>{kActionMoveTo}));
    EXPECT_EQ(WorldToTile(MoveTarget(guard)), Tile(9, 5));
    EXPECT_EQ(WorldToTile(guard->GetQuadReservationPosition()), Tile(9, 5));

    // It stops: the chase starts over.
    target->CancelDirectMove();
    // The goal was chosen for a running target, so once it stops the sub-phase has to go back to 0
    // and be decided afresh.
    guard->UpdateCombat();
    EXPECT_EQ(guard->GetChaseSubPhase(), 0);
}

TEST_F(CombatGroundTest, UnderFireARangedFighterSometimesRollsAside) {
    // A seed whose first draw makes the one-in-five chance.
    uint32_t seed = 1;
    for (;; ++seed) {
        GetGameRandom().SetSeed(seed);
        // The low 16 bits run from 0 to 65535, and 13108 of 65536 is one in five. The loop keeps
        // the first seed whose first draw falls below that.
        if ((GetGameRandom().iRand32() & 0xFFFFu) < 13108u) break;
    }
    TEntCharacter* target = Added(At(5, 12));
    TEntCharacter* guard = Fighter(Added(At(5, 5)), kRifle, target, kPhaseAttackRanged);
    // The target is given a rifle and the guard as its own target, which puts the guard under
    // fire.
    Fighter(target, kRifle, guard, kPhaseAttackRanged);
    TGridTile* own = Tile(5, 5);
    guard->ReserveQuadAt(own->GetQuadCentre(0));
    Tile(4, 5)->mFlags |= 0x80; // no way to the left
    // Seeded again right before the step, so that the draw checked in the loop is the one the step
    // makes, whatever was drawn during the setup.
    GetGameRandom().SetSeed(seed);
    guard->UpdateCombat();
    ASSERT_EQ(Types(guard), (std::vector<int32_t>{kActionTurnToFace, kActionAnim}));
    EXPECT_EQ(AnimAt(guard, 1)->GetAnimID(), ID("roll_right"));
    EXPECT_EQ(AnimAt(guard, 1)->GetFlags(), 0x860);
    EXPECT_EQ(AnimAt(guard, 1)->GetEntityActionState(), 1);
    EXPECT_TRUE(guard->HasQuadReservation());
    // The reservation moves along with the roll, two tiles to the right, and keeps quad number 0.
    // The old quad is freed in the same step, so the guard does not hold two.
    EXPECT_EQ(WorldToTile(guard->GetQuadReservationPosition()), Tile(7, 5));
    EXPECT_TRUE(Tile(7, 5)->IsQuadReserved(0));
    EXPECT_FALSE(own->IsQuadReserved(0));

    // Without a quad reservation it stands and shoots.
    guard->ClearActions(0);
    guard->ReleaseQuadReservation();
    // The same seed gives the same favourable draw, so it is the missing reservation and not
    // chance that keeps the guard standing.
    GetGameRandom().SetSeed(seed);
    guard->UpdateCombat();
    EXPECT_EQ(Types(guard), (std::vector<int32_t>{kActionSetCombatState})) << "into the attack stance";
}

} // namespace
