// Agent actions: the type table, the scores the actions give, the check-out
// walk's choice of room, the record of a running action inside its
// behaviour, and the cash a theft takes from a strong room.
#include "DravexGame/AI/Agent/AgentActionsAssault.h"
#include "DravexGame/AI/Agent/AgentActionsCombat.h"
#include "DravexGame/AI/Agent/AgentActionsDoor.h"
#include "DravexGame/AI/Agent/AgentActionsGroup.h"
#include "DravexGame/AI/Agent/AgentActionsObject.h"
#include "DravexGame/AI/Agent/AgentActionSupport.h"
#include "DravexGame/AI/Agent/AgentActionsSearch.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/Tests/AgentRoomTestSupport.h"
#include "DravexGame/World/ObjectAccessTile.h"
#include "DravexGame/Tests/MinionTestSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using namespace agenttest;
using chartest::ReadText;
using chartest::WriteText;

// The number a door is created by. The description text added as 04000_Door.desc carries the same
// number in its name, so each door test adds that text before it calls CreateEntity.
constexpr uint32_t kDoor = 4000;

// Gives the agent tests a world with one agent description and a short way to an agent that
// already has a group. Group memory, purposes, thresholds and modifiers all hang on the agent or
// its group, so nearly every test starts from AgentInGroup and sets only what its case needs.
class AgentActionTest : public TAgentRoomFixture {
protected:
    void SetUp() override {
        TAgentRoomFixture::SetUp();
        // Every rating is 100, which keeps ratios easy to read. The flight test relies on the
        // Health: a danger of 10 against it must give a score of 0.1.
        AddAgentDescription(kAgent, "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
    }
    // The agent is the first member of a new group, so each call yields a separate group with that
    // agent at its head. Tests that need a second member add it to this group afterwards.
    TEntAgent* AgentInGroup(const TVector3& position) {
        TEntAgentGroup* group = MakeGroup();
        TEntAgent* agent = MakeAgent(position);
        group->AddMember(agent);
        return agent;
    }
};

// Walks the table of types from one below its range to one above it. A type added, removed or
// renumbered breaks this test first, and saved games name actions by these numbers.
TEST_F(AgentActionTest, EveryTypeButTwentyEightMakesAnActionOfItsRow) {
    for (int32_t type = 0; type <= 53; ++type) {
        // The factory hands out a raw pointer and the caller deletes it, so it goes straight into
        // a unique_ptr. A type with no class comes back as null, which the unique_ptr holds
        // without trouble.
        std::unique_ptr<TAgentAction> action(CreateAgentAction(type));
        if (type < 1 || type > 52 || type == 28) {
            EXPECT_EQ(action, nullptr) << type;
            continue;
        }
        ASSERT_NE(action, nullptr) << type;
        EXPECT_EQ(action->GetType(), type);
        // Name and number must lead back to each other: looking up the name the action reports has
        // to find the type it was made from. Two rows sharing a name would fail here.
        EXPECT_EQ(FindAgentActionType(action->GetName()), type) << "its row's data-file name";
        // Checked for every type, so it pins both ends of the range: 43 and 47 are special
        // abilities, 42 and 48 are not.
        EXPECT_EQ(action->IsSpecialAbility(), type >= 43 && type <= 47) << type;
    }
    // A sample of rows covering each of the stances 0, 1 and 2, with pausing and non-pausing
    // actions among them, to catch columns of the table that have been swapped or shifted.
    struct {
        int32_t type;
        int32_t stance;
        bool pauses;
    } rows[] = {{1, 2, false},  {5, 1, true},   {8, 1, false}, {9, 0, true},
                {37, 1, false}, {50, 0, false}, {52, 2, true}};
    for (const auto& row : rows) {
        std::unique_ptr<TAgentAction> action(CreateAgentAction(row.type));
        EXPECT_EQ(action->GetWeaponStance(), row.stance) << row.type;
        EXPECT_EQ(action->PausesMissionTime(), row.pauses) << row.type;
    }
    std::unique_ptr<TAgentAction> wander(CreateAgentAction(22));
    // The two priorities are the ends of a range that the score runs along: a score of 0 gives
    // 0.2, and a score of 0.5 gives 0.2 + 0.5 * (0.6 - 0.2) = 0.4.
    wander->SetPriorities(0.2f, 0.6f);
    EXPECT_FLOAT_EQ(wander->GetPriority(0.0f), 0.2f);
    EXPECT_FLOAT_EQ(wander->GetPriority(0.5f), 0.4f);
}

// Checks the scoring formulas as plain functions of numbers, without running an action. Most
// groups of lines take one value inside the formula's range and others at or past its ends, where
// the result has to be held to a limit.
TEST_F(AgentActionTest, ScoresOfFightingDoorsAndFollowing) {
    // The three results fit the value divided by 20 and held between 0.005 and 1: 10 gives 0.5, 25
    // would give 1.25 and is cut to 1. A negative value still leaves a small score above zero, so
    // the action is not ruled out.
    EXPECT_FLOAT_EQ(TAgentActionKillMinion::ScoreForValue(25.0f), 1.0f);
    EXPECT_FLOAT_EQ(TAgentActionKillMinion::ScoreForValue(-3.0f), 0.005f);
    EXPECT_FLOAT_EQ(TAgentActionKillMinion::ScoreForValue(10.0f), 0.5f);
    // Danger is measured against the second number: 40 of 100 is 0.4, while 40 against 30 would
    // pass 1 and is capped there.
    EXPECT_FLOAT_EQ(TAgentActionEscapeRoom::ScoreForDanger(40.0f, 100.0f), 0.4f);
    EXPECT_FLOAT_EQ(TAgentActionEscapeRoom::ScoreForDanger(40.0f, 30.0f), 1.0f);
    // The argument is a distance already squared, so these are 5 and 12 units away. Passing a
    // plain distance would make a straggler look much nearer than he is.
    EXPECT_FLOAT_EQ(TAgentActionFollowLeader::ScoreForDistanceSquared(25.0f), 0.75f);
    EXPECT_FLOAT_EQ(TAgentActionFollowLeader::ScoreForDistanceSquared(144.0f), 1.0f);
    // With the same first argument of 3, the score goes from 0 at 7 through 0.9 at 12 to its cap
    // of 1 at 20. A first argument of 0 gives 0 whatever the second one is.
    EXPECT_FLOAT_EQ(TAgentActionWaitForLeader::ScoreForTravel(3.0f, 12.0f), 0.9f);
    EXPECT_FLOAT_EQ(TAgentActionWaitForLeader::ScoreForTravel(3.0f, 20.0f), 1.0f);
    EXPECT_FLOAT_EQ(TAgentActionWaitForLeader::ScoreForTravel(3.0f, 7.0f), 0.0f);
    EXPECT_FLOAT_EQ(TAgentActionWaitForLeader::ScoreForTravel(0.0f, 20.0f), 0.0f) << "an agent not on its way";

    // The same rating of 300 scores 1 with the flag set and half of that without it. With the flag
    // clear, a rating of 100 still gives 0.25, so the score does not simply follow the rating in
    // proportion.
    EXPECT_FLOAT_EQ(TAgentActionRemoveBlockage::ScoreForRating(300.0f, true), 1.0f);
    EXPECT_FLOAT_EQ(TAgentActionRemoveBlockage::ScoreForRating(300.0f, false), 0.5f);
    EXPECT_FLOAT_EQ(TAgentActionRemoveBlockage::ScoreForRating(100.0f, false), 0.25f);
    // The raw score is out of 200 and loses 20 for each attempt: four attempts leave 120, or 0.6.
    // At ten it would reach 0 but stays at 0.01, which is 0.00005 after the division, and further
    // attempts do not lower it.
    EXPECT_FLOAT_EQ(TAgentActionCheckBehindDoor::ScoreForAttempts(0) / 200.0f, 1.0f);
    EXPECT_FLOAT_EQ(TAgentActionCheckBehindDoor::ScoreForAttempts(4) / 200.0f, 0.6f);
    EXPECT_FLOAT_EQ(TAgentActionCheckBehindDoor::ScoreForAttempts(10) / 200.0f, 0.00005f);
    EXPECT_FLOAT_EQ(TAgentActionCheckBehindDoor::ScoreForAttempts(14) / 200.0f, 0.00005f);
    // Both results fit the first number less the second, with a floor of 5: 50 - 20 is 30, while 3
    // - 20 is negative and gives 5.
    EXPECT_EQ(TAgentActionCheckBehindDoor::GetBreakThroughChance(3.0f, 20), 5);
    EXPECT_EQ(TAgentActionCheckBehindDoor::GetBreakThroughChance(50.0f, 20), 30);

    TEntAgent* agent = AgentInGroup(At(1, 1));
    EXPECT_EQ(TAgentActionCheckBehindDoor::GetNoticeChance(agent, 5), 10) << "no agency and no purpose";
    // Purposes add up on the group and are not taken off again, so the last check below is made
    // with both Sabotage and Retrieve set. The chance goes from 10 to 25 and then to 65.
    agent->GetGroup()->AddOperation(kPurposeSabotage);
    EXPECT_EQ(TAgentActionCheckBehindDoor::GetNoticeChance(agent, 5), 25);
    agent->GetGroup()->AddOperation(kPurposeRetrieve);
    EXPECT_EQ(TAgentActionCheckBehindDoor::GetNoticeChance(agent, 5), 65) << "Retrieve outweighs the others";
}

// Follows one check-out from its score to its end: a room whose interest is known exactly, one
// explored tile in it to walk to, and then the exploring that leaves the walk without a purpose.
TEST_F(AgentActionTest, CheckOutAreaWalksToTheEdgeOfTheOneInterestingRoom) {
    MakeRoom(1, 6, 1, 6, kCatwalkRoom);
    TEntAgent* agent = AgentInGroup(At(1, 1));
    // Modifier 0 at full strength is what lets the thing's rating 0 count towards the room's
    // interest. The array of modifiers below repeats the same setting for the direct check.
    agent->AddModifier(0, 1.0f);
    TEntAgentGroup* group = agent->GetGroup();
    // 5 + 20 + 40 for the room, 85 for the uninvestigated thing in it.
    TEntAgent* thing = MakeAgent(At(5, 5));
    thing->SetRating(0, 85.0f);
    TAgentMemory* memory = group->GetMemory();
    // This is the one tile the test explores in the room, which makes it the only place known from
    // which to look further, and so the expected target.
    TGridTile* edge = Tile(2, 1);
    group->ExplorePosition(edge->mCentre);
    memory->AddObject(thing);
    ASSERT_EQ(memory->GetRoomEntries().size(), 1u);
    const float modifiers[3] = {1.0f, 0.0f, 0.0f};
    // A precondition for the score that follows: 65 for the room and 85 for the thing make 150. If
    // this fails, the fault is in the memory's interest and not in the action.
    ASSERT_FLOAT_EQ(memory->GetRoomEntries()[0]->GetRoomInterest(modifiers), 150.0f);

    TAgentActionCheckOutArea action;
    // An interest of 150 becomes 0.75, as if measured against 200.
    EXPECT_FLOAT_EQ(action.Evaluate(agent), 0.75f);
    EXPECT_EQ(action.GetTarget(), edge);
    action.Start(agent);
    EXPECT_TRUE(agent->HasActions());
    EXPECT_FALSE(action.IsFinished(agent)) << "the edge still borders unexplored ground";
    // Steps of two visit directions 0, 2, 4 and 6 of the eight. Exploring those neighbours is
    // enough to end the check; a direction that leads off the grid has no tile and is passed over.
    for (int direction = 0; direction < 8; direction += 2)
        if (TGridTile* next = GetWorldGrid().GetNeighbourTile(edge, direction)) group->ExplorePosition(next->mCentre);
    EXPECT_TRUE(action.IsFinished(agent)) << "nothing is left to see from there";
}

// Loads a record of a door check caught in the middle, looks at the action it makes and writes it
// out again. The text has to come back unchanged apart from the added list, which guards both the
// order of the keys and the number formats.
TEST_F(AgentActionTest, ARunningDoorCheckSavesInsideItsBehaviourAndResumes) {
    worldtest::AddDescriptionText("ObjType=Door\nObjName=Door\n---\nHealth=100\n---\n---\n---\n", "04000_Door.desc");
    TEntity* door = CreateEntity(kDoor, At(4, 4), kIdentityOrientation, NewEntityID());
    ASSERT_NE(door, nullptr);
    door->AddToGame(nullptr);
    TEntAgent* agent = AgentInGroup(At(1, 1));
    char text[256];
    // StartAction holds the type and the two ends of its priority range. The floats are written
    // with six decimals because the saved text is compared with this one character by character.
    std::snprintf(text, sizeof text,
                  "StartAction=8,0.100000,0.900000\nDoorState=3\nStandPos=8.000000, 6.000000, 0.000000\n"
                  "WaitTimer=2.500000\nDoor=%u\nCurrentBest=0.500000\n",
                  door->GetEntityID());
    TAgentBehaviour behaviour;
    ReadText(text, [&](TAsciiInFilter& in) { EXPECT_TRUE(behaviour.Load(in)); });
    // Loading takes two steps: Load reads the door as an entity number, and PostLoad turns that
    // number into the entity. Between the two the action has no door it can use.
    ASSERT_TRUE(behaviour.PostLoad());
    auto* check = dynamic_cast<TAgentActionCheckBehindDoor*>(behaviour.GetCurrentAction());
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetDoorState(), TAgentActionCheckBehindDoor::kTryLock);
    EXPECT_EQ(check->GetDoor(), door);
    EXPECT_FLOAT_EQ(check->GetMinPriority(), 0.1f);
    // A save without the action list (an older one) gets it written now.
    EXPECT_EQ(WriteText([&](TAsciiOutFilter& out) { behaviour.Save(out); }),
              std::string(text) + "ActionList=8,0.100000,0.900000\n");

    // A target of the wrong kind fails when the references are resolved.
    std::snprintf(text, sizeof text, "StartAction=8,0,1\nDoor=%u\nCurrentBest=0\n", agent->GetEntityID());
    TAgentBehaviour wrong;
    // Load succeeds here because an entity number is just a number until it is resolved. The agent
    // exists but is not a door, so the failure has to come from PostLoad.
    ReadText(text, [&](TAsciiInFilter& in) { EXPECT_TRUE(wrong.Load(in)); });
    EXPECT_FALSE(wrong.PostLoad());
}

// Starts the check at its notice step with the agent already at the stand position, so the first
// IsFinished call deals with the door and not with a walk. The second call sees a changed access
// level.
TEST_F(AgentActionTest, AtTheDoorAnUncamouflagedDoorIsNoticedAndEnoughAccessEndsTheCheck) {
    worldtest::AddDescriptionText("ObjType=Door\nObjName=Door\n---\nHealth=100\n---\n---\n---\n", "04000_Door.desc");
    MakeRoom(1, 6, 1, 6, kCatwalkRoom);
    auto* door = dynamic_cast<TEntDoor*>(CreateEntity(kDoor, At(4, 4), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(door, nullptr);
    door->AddToGame(nullptr);
    door->SetAccessLevel(3); // a guarded door: level 2 is what it enforces
    TEntAgent* agent = AgentInGroup(At(3, 4));
    char text[256];
    // The stand position is the agent's own, and the wait timer is zero, so neither a walk nor a
    // wait comes before the step under test.
    std::snprintf(text, sizeof text,
                  "StartAction=8,0,1\nDoorState=2\nStandPos=%f, %f, 0\nWaitTimer=0\nDoor=%u\nCurrentBest=1\n",
                  agent->GetPosition().x, agent->GetPosition().y, door->GetEntityID());
    TAgentBehaviour behaviour;
    ReadText(text, [&](TAsciiInFilter& in) { EXPECT_TRUE(behaviour.Load(in)); });
    ASSERT_TRUE(behaviour.PostLoad());
    TAgentAction* check = behaviour.GetCurrentAction();
    // IsFinished does more than answer: it also carries the check forward by a step. The memory
    // entry examined below is the result of this call.
    EXPECT_FALSE(check->IsFinished(agent));
    AgentObjectEntry* entry = agent->GetGroupMemory()->FindObjectEntry(door);
    ASSERT_NE(entry, nullptr) << "the door is remembered once tried";
    EXPECT_TRUE(entry->mInterested) << "a camouflage of 0 needs no roll";
    EXPECT_EQ(entry->mNumberOfAttempts, 1u);
    // Level 2 is given to an agent at a door set to 3, which is exactly the level the door
    // enforces. One more would hide an error of one in the comparison.
    agent->SetAccessLevel(2);
    EXPECT_TRUE(check->IsFinished(agent)) << "enough access ends the check at once";
    // The action has been driven by hand, so it is ended by hand as well, while both agent and
    // door are still there for it to undo its work on.
    check->Abort(agent);
}

// Runs the same check with the agent at three distances. The limit of six includes six itself: the
// agent in column 7 lights the door and the one in column 8 does not.
TEST_F(AgentActionTest, AnAgentWithinSixOfTheDoorLightsItUntilTheCheckEnds) {
    worldtest::AddDescriptionText("ObjType=Door\nObjName=Door\n---\nHealth=100\n---\n---\n---\n", "04000_Door.desc");
    MakeRoom(1, 9, 1, 9, kCatwalkRoom);
    auto* door = dynamic_cast<TEntDoor*>(CreateEntity(kDoor, At(4, 4), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(door, nullptr);
    door->AddToGame(nullptr);
    door->SetAccessLevel(2);
    struct Case {
        int column;
        int32_t lit;
    } cases[] = {{3, 1}, {7, 1}, {8, 0}}; // 2, 6 and 8 away
    for (const Case& c : cases) {
        TEntAgent* agent = AgentInGroup(At(c.column, 4));
        char text[256];
        // The stand position stays at column 3 for every case, so it is the agent's own distance
        // from the door that decides about the light and not the distance of the place he is
        // heading for.
        std::snprintf(text, sizeof text,
                      "StartAction=8,0,1\nDoorState=1\nStandPos=%f, %f, 0\nWaitTimer=0\nDoor=%u\nCurrentBest=1\n",
                      At(3, 4).x, At(3, 4).y, door->GetEntityID());
        TAgentBehaviour behaviour;
        ReadText(text, [&](TAsciiInFilter& in) { EXPECT_TRUE(behaviour.Load(in)); });
        ASSERT_TRUE(behaviour.PostLoad());
        TAgentAction* check = behaviour.GetCurrentAction();
        // The answer is not needed. The call is made for the step it takes, and that step is what
        // switches the light on.
        check->IsFinished(agent);
        EXPECT_EQ(door->GetLightSecond(), c.lit) << "agent in column " << c.column;
        // Abort must put out the light the check lit. It also leaves the door dark for the next
        // case; without it the column 8 case could find a light left from column 7.
        check->Abort(agent);
        EXPECT_EQ(door->GetLightSecond(), 0) << "the light goes off with the check";
    }
    // A broken door's light is left to its blinking.
    door->DisableFor(5.0f);
    door->FlashLight(1);
    // Flashing a disabled door is ignored, so the count stays at 0. Otherwise a door check could
    // override the sign that the door is out of order.
    EXPECT_EQ(door->GetLightSecond(), 0);
}

// The limit applies to the size of the merged group and not to either group alone: 4 + 4 is
// refused, 4 + 3 is exactly seven and allowed.
TEST_F(AgentActionTest, JoinForcesMergesANearbyGroupButNeverBeyondSeven) {
    MakeRoom(0, 11, 0, 11, kCatwalkRoom);
    // Lines up the members of a new group along one row from column 1. The two groups below stand
    // on rows 2 and 5, three tiles apart.
    auto groupOf = [&](int count, int row) {
        TEntAgentGroup* group = MakeGroup();
        for (int i = 0; i < count; ++i) group->AddMember(MakeAgent(At(1 + i, row)));
        return group;
    };
    TEntAgentGroup* own = groupOf(4, 2);
    TEntAgentGroup* big = groupOf(4, 5);
    TAgentActionJoinForces join;
    EXPECT_FLOAT_EQ(join.Evaluate(own->GetMembers()[0]), 0.0f) << "eight would be too many";
    // Takes one member off the other group and changes nothing else, so the score going from 0 to
    // 1 can come only from the size.
    big->RemoveMemberAndDestroy(big->GetMembers().back());
    ASSERT_FLOAT_EQ(join.Evaluate(own->GetMembers()[0]), 1.0f);
    join.Start(own->GetMembers()[0]);
    EXPECT_EQ(own->GetMembers().size(), 7u);
    // The merge empties the other group but leaves the object readable. Its members now belong to
    // the group of the agent that ran the action.
    EXPECT_TRUE(big->GetMembers().empty());
    // The membership is held on both sides, in the group's list and in each agent's own pointer. A
    // merge that moved only the list would leave the three newcomers answering to the empty group.
    for (TEntAgent* member : own->GetMembers()) EXPECT_EQ(member->GetGroup(), own);
    join.Finish(own->GetMembers()[0]);
}

// Takes the rescue through its stages by clearing the agent's queued actions, which the action
// reads as the stage being done. No frames are run, so nobody really walks.
TEST_F(AgentActionTest, AComradeInACellOfTheRoomIsFreedAndAnEmptyCellIsNot) {
    worldtest::AddDescriptionText("ObjType=HoldingCell\nObjName=Cell\n---\nHealth=100\n---\n---\n---\n",
                                  "04001_Cell.desc");
    MakeRoom(1, 6, 1, 6, kCatwalkRoom);
    auto* cell = dynamic_cast<TEntHoldingCell*>(CreateEntity(4001, At(4, 4), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(cell, nullptr);
    cell->AddToGame(nullptr);
    TEntAgent* agent = AgentInGroup(At(2, 2));
    TAgentActionFreePrisoner free;
    // Scored before there is a prisoner and again after, with the agent and the cell unmoved, so
    // the room and the distance cannot account for the difference.
    EXPECT_FLOAT_EQ(free.Evaluate(agent), 0.0f) << "no prisoner";
    cell->SetPrisoner(MakeAgent(At(4, 4)));
    EXPECT_FLOAT_EQ(free.Evaluate(agent), 1.0f);
    free.Start(agent);
    EXPECT_TRUE(agent->HasActions()) << "the walk to the cell";
    EXPECT_FALSE(free.HasPickedLock());
    // Emptying the queue ends the walk to the cell as far as the action can tell. The next
    // IsFinished call then goes on to the following stage instead of waiting for the walk.
    agent->ClearActions(0);
    TEntCharacter* prisoner = cell->GetPrisoner();
    // This call queues the moves looked for in the next two lines, one on the agent and one on the
    // prisoner. Before it, the agent's queue was empty.
    EXPECT_FALSE(free.IsFinished(agent));
    EXPECT_NE(agent->FindActionOfType(kActionMoveNoChecks), nullptr) << "the agent steps to the door";
    EXPECT_NE(prisoner->FindActionOfType(kActionMoveNoChecks), nullptr) << "and the prisoner comes to it";
    // The prisoner is taken out between two steps. The action has to look at the cell again each
    // time and may not rely on the prisoner it found at the start.
    cell->SetPrisoner(nullptr);
    agent->ClearActions(0);
    EXPECT_TRUE(free.IsFinished(agent)) << "a cell emptied meanwhile ends the rescue";
    free.Finish(agent);
}

// Checks that a flight ends when the burning object is in use, even though the fire still burns
// and the agent still has something queued.
TEST_F(AgentActionTest, FleeingEndsOnceSomeoneUsesTheBurningObject) {
    // The interaction slot finds its place by the hotspot's name, so Hot0 must be spelled the same
    // in both sections for the slot to belong to that spot.
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Stove\nHotspot\nHotspotName=Hot0\nHotspotPosition=0,1,0\n"
                                  "---\nHealth=100\n---\n---\nNumInteractionSlots=1\n"
                                  "InteractionReason=Working\nHotspotName=Hot0\n",
                                  "04002_Stove.desc");
    auto* stove = dynamic_cast<TEntObject*>(CreateEntity(4002, At(6, 6), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(stove, nullptr);
    stove->AddToGame(nullptr);
    stove->SetOnFire(true);
    TEntAgent* agent = AgentInGroup(At(5, 6));
    TAgentActionEscapeRoom flee;
    // The danger is loaded from a record instead of being found by Evaluate. A stove with a Health
    // of 100 counts as sturdy and would not be picked as a danger.
    std::string record = "DangerObject=" + std::to_string(stove->GetEntityID()) + "\nDangerRange=7.5\n";
    ReadText(record, [&](TAsciiInFilter& in) { EXPECT_TRUE(flee.Load(in)); });
    // Turns the entity number from the record into the stove. This stands where PostLoad does for
    // a whole behaviour, since the action is loaded on its own here.
    ASSERT_TRUE(flee.ResolveReferences());
    // A two-second wait keeps the agent's queue from being empty. No frames are run, so it is
    // still there at the end, and the flight can finish only because of what happens to the stove.
    agent->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(2)), 0);
    EXPECT_FALSE(flee.IsFinished(agent)) << "still running from the fire";
    // Someone was at the stove when it caught fire and stays there.
    stove->SetOnFire(false);
    ASSERT_TRUE(stove->StartInteraction(MakeAgent(At(6, 7)), 0));
    stove->SetOnFire(true);
    // A guard on the setup: the stove must be burning and in use at once. Were the interaction
    // dropped when the fire started again, the next check would be testing something else.
    ASSERT_TRUE(stove->IsInUse());
    EXPECT_TRUE(flee.IsFinished(agent)) << "the fire is being dealt with";
    flee.Finish(agent);
}

// A description table patched in play ("LoadEntDescs") with a slot count
// column reads the slots again in place: an object standing keeps slots
// that read live descriptions, also when the count shrinks.
TEST_F(AgentActionTest, PatchingTheSlotCountLeavesTheSlotsOfStandingObjectsReadable) {
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Stove\nHotspot\nHotspotName=Hot0\nHotspotPosition=0,1,0\n"
                                  "---\nHealth=100\n---\n---\nNumInteractionSlots=1\n"
                                  "InteractionReason=Working\nHotspotName=Hot0\n",
                                  "04009_Stove.desc");
    auto* stove = dynamic_cast<TEntObject*>(CreateEntity(4009, At(6, 6), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(stove, nullptr);
    stove->AddToGame(nullptr);
    TInteractionSlot* slot = stove->GetInteractionSlot(0);
    ASSERT_NE(slot, nullptr);
    const TInteractionDescription* before = slot->GetDescription();
    // The reason is copied out before the patch, as a plain number. Comparing through the old
    // description pointer later could hide a change made to it in place.
    const int32_t reason = before->mInteractionReason;
    // The patch text is a small table: the first line names the columns, and each row after it
    // starts with the description's number. The result is the count of descriptions patched, here
    // one.
    ASSERT_EQ(PatchEntityDescriptions("ID,NumInteractionSlots,InteractionReason,HotspotName\n"
                                      "4009,1,Working,Hot0\n"),
              1);
    EXPECT_EQ(slot->GetDescription()->mInteractionReason, reason) << "read again in place";
    // Sets the count to 0 while an object made with one slot is still standing. The slot keeps a
    // pointer into its description, so the description has to outlive the count that covered it.
    ASSERT_EQ(PatchEntityDescriptions("ID,NumInteractionSlots\n4009,0\n"), 1);
    EXPECT_EQ(slot->GetDescription()->mInteractionReason, reason) << "kept for the object made with it";
    EXPECT_TRUE(slot->IsUsable());
    stove->Destroy();
}

// A trap is an object too: its fire going out ends the flight as a plain
// object's does.
TEST_F(AgentActionTest, AFlightFromAnyKindOfBurningObjectEndsWhenTheFireIsOut) {
    worldtest::AddDescriptionText("ObjType=Trap\nObjName=Trap\n---\nHealth=100\n---\n---\nTrapType=PopUp\n",
                                  "04003_Trap.desc");
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Crate\n---\nHealth=100\n---\n---\n", "04004_Crate.desc");
    // The trap and the plain object go through the same steps. Both can be handled as a
    // TEntBuildingBlock, which is the type that carries the fire.
    for (uint32_t kind : {4003u, 4004u}) {
        auto* burning =
            dynamic_cast<TEntBuildingBlock*>(CreateEntity(kind, At(6, 6), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(burning, nullptr) << kind;
        burning->AddToGame(nullptr);
        burning->SetOnFire(true);
        // Without this check a kind that could not burn would pass the later test for the wrong
        // reason, since a fire that never started also counts as out.
        ASSERT_TRUE(burning->IsBurning()) << kind;
        TEntAgent* agent = AgentInGroup(At(5, 6));
        TAgentActionEscapeRoom flee;
        std::string record = "DangerObject=" + std::to_string(burning->GetEntityID()) + "\nDangerRange=7.5\n";
        ReadText(record, [&](TAsciiInFilter& in) { EXPECT_TRUE(flee.Load(in)); });
        ASSERT_TRUE(flee.ResolveReferences());
        // As in the stove test, the queued wait rules out an idle agent as the reason for
        // finishing. Between the two IsFinished calls only the fire changes.
        agent->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(2)), 0);
        EXPECT_FALSE(flee.IsFinished(agent)) << kind << ": still running from the fire";
        burning->SetOnFire(false);
        EXPECT_TRUE(flee.IsFinished(agent)) << kind << ": the fire is out";
        flee.Finish(agent);
    }
}

// The danger is found through the grid's live lookup of objects: a burning
// trap low on health within 7.5 of an agent in a room. One that is not
// burning, is sturdy or lies farther off is none, nor is any for an agent
// outside the rooms. The flight runs clear of the trap and ends once its fire
// is out.
TEST_F(AgentActionTest, AnAgentFleesABurningTrapItFindsNearbyUntilTheFireIsOut) {
    // The two traps differ only in Health, 15 against 100. The first is weak enough to count as a
    // danger, the second is not.
    worldtest::AddDescriptionText("ObjType=Trap\nObjName=Trap\n---\nHealth=15\n---\n---\nTrapType=PopUp\n",
                                  "04005_Trap.desc");
    worldtest::AddDescriptionText("ObjType=Trap\nObjName=Trap\n---\nHealth=100\n---\n---\nTrapType=PopUp\n",
                                  "04006_Trap.desc");
    // The room ends at column 9, so an agent in column 10 stands outside it but still only one
    // tile from a trap in column 9.
    MakeRoom(0, 9, 0, 11, kCatwalkRoom);
    auto trapAt = [](uint32_t kind, int column, bool burning) {
        auto* trap =
            dynamic_cast<TEntBuildingBlock*>(CreateEntity(kind, At(column, 6), kIdentityOrientation, NewEntityID()));
        trap->AddToGame(nullptr);
        trap->SetOnFire(burning);
        return trap;
    };
    // Each row changes one condition of the case that does cause a flight, which is the weak trap
    // burning in column 6 with the agent in column 5. In the third row, columns 4 and 8 are four
    // tiles of 2 units apart, which makes 8 and lies just past 7.5.
    struct TCase {
        const char* what;
        uint32_t kind;
        int trapColumn, agentColumn;
        bool burning;
    } const none[] = {{"not burning", 4005, 6, 5, false},
                      {"sturdy", 4006, 6, 5, true},
                      {"8 units off", 4005, 8, 4, true},
                      {"the agent outside the rooms", 4005, 9, 10, true}};
    for (const TCase& c : none) {
        TEntBuildingBlock* trap = trapAt(c.kind, c.trapColumn, c.burning);
        TEntAgent* agent = AgentInGroup(At(c.agentColumn, 6));
        TAgentActionEscapeRoom flee;
        EXPECT_EQ(flee.Evaluate(agent), 0.0f) << c.what;
        // Trap and agent are removed after every case. A burning trap left behind could be found
        // by the next agent and give a score where none is expected.
        trap->Destroy();
        agent->Destroy();
    }

    TEntBuildingBlock* trap = trapAt(4005, 6, true);
    TEntAgent* agent = AgentInGroup(At(5, 6));
    TAgentActionEscapeRoom flee;
    EXPECT_FLOAT_EQ(flee.Evaluate(agent), 0.1f) << "a danger of 10 against a Health of 100";
    // Evaluate has to remember the trap it found, as Start is given nothing but the agent. Saving
    // the action shows what it kept: the trap and the range of 7.5.
    std::string record = WriteText([&](TAsciiOutFilter& out) { flee.Save(out); });
    EXPECT_EQ(record, "DangerObject=" + std::to_string(trap->GetEntityID()) + "\nDangerRange=7.500000\n");
    flee.Start(agent);
    auto* walk = dynamic_cast<TCEntityActionMoveTo*>(agent->FindActionOfType(kActionMoveTo));
    ASSERT_NE(walk, nullptr) << "the agent runs";
    // The agent starts 2 units from the trap, and the goal must lie more than 12.5 from it, well
    // beyond the 7.5 at which it counts as a danger. Both sides are squared, so no root is needed.
    EXPECT_GT(GroundDistanceSquared(walk->GetTarget(), trap->GetPosition()), 12.5f * 12.5f) << "clear of the trap";
    EXPECT_FALSE(flee.IsFinished(agent)) << "still running from the fire";
    trap->SetOnFire(false);
    EXPECT_TRUE(flee.IsFinished(agent)) << "the fire is out";
    flee.Finish(agent);
}

// Rooms the group has searched are not gone back to: the check-out, the
// walk into a room and the random check-out choose among the rooms known
// and not searched, even when a searched one is more interesting.
TEST_F(AgentActionTest, SearchingActionsChooseOnlyRoomsTheGroupHasNotSearched) {
    // Three rooms stand side by side, three columns each. The first two become known to the group;
    // the third holds the agent and is not explored by the test.
    TEntRoom* searched = MakeRoom(1, 3, 1, 4, kCatwalkRoom);
    TEntRoom* unsearched = MakeRoom(4, 6, 1, 4, kCatwalkRoom);
    MakeRoom(7, 9, 1, 4, kCatwalkRoom);
    TEntAgent* agent = AgentInGroup(At(8, 2)); // in a third room beside them
    // Rules out another cause: if the searched room could not be reached, the actions would pass
    // it over for that and the test would prove nothing about searching.
    ASSERT_TRUE(agent->CanReach(searched->GetPosition()));
    agent->AddModifier(0, 1.0f);
    TEntAgentGroup* group = agent->GetGroup();
    TEntAgent* thing = MakeAgent(At(2, 3)); // makes the searched room the more interesting one
    thing->SetRating(0, 85.0f);
    // One tile is explored in each of the two rooms, which makes both known while leaving
    // something in them to see. The assertion below confirms it before either is marked.
    group->ExplorePosition(Tile(2, 1)->mCentre);
    group->ExplorePosition(Tile(5, 1)->mCentre);
    TAgentMemory* memory = group->GetMemory();
    memory->AddObject(thing);
    ASSERT_TRUE(memory->KnowsRoom(searched) && memory->KnowsRoom(unsearched));
    memory->MarkRoomSearched(searched);
    // EnterRoom reports a position where the other two report a tile, so this brings it to a room
    // for the same comparison. A position off the grid gives no room.
    auto roomAt = [](const TVector3& position) {
        TGridTile* tile = WorldToTile(position);
        return tile ? tile->mRoom : nullptr;
    };

    TAgentActionCheckOutArea checkOut;
    EXPECT_GT(checkOut.Evaluate(agent), 0.0f);
    ASSERT_NE(checkOut.GetTarget(), nullptr);
    EXPECT_EQ(checkOut.GetTarget()->mRoom, unsearched) << "type 3";
    TAgentActionEnterRoom enter;
    EXPECT_GT(enter.Evaluate(agent), 0.0f);
    EXPECT_EQ(roomAt(enter.GetPosition()), unsearched) << "type 11";
    TAgentActionCheckOutRandomUnexploredArea random;
    // The score is not checked at this point, just the target. With a single room left to choose,
    // the random pick has one possible outcome and needs no seed.
    random.Evaluate(agent);
    ASSERT_NE(random.GetTarget(), nullptr);
    EXPECT_EQ(random.GetTarget()->mRoom, unsearched) << "type 31";

    // With the second room marked as well, nothing is left to choose, and all three actions must
    // score 0. The agent's own room does not count, as the group has not come to know it.
    memory->MarkRoomSearched(unsearched);
    EXPECT_FLOAT_EQ(checkOut.Evaluate(agent), 0.0f);
    EXPECT_FLOAT_EQ(enter.Evaluate(agent), 0.0f);
    EXPECT_FLOAT_EQ(random.Evaluate(agent), 0.0f) << "no room known and unsearched";
}

// Distinguishes two ways of looking: a target behind makes the agent turn round, and one ahead
// makes him turn his head to that side by a fixed quarter turn.
TEST_F(AgentActionTest, ALookTurnsToATargetBehindAndOtherwiseLooksToItsSide) {
    TEntAgent* agent = AgentInGroup(At(4, 4));
    agent->SetPosOrient(At(4, 4), TQuaternion(1.0f, 0.0f, 0.0f, 0.0f)); // facing +y
    // The expected angle is signed, positive to the right and negative to the left. It is a full
    // quarter turn although the targets lie only partly to the side, so it is not the bearing of
    // the target. A case that turns the body keeps the angle at 0.
    struct {
        const char* position;
        bool turns;
        float angle;
    } cases[] = {{"Position=10.0, 10.0, 0.0\n", false, float(M_PI / 2)}, // ahead on the right (+x)
                 {"Position=6.0, 10.0, 0.0\n", false, -float(M_PI / 2)}, // ahead on the left
                 {"Position=8.0, 4.0, 0.0\n", true, 0.0f}};              // behind
    for (const auto& c : cases) {
        TAgentActionLookAtArea look;
        ReadText(c.position, [&](TAsciiInFilter& in) { EXPECT_TRUE(look.Load(in)); });
        ASSERT_NE(look.GetTarget(), nullptr) << c.position;
        // Removes the action queued by the previous case; otherwise a turn left in the queue would
        // be taken for this one's. No frames are run, so the agent keeps facing +y throughout.
        agent->ClearActions(0);
        look.Start(agent);
        EXPECT_EQ(agent->FindActionOfType(kActionTurnToFace) != nullptr, c.turns) << c.position;
        EXPECT_FLOAT_EQ(look.GetAngle(), c.angle) << c.position;
    }
}

// Looking round is queued only behind a walk that could be planned. An agent with no way in must
// not play the animation where he happens to stand.
TEST_F(AgentActionTest, ASearchedRoomIsOnlyLookedRoundInWhenTheWalkInWasPlanned) {
    TEntAgent* agent = AgentInGroup(At(2, 2));
    for (const char* position : {"Position=-40.0, -40.0, 0.0\n", "Position=8.0, 8.0, 0.0\n"}) {
        TAgentActionEnterAlreadySearchedRoom enter;
        ReadText(position, [&](TAsciiInFilter& in) { EXPECT_TRUE(enter.Load(in)); });
        agent->ClearActions(0);
        enter.Start(agent);
        bool planned = agent->FindActionOfType(kActionMoveTo) != nullptr;
        // Compares the two queued actions with each other, so walk and animation must be both
        // present or both absent.
        EXPECT_EQ(agent->FindActionOfType(kActionAnim) != nullptr, planned) << position;
        // Index 9 is the first character after "Position=", so a minus sign there marks the case
        // far off the grid. This ties the outcome to the input: the walk fails for that position
        // and succeeds for the other.
        EXPECT_EQ(planned, position[9] != '-') << position;
    }
}

// Covers the gap at 28 and the numbers just outside the range at both ends. A record with such a
// type must be refused by Load and leave no current action behind for the behaviour to run.
TEST_F(AgentActionTest, ASavedActionWithoutAClassFailsTheLoad) {
    for (const char* text : {"StartAction=28,0,1\nCurrentBest=0\n", "StartAction=53,0,1\nCurrentBest=0\n",
                             "StartAction=0,0,1\nCurrentBest=0\n"}) {
        TAgentBehaviour behaviour;
        ReadText(text, [&](TAsciiInFilter& in) { EXPECT_FALSE(behaviour.Load(in)) << text; });
        EXPECT_EQ(behaviour.GetCurrentAction(), nullptr);
    }
}

// An agent whose standard behaviour is running the saved action, and the
// frames that drive it, on a clock stepped by hand.
class RunningAgentActionTest : public AgentActionTest {
protected:
    // Puts the agent on his standard behaviour first and then loads the record into it, so the
    // action runs inside the agent's own frames. It uses EXPECT with a null return because the
    // ASSERT macros work only in functions that return void; callers check the result themselves.
    TAgentBehaviour* RunSaved(TEntAgent* agent, const std::string& text) {
        agent->SetCurrentBehaviour(kBehaviourStandard);
        TAgentBehaviour* behaviour = agent->GetCurrentBehaviour();
        EXPECT_NE(behaviour, nullptr);
        if (!behaviour) return nullptr;
        ReadText(text, [&](TAsciiInFilter& in) { EXPECT_TRUE(behaviour->Load(in)); });
        EXPECT_TRUE(behaviour->PostLoad());
        return behaviour;
    }
    // The clock moves before the agent is processed, so each frame sees its full time step. The
    // time covered is frames times seconds: 12 frames of 0.2 make 2.4 seconds.
    void Frames(TEntAgent* agent, int frames, double seconds) {
        for (int frame = 0; frame < frames; ++frame) {
            mClock.Step(seconds);
            agent->Process();
        }
    }
    // A rifleman leading a group whose remove-blockage action has made the
    // crate at (5, 7), which the group remembers, his static target.
    TEntObject* LeaderTargetingACrate(TEntAgent* leader, uint32_t rifle, uint32_t crateDescription) {
        // With all thresholds at zero any target is worth an assault, so the agent's ratings do
        // not decide whether the test gets going.
        leader->GetGroup()->SetThresholds(0.0f, 0.0f, 0.0f, 0.0f);
        Arm(leader, rifle);
        auto* crate =
            dynamic_cast<TEntObject*>(CreateEntity(crateDescription, At(5, 7), kIdentityOrientation, NewEntityID()));
        EXPECT_NE(crate, nullptr);
        if (!crate) return nullptr;
        crate->AddToGame(nullptr);
        // The description says nothing about the tiles the crate stands on, so its one tile is
        // entered by hand.
        crate->GetCoveredTiles().push_back(Tile(5, 7));
        EXPECT_NE(leader->GetGroupMemory()->AddObject(crate), nullptr);
        leader->SetCurrentBehaviour(kBehaviourStandard);
        leader->GetCurrentBehaviour()->AddAction(new TAgentActionRemoveBlockage, 0.0f, 1.0f);
        // One frame of a whole second is enough for one behaviour update, which starts the action
        // and lets it pick its target.
        Frames(leader, 1, 1.0);
        EXPECT_EQ(leader->GetStaticTarget(), crate);
        return crate;
    }
    // Makes the room and a door that stops agents below access level 2, since a door set to 3
    // enforces one level less. The agents used with it are given no access, so the door is a real
    // obstacle to them.
    TEntDoor* GuardedDoor() {
        worldtest::AddDescriptionText("ObjType=Door\nObjName=Door\n---\nHealth=100\n---\n---\n---\n",
                                      "04000_Door.desc");
        MakeRoom(1, 9, 1, 9, kCatwalkRoom);
        auto* door = dynamic_cast<TEntDoor*>(CreateEntity(kDoor, At(4, 4), kIdentityOrientation, NewEntityID()));
        EXPECT_NE(door, nullptr);
        if (!door) return nullptr;
        door->AddToGame(nullptr);
        door->SetAccessLevel(3);
        return door;
    }
    // The door check at its notice step (2) or its wait (4), the agent at the
    // stand position.
    static std::string DoorCheck(TEntAgent* agent, TEntDoor* door, int state) {
        char text[256];
        // The timer of 5 matters to a check loaded in its wait. The stand position is taken from
        // the agent, so place him before calling this.
        std::snprintf(text, sizeof text,
                      "StartAction=8,0,1\nDoorState=%d\nStandPos=%f, %f, 0\nWaitTimer=5\nDoor=%u\nCurrentBest=1\n",
                      state, agent->GetPosition().x, agent->GetPosition().y, door->GetEntityID());
        return text;
    }
    // The weapon joins the game under the agent's own player before it goes into his inventory.
    // Null comes back if the description does not make an item, for instance when its text has not
    // been added yet.
    TEntItem* Arm(TEntAgent* agent, uint32_t weaponID) {
        auto* weapon =
            dynamic_cast<TEntItem*>(CreateEntity(weaponID, agent->GetPosition(), kIdentityOrientation, NewEntityID()));
        EXPECT_NE(weapon, nullptr);
        if (!weapon) return nullptr;
        weapon->AddToGame(agent->GetPlayer());
        agent->AddInventoryItem(weapon, 0, 3);
        return weapon;
    }
    // One clock for all agents of a test. Frames steps it once per agent and frame, so tests that
    // drive several agents together step it themselves and then process each one.
    enttest::TGameTimeStepper mClock;
};

// Whether the agent shoots at a door it means to assault depends on a
// weapon that reaches: one with only a knife tries the lock instead, also
// when its check was saved shooting.
TEST_F(RunningAgentActionTest, OnlyAnAgentWithALongRangeWeaponIsSentToShootTheDoor) {
    worldtest::AddDescriptionText(
        "ObjType=Weapon\nObjName=Rifle\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=30\n", "65041_Rifle.desc");
    worldtest::AddDescriptionText("ObjType=Weapon\nObjName=Knife\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=1\n",
                                  "65042_Knife.desc");
    TEntDoor* door = GuardedDoor();
    ASSERT_NE(door, nullptr);
    using Check = TAgentActionCheckBehindDoor;
    // The rifle reaches 30 and the knife 1, with the door one tile of 2 units away. The last row
    // starts in the shooting state with a knife, so the check must also leave a state it was
    // loaded in when the weapon does not allow it.
    const struct {
        uint32_t weapon;
        int32_t from, state;
    } rows[] = {{65041, Check::kNotice, Check::kShoot},
                {65042, Check::kNotice, Check::kTryLock},
                {65042, Check::kShoot, Check::kTryLock}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.weapon) + " from " + std::to_string(row.from));
        TEntAgent* agent = AgentInGroup(At(3, 4));
        agent->GetGroup()->SetThresholds(0.0f, 0.0f, 0.0f, 0.0f); // any door is worth an assault
        Arm(agent, row.weapon);
        TAgentBehaviour* behaviour = RunSaved(agent, DoorCheck(agent, door, row.from));
        ASSERT_NE(behaviour, nullptr);
        if (row.from == Check::kShoot) agent->SetStaticTarget(door); // as its record keeps it
        // The check's first draw is its one-in-ten wait: a seed that does
        // not wait.
        uint32_t seed = 1;
        while (minionstest::SeedGamePick(seed, 10) == 0) ++seed;
        // A single update decides the next state. The loop before it goes on to another seed while
        // the draw from ten is 0, as that draw would send the check into its wait.
        Frames(agent, 1, 1.0);
        auto* check = dynamic_cast<TAgentActionCheckBehindDoor*>(behaviour->GetCurrentAction());
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->GetDoorState(), row.state);
        // State and target have to agree: a rifleman gains the door as his target, and the knife
        // carrier who began with it as target must have let it go.
        EXPECT_EQ(agent->GetStaticTarget() == door, row.state == Check::kShoot);
        // The next row puts a new agent on the same tile at the same door, so this one gives up
        // his target and behaviour and takes no further part.
        agent->SetStaticTarget(nullptr);
        agent->SetCurrentBehaviour(kBehaviourNone);
    }
}

// The behaviour steps the check once a second: the wait before the next try
// still lasts its 5 seconds of game time.
TEST_F(RunningAgentActionTest, TheWaitAtADoorLastsFiveSecondsOfGameTime) {
    TEntDoor* door = GuardedDoor();
    ASSERT_NE(door, nullptr);
    TEntAgent* agent = AgentInGroup(At(3, 4));
    TAgentBehaviour* behaviour = RunSaved(agent, DoorCheck(agent, door, TAgentActionCheckBehindDoor::kWait));
    ASSERT_NE(behaviour, nullptr);
    auto* check = dynamic_cast<TAgentActionCheckBehindDoor*>(behaviour->GetCurrentAction());
    ASSERT_NE(check, nullptr);
    // The loop is bounded at 300 frames of a thirtieth of a second, or 10 seconds, so a wait that
    // does not end fails the test instead of hanging it.
    int frames = 0;
    while (frames < 300 && check->GetDoorState() == TAgentActionCheckBehindDoor::kWait) {
        Frames(agent, 1, 1.0 / 30.0);
        ++frames;
    }
    EXPECT_NE(check->GetDoorState(), TAgentActionCheckBehindDoor::kWait) << "still waiting after 10 s";
    // The first step starts the count; each later one takes its second off.
    EXPECT_GE(frames, 5 * 30);
    // The upper limit of 210 frames is 7 seconds. Updates come once a second and the first one
    // only starts the count, so the wait ends about a second later than 5, and the rest is slack.
    EXPECT_LE(frames, 7 * 30);
}

// The wait runs on the game time between behaviour updates: an agent saved
// mid-wait and read again leaves the wait at the same update as one that
// played on.
TEST_F(RunningAgentActionTest, AWaitAtADoorReadBackMidWayEndsWhenThePlayedOnWaitDoes) {
    TEntDoor* door = GuardedDoor();
    ASSERT_NE(door, nullptr);
    TEntAgent* played = AgentInGroup(At(3, 4));
    TAgentBehaviour* behaviour = RunSaved(played, DoorCheck(played, door, TAgentActionCheckBehindDoor::kWait));
    ASSERT_NE(behaviour, nullptr);
    // 2.4 seconds is about halfway through the 5, so part of the wait has been used up when the
    // agent is saved. A load that began the wait afresh would fall behind by that much.
    Frames(played, 12, 0.2);
    const std::string record = WriteText([&](TAsciiOutFilter& out) { played->Save(out); });
    TEntAgent* loaded = AgentInGroup(At(3, 4));
    ReadText(record, [&](TAsciiInFilter& in) { EXPECT_TRUE(loaded->Load(in)); });
    EXPECT_TRUE(loaded->PostLoad());
    // Gives -1 once the current action is no longer a door check, so an agent who has moved on to
    // something else also counts as having left the wait.
    const auto state = [](TEntAgent* agent) {
        auto* check = dynamic_cast<TAgentActionCheckBehindDoor*>(agent->GetCurrentBehaviour()->GetCurrentAction());
        return check ? check->GetDoorState() : -1;
    };
    ASSERT_EQ(state(loaded), TAgentActionCheckBehindDoor::kWait);
    int frame = 0;
    for (; frame < 60 && state(played) == TAgentActionCheckBehindDoor::kWait; ++frame) {
        // One step of the clock serves both agents. Using Frames for each would step it twice, and
        // the two would see different times.
        mClock.Step(0.2);
        played->Process();
        loaded->Process();
        // Compared on every frame and not just at the end, so a wait that ends one update early or
        // late is caught on the frame where the two part.
        EXPECT_EQ(state(loaded) == TAgentActionCheckBehindDoor::kWait,
                  state(played) == TAgentActionCheckBehindDoor::kWait)
            << "frame " << frame;
    }
    EXPECT_LT(frame, 60) << "the played-on wait never ended";
}

// A destructible object worth an assault is shot only when the agent sees
// it: ahead of it and in range, not merely along a clear line behind it.
TEST_F(RunningAgentActionTest, ABlockageIsShotOnlyWhenItIsInTheAgentsView) {
    worldtest::AddDescriptionText(
        "ObjType=Weapon\nObjName=Rifle\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=30\n", "65043_Rifle.desc");
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Crate\n---\nHealth=100\nDestructible=true\n",
                                  "05044_Crate.desc");
    // The agent stands on row 3, so the crates are 8 and 6 units away and both are well within the
    // rifle's 30. The nearer one is the one not shot, which leaves the facing as the reason.
    const struct {
        int row;
        bool shot;
    } rows[] = {{7, true}, {0, false}}; // four tiles ahead, three behind
    MakeRoom(0, 11, 0, 11, kCatwalkRoom);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        TEntAgent* agent = AgentInGroup(At(5, 3)); // facing +y
        agent->GetGroup()->SetThresholds(0.0f, 0.0f, 0.0f, 0.0f);
        Arm(agent, 65043);
        auto* crate =
            dynamic_cast<TEntObject*>(CreateEntity(5044, At(5, row.row), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(crate, nullptr);
        crate->AddToGame(nullptr);
        crate->GetCoveredTiles().push_back(Tile(5, row.row));
        ASSERT_NE(agent->GetGroupMemory()->AddObject(crate), nullptr);
        // Shows that sight along the line is open in both cases. Without it, a blocked line could
        // explain why the crate behind is left alone.
        ASSERT_TRUE(GetWorldGrid().CanSeeEntity(agent->GetPosition(), crate)) << "a clear line either way";
        agent->SetCurrentBehaviour(kBehaviourStandard);
        agent->GetCurrentBehaviour()->AddAction(new TAgentActionRemoveBlockage, 0.0f, 1.0f);
        Frames(agent, 1, 1.0);
        EXPECT_EQ(agent->GetStaticTarget() == crate, row.shot);
        // The target is let go before the crate is destroyed, so the agent is not left naming an
        // object that has gone when the next case begins.
        agent->SetStaticTarget(nullptr);
        agent->SetCurrentBehaviour(kBehaviourNone);
        crate->Destroy();
    }
}

// An assault interrupted (its behaviour turning to something else) undoes
// what it began: the leader stops running and lets the target go, so its
// members stop shooting at it too.
TEST_F(RunningAgentActionTest, AnInterruptedAssaultStopsRunningAndLetsTheTargetGo) {
    worldtest::AddDescriptionText(
        "ObjType=Weapon\nObjName=Rifle\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=30\n", "65045_Rifle.desc");
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Crate\n---\nHealth=100\nDestructible=true\n",
                                  "05046_Crate.desc");
    MakeRoom(0, 11, 0, 11, kCatwalkRoom);
    TEntAgent* leader = AgentInGroup(At(5, 3));
    TEntObject* crate = LeaderTargetingACrate(leader, 65045, 5046);
    ASSERT_NE(crate, nullptr);
    ASSERT_EQ(leader->GetStaticTarget(), crate);
    // This movement flag is what makes the leader run. It is checked as set here so that finding
    // it clear after the interruption means something.
    ASSERT_NE(leader->GetMovementFlags() & kMoveHighPriorityCommand, 0u);
    // The member's action is run by hand and not through a behaviour, so the test can ask it about
    // the leader's target at the exact moment that target goes.
    TAgentActionDestroyStaticTarget member;
    TEntAgent* other = MakeAgent(At(6, 3));
    leader->GetGroup()->AddMember(other);
    ASSERT_EQ(leader->GetGroup()->GetLeader(), leader);
    // The member takes over the target of his group's leader, which is why the leader needs one
    // before this call and why the member must be in the group by now.
    member.Start(other);
    ASSERT_EQ(other->GetStaticTarget(), crate);

    leader->GetCurrentBehaviour()->GetCurrentAction()->Abort(leader);
    EXPECT_EQ(leader->GetStaticTarget(), nullptr);
    EXPECT_EQ(leader->GetMovementFlags() & kMoveHighPriorityCommand, 0u) << "no more running";
    // The member still has the crate as his own target at this point. His action ends because the
    // leader's has gone, and the Abort that follows clears his copy and his running flag.
    EXPECT_TRUE(member.IsFinished(other)) << "the members stop shooting";
    member.Abort(other);
    EXPECT_EQ(other->GetStaticTarget(), nullptr);
    EXPECT_EQ(other->GetMovementFlags() & kMoveHighPriorityCommand, 0u);
    leader->SetCurrentBehaviour(kBehaviourNone);
    crate->Destroy();
}

// Members shooting their leader's target with knives all walk to the one
// tile it is approached from: each holds a quad of its own there, and one
// past the four quads holds none, on every frame of the walk.
TEST_F(RunningAgentActionTest, MembersApproachingTheLeadersTargetHoldOneQuadEach) {
    worldtest::AddDescriptionText(
        "ObjType=Weapon\nObjName=Rifle\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=30\n", "65047_Rifle.desc");
    worldtest::AddDescriptionText(
        "ObjType=Weapon\nObjName=Knife\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=1.5\n", "65048_Knife.desc");
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Crate\n---\nHealth=100\nDestructible=true\n",
                                  "05049_Crate.desc");
    MakeRoom(0, 11, 0, 11, kCatwalkRoom);
    // Two members fit into the four quads of a tile and five do not, so the second round has one
    // member who must go without.
    for (int members : {2, 5}) {
        SCOPED_TRACE(members);
        TEntAgent* leader = AgentInGroup(At(5, 2));
        TEntObject* crate = LeaderTargetingACrate(leader, 65047, 5049);
        ASSERT_NE(crate, nullptr);
        ASSERT_EQ(leader->GetStaticTarget(), crate);
        // The leader comes first, so agents[1] below is the first member, and on each frame the
        // leader is processed before those who follow his target.
        std::vector<TEntAgent*> agents{leader};
        for (int i = 0; i < members; ++i) {
            TEntAgent* member = MakeAgent(At(3 + i % 5, 3));
            leader->GetGroup()->AddMember(member);
            Arm(member, 65048);
            member->SetCurrentBehaviour(kBehaviourStandard);
            member->GetCurrentBehaviour()->AddAction(new TAgentActionDestroyStaticTarget, 0.0f, 1.0f);
            agents.push_back(member);
        }
        // Works out the tile the members are expected to gather at from their starting row and
        // their access level. The counts at the end refer to this tile.
        TGridTile* approach = GetAccessTileNear(crate, At(5, 3), agents[1]->GetAccessLevel());
        ASSERT_NE(approach, nullptr);
        int holding = 0;
        for (int frame = 0; frame < 60; ++frame) {
            mClock.Step(0.2);
            for (TEntAgent* agent : agents) agent->Process();
            // Rebuilt on every frame, as a member may give up one quad and take another while
            // walking. What must hold is that no two share a quad at the same moment.
            std::vector<std::pair<TGridTile*, int>> held;
            // Set back each frame, so after the loop it holds the count from the last frame, when
            // the members have had 12 seconds to arrive.
            holding = 0;
            for (TEntAgent* agent : agents) {
                if (!agent->HasQuadReservation()) continue;
                const TVector3 at = agent->GetQuadReservationPosition();
                TGridTile* tile = WorldToTile(at);
                ASSERT_NE(tile, nullptr);
                const std::pair<TGridTile*, int> quad{tile, tile->GetQuadAt(at)};
                // The reservation is recorded twice, with the agent and on the tile. An agent
                // naming a quad that the tile counts as free would let someone else take it.
                EXPECT_TRUE(tile->IsQuadReserved(quad.second)) << "frame " << frame;
                EXPECT_EQ(std::count(held.begin(), held.end(), quad), 0)
                    << "frame " << frame << " quad " << quad.second;
                held.push_back(quad);
                holding += tile == approach;
            }
        }
        // Two members give 2 and five give 4: the tile is used fully, and the fifth member holds
        // no quad of it.
        EXPECT_EQ(holding, std::min(members, 4)) << "the members hold the approach tile's quads";
        for (TEntAgent* agent : agents) {
            agent->SetCurrentBehaviour(kBehaviourNone);
            agent->SetStaticTarget(nullptr);
            // Quads are released by hand, because the next round uses the same approach tile and
            // would otherwise find some of them taken.
            agent->ReleaseQuadReservation();
        }
        crate->Destroy();
    }
}

// A deserter reaching the depot is destroyed outright while an agent's
// KillMinion still names it: the agent's save and its next frames read
// nothing freed, and the save names no victim that has gone.
TEST_F(RunningAgentActionTest, AKillMinionsVictimDestroyedOutrightIsLetGoOfNotRead) {
    TEntAgent* agent = AgentInGroup(At(1, 1));
    TEntAgent* victim = MakeAgent(At(4, 1));
    // The number is kept apart from the entity, since it is needed for the search in the saved
    // text after the victim has gone.
    const uint32_t victimID = victim->GetEntityID();
    TAgentBehaviour* behaviour =
        RunSaved(agent, "StartAction=9,0,1\nVictim=" + std::to_string(victimID) + "\nCurrentBest=1\n");
    ASSERT_NE(behaviour, nullptr);
    ASSERT_NE(dynamic_cast<TAgentActionKillMinion*>(behaviour->GetCurrentAction()), nullptr);
    TVector3 target;
    // Shows that the record was resolved to the living victim. Without it, a victim that was not
    // found at all would pass the checks below.
    behaviour->GetCurrentAction()->GetTargetPosition(target, agent);
    EXPECT_EQ(target, victim->GetPosition()) << "the victim is named";

    victim->Destroy();
    // The newline belongs to the key: without it, a number that merely begins with the same digits
    // would count as a match.
    const std::string victimKey = "Victim=" + std::to_string(victimID) + "\n";
    // Saved straight after the victim is destroyed, before any frame has run. The action cannot
    // count on an update to clear its victim first.
    std::string saved = WriteText([&](TAsciiOutFilter& out) { agent->Save(out); });
    EXPECT_EQ(saved.find(victimKey), std::string::npos) << saved;
    // The position is not checked, as there is no victim to give one. The call is made to see that
    // asking does no harm once the victim has gone.
    behaviour->GetCurrentAction()->GetTargetPosition(target, agent);
    // 40 frames of a thirtieth of a second cover 1.33 seconds, more than the one second between
    // behaviour updates, so the action is stepped at least once without its victim.
    Frames(agent, 40, 1.0 / 30.0);
    saved = WriteText([&](TAsciiOutFilter& out) { agent->Save(out); });
    EXPECT_EQ(saved.find(victimKey), std::string::npos) << saved;
}

// The theft needs a player and a strong room with cash rather than a group of agents, so it builds
// on the minion fixture instead.
class AgentTheftTest : public minionstest::TMinionFixture {};

// Two thefts from the same stack, one smaller than the room's cash and one larger. The amount
// returned must match what the room loses, or money would appear or vanish.
TEST_F(AgentTheftTest, AGoldStackGivesUpItsRoomsCashUpToWhatTheAgentMaySteal) {
    AddDescription(50, "StrongRoom");
    TEntStrongRoom* room = MakeStrongRoom(50, MakeLocalPlayer(), 4, 1200);
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->GetMoney(), 1200);
    TEntity* stack = nullptr;
    // The stacks are found as occupants of the room's tiles. Which one is used does not matter, as
    // the cash is counted for the room as a whole; the loop simply keeps the last.
    for (TGridTile* tile : room->GetTiles())
        if (tile->mOccupant && tile->mOccupant->GetEntityType() == ET_GoldStack) stack = tile->mOccupant;
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(TakeCashUnderGoldStack(stack, 500), 500);
    EXPECT_EQ(room->GetMoney(), 700);
    // The agent may take 5000 but gets the 700 left over from 1200 - 500. The room ends at exactly
    // 0 and does not go negative.
    EXPECT_EQ(TakeCashUnderGoldStack(stack, 5000), 700) << "no more than the room holds";
    EXPECT_EQ(room->GetMoney(), 0);
}

} // namespace
