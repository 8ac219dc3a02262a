// Agent groups: leaving, the record with its explored tiles and memory, the
// purposes of what they see, targets, memory upkeep, formation, and spawn
// points.
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/AI/Agent/AgentAbilityActions.h"
#include "DravexGame/AI/Agent/AgentActionsAssault.h"
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Agent/SpecialAbilityEffect.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Characters/SuperAgent.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Tests/AgentRoomTestSupport.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/EntSentryGun.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "DravexGame/World/LineOfSight.h"
#include "DravexGame/World/MoveRoute.h"

#include <cstring>
#include <sstream>
#include <tuple>

namespace {

using namespace agenttest;
using chartest::ReadText;
using chartest::WriteText;

// The room the agents take most interest in: with all modifiers at zero the memory rates it 65,
// against 45 and 5 for the two other room descriptions the tests build. It also serves as plain
// open floor.
constexpr uint32_t kOrdinaryRoom = kCatwalkRoom;

// Each test builds its groups on the fixture's grid, sets ratings, clock or memory by hand, calls
// one step of the group and reads back the state. Positions come from At(column, row), where a
// tile is 2 units wide, so At(4, 4) is (8, 8). Tile indices are column + row * 12 on the
// twelve-column grid. Behaviours, console, difficulty and the active group outlive a single test,
// so a test that changes them puts them back.
class AgentGroupTest : public TAgentRoomFixture {
protected:
    void SetUp() override {
        TAgentRoomFixture::SetUp();
        // HeatRequired=20 is what the leaving test measures against: 19.9 collected is too little,
        // 20.0 is enough.
        AddAgentDescription(kAgent, "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n",
                            "HeatRequired=20\n");
        // The third argument is seconds into the day, so this is midnight, outside the evening
        // hours in which tourists may leave.
        GetGameClock().SetDate(MakeGameClockDate(2004, 120, 0));
    }
    // A super agent whose ability is the Cold Assassin's, alone in a group
    // and running its standard behaviour, whose entry has it kill minions,
    // assassinate and wander.
    void MakeColdAssassin(TEntAgentGroup*& group, TEntSuperAgent*& agent) {
        // The behaviour set is shared between tests. It is emptied first so that the entry below
        // is the one in force, and both tests that call this helper empty it again at their end.
        GetAgentBehaviours().Reset();
        // The two numbers after an action are its lowest and highest priority. The list checks
        // rely on them: KillMinion with 0.4 and 0.6 later shows as "9,0.400000,0.600000".
        enttest::TTextSource behaviours(
            "BehaviourEntry\nBehaviourName=Relax\nStandardAction=AA_KILLMINIONACTION 0.4 0.6\n"
            "StandardAction=AA_ASSASSINATE 0.3 0.6\nStandardAction=AA_WANDERACTION 0.1 0.2\n"
            "BackupAction=AA_WANDERACTION 0.1 0.2\n");
        GetAgentBehaviours().ReadFrom(behaviours.Filter());
        // The digits that lead the file name are the description ID, so 03116_Cold.desc is what
        // CreateEntity(3116, ...) builds from.
        worldtest::AddDescriptionText("ObjType=SuperAgent\nObjName=Cold\n---\nHealth=100\n---\n---\n---\n---\n"
                                      "AbilityDuration=25\nAbilityRecharge=30\nAbilityName=AA_SA_COLDASSASSIN\n"
                                      "AbilityAnAttack=true\n",
                                      "03116_Cold.desc");
        group = MakeGroup();
        agent = dynamic_cast<TEntSuperAgent*>(CreateEntity(3116, At(6, 6), kIdentityOrientation, NewEntityID()));
        // A fatal assertion needs a function that returns void, hence the two out parameters. It
        // ends only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as
        // well.
        ASSERT_NE(agent, nullptr);
        agent->AddToGame(nullptr);
        group->AddMember(agent);
        // Chosen only after the agent has joined, because the slot depends on its place in the
        // group: as the sole member it leads and runs slot 0, where a follower would run slot 1.
        agent->SetCurrentBehaviour(kBehaviourStandard);
    }
    // A group of count agents standing in a row from the position.
    TEntAgentGroup* GroupOf(int count, const TVector3& position, uint32_t description = kAgentGroup) {
        TEntAgentGroup* group = MakeGroup(description);
        // The first agent added becomes the leader. The step of 2 units puts each next agent one
        // tile further along x: three from At(2, 2) stand in columns 2, 3 and 4.
        for (int i = 0; i < count; ++i) group->AddMember(MakeAgent(position + TVector3(2.0f * float(i), 0.0f, 0.0f)));
        return group;
    }
};

// Heat and time are two separate reasons to leave, so each is tried with the other held at a value
// that cannot decide.
TEST_F(AgentGroupTest, AGroupLeavesOnceItsHeatReachesTheLeadersNeed) {
    TEntAgentGroup* group = GroupOf(2, At(1, 1));
    group->AddOperation(kPurposeInvestigate);
    // A negative mission time does not count as run out, while zero does, as the last check shows.
    // Without this line the heat checks could pass or fail because of the time.
    group->SetMissionTime(-1.0f);
    group->SetCollectedHeat(19.9f);
    EXPECT_FALSE(group->ShouldLeave());
    group->SetCollectedHeat(20.0f);
    EXPECT_TRUE(group->ShouldLeave());
    // The heat goes back to zero so that only the time can be what sends the group home.
    group->SetCollectedHeat(0.0f);
    group->SetMissionTime(0.0f);
    EXPECT_TRUE(group->ShouldLeave()) << "its time is up";
}

// Between a change of leader and the group's next update a member still
// runs the slot of its old place: saved then, it names that slot, so the
// load puts its action back where it ran.
TEST_F(AgentGroupTest, AnAgentSavedBeforeItsGroupTakesInANewLeaderNamesTheSlotItRuns) {
    TEntAgentGroup* group = GroupOf(2, TVector3(4.0f, 4.0f, 0.0f));
    TEntAgent* follower = group->GetMembers().back();
    ASSERT_NE(group->GetLeader(), follower);
    follower->SetCurrentBehaviour(kBehaviourStandard);
    ASSERT_NE(follower->GetCurrentBehaviour(), nullptr);
    // Slot 1 is the follower's. The assertion fixes the starting point, so that a record naming
    // slot 1 after the change of leader is known to name the old place.
    ASSERT_EQ(follower->GetCurrentBehaviour(), follower->GetBehaviourSlot(kBehaviourStandard, 1));
    // Only the leader changes here. The follower is not given its behaviour again, so it goes on
    // running slot 1 although its new place belongs to slot 0.
    group->SetLeader(follower);
    const std::string record = enttest::SavedRecord(follower);
    // The first number is the behaviour, the second the slot. A save that worked the slot out from
    // the new leadership would write "0, 0" and the action would be restored into the wrong list.
    EXPECT_NE(record.find("BeginBehaviour=0, 1\n"), std::string::npos) << record;
}

// The hour alone varies between the cases. They sit on both edges of the window: 18 is too early,
// 19 and 21 are inside it, 22 is too late.
TEST_F(AgentGroupTest, TouristsConsiderLeavingOnlyInTheEvening) {
    TEntAgentGroup* tourists = GroupOf(1, At(1, 1), kTouristGroup);
    // The panicked leader gives the group its reason to go. Without one, a refusal at 18 or 22
    // would say nothing about the hour.
    tourists->PeekLeader()->SetAgentFlags(kAgentPanicked);
    const struct {
        int hour;
        bool leaves;
    } cases[] = {{18, false}, {19, true}, {21, true}, {22, false}};
    for (const auto& c : cases) {
        GetGameClock().SetDate(MakeGameClockDate(2004, 121, c.hour * 3600));
        EXPECT_EQ(tourists->ShouldLeave(), c.leaves) << c.hour;
    }
}

// Checks the saved form of the explored tiles, then loads it into a second group and saves that
// one again, so that reading and writing are held to the same format.
TEST_F(AgentGroupTest, TheRecordHoldsTheExploredTilesInLinesOfFiftyWords) {
    // The fixture's grid has to go before a larger one is made, and both must happen before the
    // group exists, because the size of its tile record follows from the grid.
    ReleaseWorldGrid();
    GetWorldGrid().CreateGrid(100, 100);
    TEntAgentGroup* group = GroupOf(1, At(3, 3));
    // Four different values in the order Investigate, Retrieve, Sabotage, Assault, so that a
    // swapped pair would show in the text and in the loaded threshold.
    group->SetThresholds(1.0f, 2.5f, 3.0f, 4.0f);
    // The first and the last tile are set, to catch a record that loses either end. Tile 0 is the
    // lowest bit of the first word, which is why the first line starts with "1 0 0".
    group->SetTileExplored(0);
    group->SetTileExplored(9999);
    // One bit for each tile in words of 32: 10000 / 32 is 312.5, rounded up to 313. Tile 9999
    // falls in the last word, index 312, which is only half used.
    ASSERT_EQ(group->GetExploredTiles().size(), 313u);
    std::string text = WriteText([&](TAsciiOutFilter& out) { group->Save(out); });
    EXPECT_NE(text.find("Thresholds=1.000000,2.500000,3.000000,4.000000,\n"), std::string::npos) << text;
    std::vector<size_t> counts;
    // Searching on from at + 1 moves past the key just found; searching from at would find the
    // same line for ever. The words of a line are counted as its spaces plus one, so a trailing
    // space would raise the count.
    for (size_t at = text.find("AGVisiblity="); at != std::string::npos; at = text.find("AGVisiblity=", at + 1)) {
        std::string line = text.substr(at, text.find('\n', at) - at);
        counts.push_back(size_t(std::count(line.begin(), line.end(), ' ') + 1));
    }
    // Six full lines of 50 make 300 words and the last line holds the remaining 13, together the
    // 313 of the record.
    EXPECT_EQ(counts, (std::vector<size_t>{50, 50, 50, 50, 50, 50, 13}));
    EXPECT_NE(text.find("AGVisiblity=1 0 0"), std::string::npos);

    // The copy starts with an entity ID of its own, so that it can exist beside the group whose
    // record it reads.
    auto* copy = new TEntAgentGroup(TVector3(0, 0, 0), kIdentityOrientation, FindEntityDescription(kAgentGroup), 4321);
    TError result = 0;
    ReadText(text, [&](TAsciiInFilter& in) { result = copy->Load(in); });
    // This Load reports success with a non-zero result, the reverse of LoadFloor, SaveAndLoad and
    // LoadLayout, where zero is success.
    ASSERT_TRUE(result);
    // The members are checked only after PostLoad. The agents are still in the world, so the
    // member named in the record is found as the very agent the first group holds.
    EXPECT_TRUE(copy->PostLoad());
    EXPECT_TRUE(copy->IsTileExplored(9999));
    EXPECT_FALSE(copy->IsTileExplored(9998));
    EXPECT_FLOAT_EQ(copy->GetThreshold(kPurposeRetrieve), 2.5f);
    EXPECT_EQ(copy->GetMembers().size(), 1u);
    EXPECT_EQ(copy->PeekLeader(), group->PeekLeader());
    // Saving the copy must give the same text to the letter. This also covers the fields that have
    // no check of their own above.
    EXPECT_EQ(WriteText([&](TAsciiOutFilter& out) { copy->Save(out); }), text);
}

// ChoosePurpose returns the purpose, or -1 when nothing is wanted, and hands back the rating and
// the threshold it tried. The first group tests interest by description, the second the comparison
// of value with threshold.
TEST_F(AgentGroupTest, PurposesOfWhatTheGroupSees) {
    TEntAgentGroup* group = GroupOf(1, At(1, 1));
    TEntAgent* leader = group->PeekLeader();
    leader->AddModifier(1, 1.0f); // values count
    TEntAgent* stranger = MakeAgent(At(5, 5));
    float rating = 0.0f;
    float threshold = 0.0f;
    EXPECT_EQ(group->ChoosePurpose(stranger, &rating, &threshold), -1) << "an empty OperationSet wants nothing";
    // The item is named by its description ID, so each agent made from kAgent now interests the
    // group, even though it has no operation set.
    group->AddInterestingItem(kAgent);
    EXPECT_EQ(group->ChoosePurpose(stranger, &rating, &threshold), kPurposeRetrieve);
    // An interesting item is taken without being rated, and -1 marks that no rating was compared.
    EXPECT_EQ(rating, -1.0f);

    // A second group is used because the first is now interested in the stranger's description and
    // would want it whatever its rating.
    TEntAgentGroup* others = GroupOf(1, At(1, 3));
    others->PeekLeader()->AddModifier(1, 1.0f);
    others->AddOperation(kPurposeRetrieve);
    // Retrieve needs 10. The lower thresholds of the other purposes do not help, because Retrieve
    // is the only operation this group was given.
    others->SetThresholds(1.0f, 10.0f, 0.0f, 0.0f);
    // A rating of 10 with modifier 1.0 gives exactly the threshold of 10, and that is enough. The
    // 9 tried next falls short and leaves the group with no purpose.
    stranger->SetRating(1, 10.0f);
    EXPECT_EQ(others->ChoosePurpose(stranger, &rating, &threshold), kPurposeRetrieve) << "a character can be taken";
    stranger->SetRating(1, 9.0f);
    EXPECT_EQ(others->ChoosePurpose(stranger, &rating, &threshold), -1);
    EXPECT_FLOAT_EQ(threshold, 0.0f) << "the last threshold tried is Assault's";
}

// The same intruder is judged twice, before and after its description becomes interesting, so
// interest is the only thing that can make it a target.
TEST_F(AgentGroupTest, AnInterestingCharacterOfLittleForceIsATargetOfForceFive) {
    TEntAgentGroup* group = GroupOf(1, At(1, 1));
    TEntAgent* intruder = MakeAgent(At(4, 1));
    intruder->SetRating(2, 30.0f); // force 30 x 0.1 (a leader without threat modifier)
    group->GetMemory()->AddCharacterEntry(intruder);
    // The Assault threshold of 100 lies far above the intruder's force of 3, so force alone leaves
    // the target list empty and the group relaxed.
    group->SetThresholds(0.0f, 0.0f, 0.0f, 100.0f);
    group->UpdateTargets();
    EXPECT_TRUE(group->GetTargets().empty());
    EXPECT_EQ(group->GetGroupState(), kGroupRelaxed);
    group->AddInterestingItem(kAgent);
    group->UpdateTargets();
    ASSERT_EQ(group->GetTargets().size(), 1u);
    // The intruder's own force is only 3, so the 5 shows that an interesting character is lifted
    // to a least force. Having a target also turns the group from relaxed to alert.
    EXPECT_FLOAT_EQ(group->GetTargets()[0].mForce, 5.0f);
    EXPECT_EQ(group->GetGroupState(), kGroupAlert);
}

// Pins the exact count: the entry must outlast updates 1 to 9 and be gone after the tenth.
TEST_F(AgentGroupTest, ACharacterOutOfSightIsRememberedForTenUpdates) {
    TEntAgentGroup* group = GroupOf(1, At(1, 6));
    TEntAgent* hidden = MakeAgent(At(1, 0)); // behind the leader
    hidden->SetPlayer(Player());
    group->GetMemory()->AddCharacterEntry(hidden);
    // The fatal assertion inside the loop names the update at which an entry was dropped too
    // early.
    for (int update = 1; update < 10; ++update) {
        group->UpdateCharacterMemory();
        ASSERT_NE(group->GetMemory()->FindCharacterEntry(hidden), nullptr) << update;
    }
    // The tenth update without sight of the character is the one that forgets it.
    group->UpdateCharacterMemory();
    EXPECT_EQ(group->GetMemory()->FindCharacterEntry(hidden), nullptr);
}

// Covers a memory used without a group: how rooms are rated, what a search changes, what a save
// keeps and what forgetting a room takes along.
TEST_F(AgentGroupTest, RoomInterestAndTheSearchedState) {
    TEntRoom* ordinary = MakeRoom(0, 2, 0, 2, kOrdinaryRoom);
    TEntRoom* corridor = MakeRoom(4, 6, 0, 2, roomtest::kRoomDescription);
    TEntRoom* outdoors = MakeRoom(8, 10, 0, 2, roomtest::kDefaultRoom);
    TAgentMemory memory;
    // Zero modifiers take the contents of the rooms out of the sum, so the figures below are the
    // base interest of each kind of room.
    const float modifiers[3] = {0.0f, 0.0f, 0.0f};
    // Must come before the ratings: GetRoomEntry adds a room that is not yet known, so asking for
    // the entry first would make this check fail.
    EXPECT_FALSE(memory.KnowsRoom(ordinary));
    EXPECT_FLOAT_EQ(memory.GetRoomEntry(ordinary)->GetRoomInterest(modifiers), 65.0f);
    EXPECT_FLOAT_EQ(memory.GetRoomEntry(corridor)->GetRoomInterest(modifiers), 45.0f);
    EXPECT_FLOAT_EQ(memory.GetRoomEntry(outdoors)->GetRoomInterest(modifiers), 5.0f);
    memory.MarkRoomSearched(ordinary);
    EXPECT_TRUE(memory.KnowsRoom(ordinary) && memory.HasSearchedRoom(ordinary));
    // An agent stands in for an object here. It stands in the ordinary room's tiles, so its entry
    // goes under that room.
    TEntAgent* object = MakeAgent(At(1, 1));
    ASSERT_NE(memory.AddObject(object), nullptr);
    EXPECT_TRUE(memory.KnowsObject(object));

    // Saved and loaded: the searched state is kept, entries of entities that
    // were not kept are dropped.
    TEntAgent* gone = MakeAgent(At(5, 1));
    memory.AddObject(gone);
    std::string text = WriteText([&](TAsciiOutFilter& out) { memory.Save(out); });
    std::string goneKey = "ObjectID=" + std::to_string(gone->GetEntityID()) + "\n";
    // Guards the replacement: with the key not found, replace would be given npos and throw
    // instead of failing the test cleanly. The key ends in a line break so that a longer ID
    // starting with the same digits does not match.
    ASSERT_NE(text.find(goneKey), std::string::npos);
    // The swapped ID belongs to no entity, which stands for an object that did not come back with
    // the load.
    text.replace(text.find(goneKey), goneKey.size(), "ObjectID=999999\n");
    TAgentMemory loaded;
    ReadText(text, [&](TAsciiInFilter& in) { loaded.Load(in); });
    // The entries are read as IDs and tied to entities in this second step, so the checks on rooms
    // and objects have to follow it.
    loaded.ResolveReferences();
    EXPECT_TRUE(loaded.KnowsRoom(ordinary));
    EXPECT_TRUE(loaded.HasSearchedRoom(ordinary));
    // Compared with the original memory and not with a fixed number, because noticing an object in
    // a searched room puts that room among the known ones again.
    EXPECT_EQ(loaded.GetKnownRooms().count(ordinary), memory.GetKnownRooms().count(ordinary)) << "as it was";
    EXPECT_EQ(loaded.CountUnsearchedRooms(), memory.CountUnsearchedRooms());
    EXPECT_TRUE(loaded.KnowsObject(object));
    // Only the object's entry is dropped. The corridor's own entry stays, which is why it can be
    // looked up here.
    EXPECT_EQ(loaded.FindRoomEntry(corridor)->mObjectEntries.size(), 0u) << "an ID that no longer resolves";

    TAgentMemory forgetting;
    forgetting.AddObject(object);
    forgetting.MarkRoomSearched(ordinary);
    // Forgetting the room has to clear both its known and its searched state, and the object
    // remembered inside it goes too.
    forgetting.ForgetRoom(ordinary);
    EXPECT_FALSE(forgetting.KnowsRoom(ordinary) || forgetting.HasSearchedRoom(ordinary));
    EXPECT_FALSE(forgetting.KnowsObject(object));
}

// A group's memory goes on over a save and a load of the level: a room it
// searched stays searched, and a sensor its members tried to notice keeps
// what they learnt of it.
TEST_F(AgentGroupTest, AGroupKeepsItsSearchedRoomsAndKnownSensorsOverALoad) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(12, 12), 0) << files.Debug();
    ASSERT_NE(worldtest::AddDescriptionText("ObjType=Sensor\nObjName=Sensor\n---\n---\n---\nSensorType=Circle\n",
                                            "17300_Sensor.desc"),
              nullptr);
    std::vector<TGridTile*> tiles;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) tiles.push_back(Tile(column, row));
    TEntRoom* room = CreateRoomFromTiles(tiles, kOrdinaryRoom, Player(), nullptr);
    ASSERT_NE(room, nullptr);
    // Checked before the save, because a room that is not written could not be found afterwards
    // and the failure would look like lost memory.
    ASSERT_TRUE(room->ShouldSave());
    TEntAgentGroup* group = GroupOf(1, At(8, 8));
    // The room is searched once the floor round it is explored too.
    for (int index = 0; index < GetWorldGrid().GetNumTiles(); ++index) group->SetTileExplored(index);
    // With each tile of the grid explored, one call is enough to count the room as searched.
    group->UpdateRoomSearch();
    ASSERT_TRUE(group->GetMemory()->HasSearchedRoom(room)) << "explored and with nothing to investigate";
    auto* pad = dynamic_cast<TEntity*>(CreateEntity(17300, At(6, 6), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(pad, nullptr);
    pad->AddToGame(nullptr);
    TEntAgent* agent = group->GetMembers().front();
    // Called for what it leaves behind: the attempt writes a sensor entry into the group's memory.
    // Whether the agent noticed the sensor does not matter here.
    agent->CanNoticeSensor(pad);
    // A copy, not a pointer, since the entry it comes from belongs to the group that the load
    // replaces.
    const AgentSensorMemoryEntry learnt = *group->GetMemory()->FindSensorEntry(pad);
    // The load builds new entities, so the pointers are worthless afterwards and only the IDs lead
    // back to the same group, room and sensor.
    const uint32_t groupID = group->GetEntityID(), roomID = room->GetEntityID(), padID = pad->GetEntityID();

    ASSERT_EQ(files.SaveAndLoad("Memory"), 0) << files.Debug();
    group = dynamic_cast<TEntAgentGroup*>(FindEntity(groupID));
    room = dynamic_cast<TEntRoom*>(FindEntity(roomID));
    pad = FindEntity(padID);
    ASSERT_TRUE(group && room && pad);
    ASSERT_NE(group->GetMemory(), nullptr);
    EXPECT_TRUE(group->GetMemory()->HasSearchedRoom(room)) << "not searched again";
    const AgentSensorMemoryEntry* known = group->GetMemory()->FindSensorEntry(pad);
    ASSERT_NE(known, nullptr);
    // The outcome of the attempt may be either way. What counts is that the loaded entry equals
    // the one learnt before the save.
    EXPECT_EQ(known->mDetected, learnt.mDetected);
    EXPECT_EQ(known->mBonus, learnt.mBonus);
}

// The actions a behaviour runs over a load are those the saved game had: an
// invisibility that ended took the behaviour's own Assassinate with it, and
// the next one added one above KillMinion; a load that built the list from
// the behaviour's entry again would hold the entry's Assassinate instead.
// A broken list is reported with the file and line.
TEST_F(AgentGroupTest, ABehavioursActionsAsAbilitiesLeftThemComeBackFromALoad) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(12, 12), 0) << files.Debug();
    TEntAgentGroup* group = nullptr;
    TEntSuperAgent* agent = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeColdAssassin(group, agent));
    // The first round starts an invisibility and ends it, which removes the entry's own
    // Assassinate. The second starts another and leaves the loop with it still running, so its
    // added Assassinate is in the list when the game is saved.
    for (int round = 0; round < 2; ++round) {
        agent->StartAbilityEffect(CreateSpecialAbilityEffect(kAgentActionColdAssassin));
        if (round > 0) break;
        agent->EndAbilityEffect();
        // The agent gets one Process after the effect was ended, before the test expects the
        // effect to be gone.
        agent->Process();
        ASSERT_EQ(agent->GetAbilityEffect(), nullptr);
    }
    // Writes each action as type, lowest and highest priority, in list order, so that one
    // comparison covers order and values. std::to_string gives six decimals, hence 0.400000.
    auto listOf = [](const TEntAgent* of) {
        std::string text;
        for (const TAgentAction* action : of->GetCurrentBehaviour()->GetActions())
            text += std::to_string(action->GetType()) + "," + std::to_string(action->GetMinPriority()) + "," +
                    std::to_string(action->GetMaxPriority()) + ";";
        return text;
    };
    const std::string before = listOf(agent);
    // Of the entry's actions, 9 (KillMinion) and 22 (Wander) are left, while 49 (Assassinate) with
    // 0.3 and 0.6 is gone. The 49 at the end is the one the running invisibility added, at 0.61
    // just above KillMinion's 0.6.
    ASSERT_EQ(before, "9,0.400000,0.600000;22,0.100000,0.200000;47,0.610000,0.610000;49,0.610000,0.610000;");
    const uint32_t agentID = agent->GetEntityID();

    ASSERT_EQ(files.SaveAndLoad("Actions"), 0) << files.Debug();
    agent = dynamic_cast<TEntSuperAgent*>(FindEntity(agentID));
    ASSERT_NE(agent, nullptr);
    ASSERT_NE(agent->GetCurrentBehaviour(), nullptr);
    EXPECT_EQ(listOf(agent), before);

    std::string broken = files.Saved("Actions");
    const size_t at = broken.find("ActionList=");
    ASSERT_NE(at, std::string::npos);
    // An entry needs three values and this one has two. It goes in front of the others, so the
    // error must name entry 1.
    broken.insert(at + std::strlen("ActionList="), "9,0.4;");
    // The stream is a temporary that closes at the end of the statement, so the whole file is on
    // disk before the load opens it. Binary mode keeps the line ends as they are.
    std::ofstream(files.Layouts() / "Saves" / "Broken.lay", std::ios::binary) << broken;
    EXPECT_NE(worldtest::LoadLayout("Saves/Broken"), 0);
    EXPECT_NE(files.Debug().find("Broken.lay at line"), std::string::npos) << files.Debug();
    EXPECT_NE(files.Debug().find("ActionList entry 1"), std::string::npos) << files.Debug();
    GetAgentBehaviours().Reset();
}

// A slot that does not run keeps its actions over a load as well: an
// invisibility that ended while the agent led took the leader's own
// Assassinate with it, and the agent follows another leader since. A save
// without the slot's record (one written before it was kept) builds the
// slot from the behaviour's entry; a record naming no slot fails the load.
TEST_F(AgentGroupTest, TheActionsOfASlotNotRunningComeBackFromALoad) {
    levelsave::TLevelFiles files;
    ASSERT_EQ(files.LoadFloor(12, 12), 0) << files.Debug();
    TEntAgentGroup* group = nullptr;
    TEntSuperAgent* agent = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeColdAssassin(group, agent));
    // The agent is alone and leads, so the invisibility below changes the list of slot 0. The test
    // depends on that slot being the one that later lies idle.
    ASSERT_EQ(agent->GetCurrentBehaviour(), agent->GetBehaviourSlot(kBehaviourStandard, 0));
    agent->StartAbilityEffect(CreateSpecialAbilityEffect(kAgentActionColdAssassin));
    agent->EndAbilityEffect();
    agent->Process();
    ASSERT_EQ(agent->GetAbilityEffect(), nullptr);
    TEntAgent* leader = MakeAgent(At(8, 6));
    group->AddMember(leader);
    group->SetLeader(leader);
    // Changing the leader does not move the agent to another slot by itself. Setting the behaviour
    // again puts it in slot 1 and leaves slot 0 idle with its changed list.
    agent->SetCurrentBehaviour(kBehaviourStandard);
    ASSERT_EQ(agent->GetCurrentBehaviour(), agent->GetBehaviourSlot(kBehaviourStandard, 1));
    // Reads slot 0 whatever the agent is running, unlike the list of the current behaviour, which
    // would now be slot 1.
    auto leadingList = [](const TEntAgent* of) {
        std::string text;
        for (const TAgentAction* action : of->GetBehaviourSlot(kBehaviourStandard, 0)->GetActions())
            text += std::to_string(action->GetType()) + "," + std::to_string(action->GetMinPriority()) + "," +
                    std::to_string(action->GetMaxPriority()) + ";";
        return text;
    };
    // Assassinate (49) is missing altogether: the invisibility that ended took the entry's own,
    // and no second one has added another.
    const std::string played = "9,0.400000,0.600000;22,0.100000,0.200000;47,0.610000,0.610000;";
    ASSERT_EQ(leadingList(agent), played);
    const uint32_t agentID = agent->GetEntityID();

    ASSERT_EQ(files.SaveAndLoad("Slots"), 0) << files.Debug();
    agent = dynamic_cast<TEntSuperAgent*>(FindEntity(agentID));
    ASSERT_NE(agent, nullptr);
    // Both halves matter: the agent must go on in the follower's slot, and the idle leader's slot
    // must still hold the shortened list.
    EXPECT_EQ(agent->GetCurrentBehaviour(), agent->GetBehaviourSlot(kBehaviourStandard, 1));
    EXPECT_EQ(leadingList(agent), played);

    // The same save as one written before the slots were kept.
    const std::string saved = files.Saved("Slots");
    std::string older;
    std::istringstream lines(saved);
    bool skipping = false;
    // Leaves out each slot record, from its BehaviourSlot line up to and including the next
    // ActionList line. An ActionList outside such a record is kept, so the running behaviour still
    // has its own. The rfind call with position 0 tests how a line begins.
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("BehaviourSlot=", 0) == 0)
            skipping = true;
        else if (skipping && line.rfind("ActionList=", 0) == 0) {
            skipping = false;
            // Skipping has already been switched off, so without this jump the record's last line
            // would be added to the text.
            continue;
        }
        if (!skipping) older += line + "\n";
    }
    // Shows that something was really removed. With no slot record in the save, the load below
    // would prove nothing about its absence.
    ASSERT_NE(older, saved);
    std::ofstream(files.Layouts() / "Saves" / "Older.lay", std::ios::binary) << older;
    ASSERT_EQ(worldtest::LoadLayout("Saves/Older"), 0) << files.Debug();
    agent = dynamic_cast<TEntSuperAgent*>(FindEntity(agentID));
    ASSERT_NE(agent, nullptr);
    // With no record to go by, the slot is built from the behaviour's entry, so 49 is back in
    // second place with the entry's own 0.3 and 0.6.
    EXPECT_EQ(leadingList(agent),
              "9,0.400000,0.600000;49,0.300000,0.600000;22,0.100000,0.200000;47,0.610000,0.610000;");

    // Each names a slot that cannot take the list: behaviour 2 and slot 2 match no idle slot, and
    // "0, 1" is a real slot but the one the agent is running.
    for (const char* slot : {"BehaviourSlot=2, 0", "BehaviourSlot=0, 2", "BehaviourSlot=0, 1"}) {
        // Starts again from the good save each time, so a file holds one fault and the message can
        // only be about that one.
        std::string broken = saved;
        const size_t at = broken.find("BehaviourSlot=0, 0");
        ASSERT_NE(at, std::string::npos);
        broken.replace(at, std::strlen("BehaviourSlot=0, 0"), slot);
        std::ofstream(files.Layouts() / "Saves" / "Broken.lay", std::ios::binary) << broken;
        EXPECT_NE(worldtest::LoadLayout("Saves/Broken"), 0) << slot;
        EXPECT_NE(files.Debug().find("Broken.lay at line"), std::string::npos) << files.Debug();
        // "BehaviourSlot=" is 14 characters long, so slot + 14 is just the pair of numbers, which
        // the message has to repeat.
        EXPECT_NE(files.Debug().find(std::string(slot + 14) + " names no idle behaviour slot"), std::string::npos)
            << files.Debug();
    }
    GetAgentBehaviours().Reset();
}

// A sensor that sets off its trap destroys itself; the groups that remember
// it hold it until they see it is gone, so that look reads no freed entity.
TEST_F(AgentGroupTest, ASensorEntryHoldsItsSensor) {
    TEntAgent* sensor = MakeAgent(At(1, 1)); // any entity stands for the sensor
    // The count is compared with its starting value, since the game holds references to the agent
    // besides those of the memory.
    const int32_t before = sensor->GetRefCount();
    {
        TAgentMemory memory;
        memory.AddSensorEntry(sensor);
        EXPECT_EQ(sensor->GetRefCount(), before + 1);
        memory.RemoveSensorEntry(sensor);
        EXPECT_EQ(sensor->GetRefCount(), before);
        // Added once more and not removed, so that the end of the block tests the destructor of
        // the memory and not RemoveSensorEntry.
        memory.AddSensorEntry(sensor);
    }
    EXPECT_EQ(sensor->GetRefCount(), before) << "the memory lets go of what it still holds";
    TAgentMemory cleared;
    cleared.AddSensorEntry(sensor);
    cleared.AddCharacterEntry(sensor);
    // Unlike the block above, the memory lives on after this, so its lookups can be checked to
    // find nothing.
    cleared.Clear();
    EXPECT_EQ(sensor->GetRefCount(), before) << "a cleared memory lets go as well";
    EXPECT_EQ(cleared.FindSensorEntry(sensor), nullptr);
    EXPECT_EQ(cleared.FindCharacterEntry(sensor), nullptr);
}

// The leader holds its place at (8, 8) and the wedge is laid out from there. A group of one has no
// one to form up, so its leader is given no desired position.
TEST_F(AgentGroupTest, FollowersOfAnAgentGroupTakeTheWedgeBehindTheLeader) {
    MakeRoom(1, 8, 1, 8, kOrdinaryRoom);
    TEntAgentGroup* group = GroupOf(3, At(4, 4));
    const std::vector<TEntAgent*>& members = group->GetMembers();
    // The followers start at (6, 4) and (10, 4), so the choice is clear. The first is 2 units from
    // the spot (6, 6) and about 2.8 from (8, 6); the second is about 2.8 from (8, 6) and 4.5 from
    // (6, 6).
    members[1]->SetPosition(At(3, 2));
    members[2]->SetPosition(At(5, 2));
    group->UpdateFormation();
    EXPECT_EQ(members[0]->GetDesiredPosition().x, 8.0f);
    EXPECT_EQ(members[0]->GetDesiredPosition().y, 8.0f);
    // (-2, -2) and (0, -2) of the leader's frame; each follower the nearer.
    EXPECT_EQ(members[1]->GetDesiredPosition().x, 6.0f);
    EXPECT_EQ(members[1]->GetDesiredPosition().y, 6.0f);
    EXPECT_EQ(members[2]->GetDesiredPosition().x, 8.0f);
    EXPECT_EQ(members[2]->GetDesiredPosition().y, 6.0f);

    TEntAgentGroup* alone = GroupOf(1, At(6, 6));
    alone->UpdateFormation();
    // The valid flag is what tells a desired position in use from a stale one, so the flag is
    // checked and not the position.
    EXPECT_FALSE(alone->PeekLeader()->GetAgentFlags() & kAgentDesiredPositionValid);
}

// A leader whose route is planned but whose first step has not begun (as
// after a load, which keeps no direct move) forms its group around where the
// route heads.
TEST_F(AgentGroupTest, TheFormationGathersWhereTheLeadersRouteHeadsBeforeItsFirstStep) {
    MakeRoom(1, 8, 1, 8, kOrdinaryRoom);
    TEntAgentGroup* group = GroupOf(3, At(2, 2));
    TEntAgent* leader = group->GetMembers()[0];
    ASSERT_EQ(group->GetLeader(), leader);
    leader->QueueAction(new TCEntityActionMoveTo(At(6, 6), 0.0f), 0);
    // Only the planning queue is advanced, not the agents, so the route gets planned while no step
    // of it begins. The limit of ten keeps a plan that never comes from hanging the test.
    for (int frame = 0; frame < 10 && !leader->HasPath(); ++frame) AdvancePlanningQueue();
    ASSERT_TRUE(leader->HasPath());
    ASSERT_FALSE(leader->IsMovingDirectly());
    group->UpdateFormation();
    EXPECT_EQ(leader->GetDesiredPosition(), leader->GetMoveTarget());
    // The tiles are compared, so the route may end at any point inside the tile that was asked
    // for.
    EXPECT_EQ(WorldToTile(leader->GetDesiredPosition()), WorldToTile(At(6, 6)));
    EXPECT_NE(group->GetMembers()[1]->GetDesiredPosition(), group->GetMembers()[2]->GetDesiredPosition())
        << "the followers take the wedge behind that point";
}

// Two separate things: which vehicle a description gives for a key, and when a spawn point is
// worth saving.
TEST_F(AgentGroupTest, SpawnPointsSaveUnlessDynamicIdleAndUnplacedAndPickVehicles) {
    auto* description = static_cast<TEntSpawnDescription*>(
        worldtest::AddDescriptionText("ObjType=Spawn\nObjName=Spawn\n---\n---\nVehicleDescriptionID=501\n"
                                      "VehicleDescriptionID=502\nSpawnType=2\n",
                                      "03300_Spawn.desc"));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->mSpawnType, 2);
    // A vehicle line without a key answers for any of the keys tried, and the later line replaces
    // the earlier, so 502 is given and 501 is not.
    for (int32_t key : {-1, 1, 2}) EXPECT_EQ(description->GetVehicleDescriptionID(key), 502u);
    auto* keyed = static_cast<TEntSpawnDescription*>(worldtest::AddDescriptionText(
        "ObjType=Spawn\nObjName=Spawn\n---\n---\nVehicleDescriptionID=501 2\n", "03301_Spawn.desc"));
    // The 2 after the ID binds vehicle 501 to that key. Other keys, -1 included, get 0, which
    // means no vehicle.
    EXPECT_EQ(keyed->GetVehicleDescriptionID(2), 501u);
    EXPECT_EQ(keyed->GetVehicleDescriptionID(1), 0u);
    EXPECT_EQ(keyed->GetVehicleDescriptionID(-1), 0u);

    // Made at the origin, which is how a dynamic point that was never placed is told from one in
    // use.
    auto* spawn = new TEntSpawn(TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, description, NewEntityID());
    EXPECT_TRUE(spawn->ShouldSave());
    spawn->SetDynamic(true);
    EXPECT_FALSE(spawn->ShouldSave()) << "idle where the pool made it";
    spawn->AddBooking();
    EXPECT_TRUE(spawn->ShouldSave());
    // The booking has to be taken back before the point is moved, or it would still be the reason
    // to save and the position would go untested.
    spawn->CancelBooking();
    spawn->SetPosition(At(2, 2));
    EXPECT_TRUE(spawn->ShouldSave()) << "idle where the pool placed it";
}

// Runs the commands as typed lines and compares the printed text, so a change of wording or
// spacing in a command has to be made here too.
TEST_F(AgentGroupTest, ConsoleCommandsListAndPickGroupsAndSpawnPoints) {
    CreateConsole();
    GetConsole()->ClearMessages();
    // Returns the messages and clears them, so each call gives only what was printed since the
    // last one. A command whose output is not fetched would show up in the next comparison.
    auto lines = [] {
        std::vector<std::string> out;
        for (const auto& message : GetConsole()->GetMessages()) out.push_back(message.Text.GetData());
        GetConsole()->ClearMessages();
        return out;
    };
    TEntAgentGroup* group = GroupOf(2, At(1, 1));
    group->AddOperation(kPurposeInvestigate);
    group->AddOperation(kPurposeAssault);
    group->SetThresholds(1.0f, 2.0f, 3.0f, 4.0f);
    group->GetMembers()[0]->SetName("Agent Grey");
    ExecuteConsoleLine("ShowGroups");
    std::vector<std::string> shown = lines();
    ASSERT_GE(shown.size(), 5u) << shown.back();
    EXPECT_EQ(shown[0], "Agent Groups Active");
    const std::string text = group->GetMembers()[0]->GetTextDescription().GetData();
    // Only the operations the group was given are named, each followed by a comma, while all four
    // thresholds are listed whatever the operations are.
    EXPECT_EQ(shown[2], std::to_string(group->GetEntityID()) + " Conspirator Group of " + text +
                            " Purpose Investigate, Assault,  I:1 R:2 S:3 A:4");
    EXPECT_EQ(shown[3], "  " + std::to_string(group->GetMembers()[0]->GetEntityID()) + " Agent Grey");

    ExecuteConsoleLine("SetGroup 999999");
    EXPECT_EQ(lines(), std::vector<std::string>{"Invalid group ID specified - use showgroups to see valid ID's"});
    // The group's own ID must be accepted directly after an unknown one was refused, so the
    // refusal leaves nothing behind that blocks the next command.
    ExecuteConsoleLine(("SetGroup " + std::to_string(group->GetEntityID())).c_str());
    EXPECT_EQ(lines(), std::vector<std::string>{"Group of 2 " + text + " now active"});
    EXPECT_EQ(TEntAgentGroup::GetActiveGroup(), group);
    group->Destroy();
    EXPECT_EQ(TEntAgentGroup::GetActiveGroup(), nullptr) << "the active group is kept by its ID";
    // The ID is static and still names the destroyed group, so it is set back to zero for the
    // tests that follow.
    TEntAgentGroup::ActiveGroupID() = 0;

    auto* description = static_cast<TEntSpawnDescription*>(
        worldtest::AddDescriptionText("ObjType=Spawn\nObjName=Spawn\n---\n---\n", "03302_Spawn.desc"));
    auto* spawn = new TEntSpawn(At(2, 2), kIdentityOrientation, description, NewEntityID());
    ExecuteConsoleLine("ShowSpawns");
    std::vector<std::string> spawns = lines();
    EXPECT_EQ(spawns.front(), "--------------Spawns Active--------------");
    // The point was never made dynamic, so it is listed as STATIC.
    const std::string listed =
        "STATIC " + std::to_string(spawn->GetEntityID()) + " " + spawn->GetTextDescription().GetData();
    // Searched for anywhere in the list, because its place among the other lines is not what is
    // being tested.
    EXPECT_NE(std::find(spawns.begin(), spawns.end(), listed), spawns.end()) << listed;
    DestroyConsole();
}

// A frontier tile is one the group has explored that still has an unexplored neighbour. The test
// makes a tile meet first neither condition fully, then both, then only the first.
TEST_F(AgentGroupTest, FrontierTilesBorderWhatTheGroupHasNotSeen) {
    MakeRoom(1, 8, 1, 8, kOrdinaryRoom);
    TEntAgentGroup* group = GroupOf(1, At(4, 4));
    TEntAgent* agent = group->PeekLeader();
    TGridTile* own = Tile(4, 4);
    TGridTile* explored = Tile(5, 4);
    EXPECT_NE(agent->FindUnexploredNeighbour(own), nullptr);
    // Both tiles have unexplored neighbours, but neither is explored itself, so neither qualifies.
    EXPECT_EQ(agent->FindFrontierTile({own, explored}), nullptr) << "nothing explored yet";
    agent->ExplorePosition(explored->mCentre);
    EXPECT_TRUE(agent->IsPositionExploredByGroup(explored->mCentre));
    EXPECT_EQ(agent->FindFrontierTile({own, explored}), explored) << "the agent's own tile is passed over";
    // Steps by two through the eight directions, so four neighbours are explored. The next check
    // finds none left, which shows that the odd directions do not count.
    for (int direction = 0; direction < 8; direction += 2)
        agent->ExplorePosition(GetWorldGrid().GetNeighbourTile(explored, direction)->mCentre);
    EXPECT_EQ(agent->FindUnexploredNeighbour(explored), nullptr);
    EXPECT_EQ(agent->FindFrontierTile({own, explored}), nullptr);
}

// The mission time is worked out by dividing by a product that contains the boredom scale, so a
// scale of zero has to leave the time as it was.
TEST_F(AgentGroupTest, ABoredomScaleOfZeroLeavesTheMissionTimeAlone) {
    TDifficultySettings& settings = GetGameSession()->GetDifficultySettings();
    // The settings belong to the game session, so the level is noted here and put back in the last
    // line.
    int level = settings.GetLevel();
    auto setBoredom = [&](const char* line) { ReadText(line, [&](TAsciiInFilter& in) { settings.ReadFrom(&in); }); };
    // The values are percentages on top of the normal scale, one for each level: -100 brings the
    // scale down to 0 and 0 leaves it at 1. All three are alike, so the level chosen does not
    // affect the scale.
    setBoredom("AgentBoredomScale=-100,-100,-100\n");
    settings.SetLevel(0);
    TEntAgentGroup* group = GroupOf(2, At(1, 1));
    EXPECT_EQ(group->GetMissionTime(), 0.0f);
    // Any value the formula would not give will do. Still finding 5 after the update shows that
    // the time was not touched.
    group->SetMissionTime(5.0f);
    group->UpdateMissionTime();
    EXPECT_EQ(group->GetMissionTime(), 5.0f);
    settings.SetLevel(1);
    setBoredom("AgentBoredomScale=0,0,0\n");
    group->UpdateMissionTime();
    EXPECT_FLOAT_EQ(group->GetMissionTime(), 180.0f) << "180 x (2 x 200) / (1 x 2 x 200)";
    settings.SetLevel(level);
}

// Two of the three members are already without health, so they die while the group is ending. The
// group must still finish with no members and no leader.
TEST_F(AgentGroupTest, AGroupEndsWithMembersThatDieAsItDestroysThem) {
    TEntAgentGroup* group = GroupOf(3, At(1, 1));
    TEntAgent* dead = group->GetMembers()[1];
    dead->SetScale(kScaleHealth, 0.0f);
    group->GetMembers()[2]->SetScale(kScaleHealth, 0.0f);
    group->AddRef(); // kept past its end for the checks
    group->Destroy();
    EXPECT_TRUE(group->GetMembers().empty());
    EXPECT_EQ(group->PeekLeader(), nullptr);
    group->Release();
}

// Each call must post its own event and not the other's, so both counts are checked after each.
TEST_F(AgentGroupTest, AStolenObjectPostsItsTheftAndAnInvestigatedOneItsInvestigation) {
    TEntAgentGroup* group = GroupOf(1, At(1, 1));
    TEntAgent* agent = group->GetMembers()[0];
    TEntAgent* object = MakeAgent(At(2, 2));
    auto count = [](const TEventID& event) {
        size_t n = 0;
        for (const TGameEvent& queued : GetATNManager()->GetPendingEvents()) n += queued.GetEvent() == event;
        return n;
    };
    // The queue is not empty by rule, so the counts before the calls are noted and only the
    // increase is tested.
    size_t stolen = count(EVENT_OBJECT_BEING_STOLEN), investigated = count(EVENT_OBJECT_BEING_INVESTIGATED);
    group->CollectHeat(agent, object);
    EXPECT_EQ(count(EVENT_OBJECT_BEING_STOLEN), stolen + 1);
    EXPECT_EQ(count(EVENT_OBJECT_BEING_INVESTIGATED), investigated);
    group->OnObjectInvestigated(agent, object);
    EXPECT_EQ(count(EVENT_OBJECT_BEING_STOLEN), stolen + 1);
    EXPECT_EQ(count(EVENT_OBJECT_BEING_INVESTIGATED), investigated + 1);
}

} // namespace

namespace {

// The group's sight walk explores what it crosses, the start left out, up
// to a tile that blocks sight; an object's first sight explores its whole
// footprint, anything else its own tile.
TEST_F(AgentGroupTest, TheSightWalkAndAnObjectsFootprintExploreTheirTiles) {
    // One line of sight along row 5 from column 1 to column 7, once open and once blocked.
    struct TCase {
        int mBlockedColumn; // -1: none
        bool mClear;
        std::vector<int> mExplored; // columns of row 5
    };
    // Column 1 is the start and is left out. In the open case the walk explores 2 to 7; with
    // column 5 blocked it explores 2 to 4, so the blocking tile itself stays unexplored.
    for (const TCase& c : {TCase{-1, true, {2, 3, 4, 5, 6, 7}}, TCase{5, false, {2, 3, 4}}}) {
        // A new group for each case, because explored tiles stay explored and would carry over.
        TEntAgentGroup* group = GroupOf(1, At(1, 1));
        if (c.mBlockedColumn >= 0) Tile(c.mBlockedColumn, 5)->mFlags |= 0x2000;
        EXPECT_EQ(HasLineOfSightBetweenTiles(1, 5, 7, 5, group), c.mClear);
        std::vector<int> explored;
        for (int column = 0; column < 12; ++column)
            if (group->IsTileExplored(column + 5 * 12)) explored.push_back(column);
        EXPECT_EQ(explored, c.mExplored) << c.mBlockedColumn;
        // The grid is shared by the cases and the checks below, so the mark on the tile is taken
        // off again.
        if (c.mBlockedColumn >= 0) Tile(c.mBlockedColumn, 5)->mFlags &= ~0x2000u;
    }

    worldtest::AddDescriptionText("ObjType=Object\nObjName=Bench\n", "65030_Bench.desc");
    auto* bench = dynamic_cast<TEntObject*>(CreateEntity(65030, At(3, 8), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(bench, nullptr);
    // The bench is never added to the game, so its footprint of two tiles is put in by hand, and
    // emptied by hand at the end.
    bench->GetCoveredTiles() = {Tile(3, 8), Tile(4, 8)};
    TEntAgentGroup* group = GroupOf(1, At(1, 1));
    group->ExploreEntity(bench);
    TEntAgent* stranger = MakeAgent(At(9, 9));
    group->ExploreEntity(stranger);
    // The bench covers columns 3 and 4 of row 8, and column 5 beside it must stay unexplored. The
    // agent explores just its own tile, index 9 + 9 * 12 = 117.
    for (auto [column, row, expected] :
         {std::tuple{3, 8, true}, std::tuple{4, 8, true}, std::tuple{5, 8, false}, std::tuple{9, 9, true}})
        EXPECT_EQ(group->IsTileExplored(column + row * 12), expected) << column << "," << row;
    bench->GetCoveredTiles().clear();
}

// A target the member cannot walk to is chosen only when it carries a
// long-range weapon that reaches it.
TEST_F(AgentGroupTest, AnUnreachableTargetNeedsALongRangeWeaponThatReachesIt) {
    worldtest::AddDescriptionText(
        "ObjType=Weapon\nObjName=Rifle\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=30\n", "65031_Rifle.desc");
    worldtest::AddDescriptionText(
        "ObjType=Weapon\nObjName=Carbine\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=8\n", "65032_Carbine.desc");
    struct TCase {
        bool mRoom; // one room over the grid: the target can be walked to
        uint32_t mWeapon;
        bool mChosen;
    };
    // The room comes last: it stays.
    for (const TCase& c :
         {TCase{false, 0, false}, TCase{false, 65031, true}, TCase{false, 65032, false}, TCase{true, 0, true}}) {
        if (c.mRoom) MakeRoom(0, 11, 0, 11);
        TEntAgentGroup* group = GroupOf(1, At(1, 1));
        TEntAgent* member = group->PeekLeader();
        if (c.mWeapon) {
            auto* weapon = dynamic_cast<TEntItem*>(
                CreateEntity(c.mWeapon, member->GetPosition(), kIdentityOrientation, NewEntityID()));
            ASSERT_NE(weapon, nullptr);
            weapon->AddToGame(member->GetPlayer());
            member->AddInventoryItem(weapon, 0, 2);
        }
        TEntAgent* intruder = MakeAgent(At(9, 1));
        intruder->SetRating(2, 30.0f);
        group->GetMemory()->AddCharacterEntry(intruder);
        // Zero thresholds let the intruder in as a target in each case, so the later choice
        // depends only on whether this member can get at it.
        group->SetThresholds(0.0f, 0.0f, 0.0f, 0.0f);
        group->UpdateTargets();
        ASSERT_EQ(group->GetTargets().size(), 1u);
        float score = 0.0f;
        EXPECT_EQ(group->ChooseTarget(member, &score) == intruder, c.mChosen) << c.mRoom << " " << c.mWeapon;
        // A target that is refused must also leave the score at zero, so that a caller comparing
        // scores does not prefer it.
        EXPECT_EQ(score > 0.0f, c.mChosen);
    }
}

// An attacker of a member counts towards its attacking force, and one with
// a long-range weapon in hand counts double force.
TEST_F(AgentGroupTest, ALongRangeAttackerOfAMemberHasItsForceDoubled) {
    worldtest::AddDescriptionText(
        "ObjType=Weapon\nObjName=Rifle\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=30\n", "65033_Rifle.desc");
    worldtest::AddDescriptionText("ObjType=Weapon\nObjName=Knife\n---\nHealth=10\n---\nItemType=Weapon\n---\nRange=1\n",
                                  "65034_Knife.desc");
    // The rating gives 30 x 0.1 = 3. With the rifle in hand it counts double, 6, and with the
    // knife it stays 3. All else is the same in both cases.
    for (auto [weaponID, force] : {std::pair{65033u, 6.0f}, std::pair{65034u, 3.0f}}) {
        TEntAgentGroup* group = GroupOf(1, At(1, 1));
        TEntAgent* member = group->PeekLeader();
        TEntAgent* attacker = MakeAgent(At(5, 1));
        auto* weapon = dynamic_cast<TEntItem*>(
            CreateEntity(weaponID, attacker->GetPosition(), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(weapon, nullptr);
        weapon->AddToGame(attacker->GetPlayer());
        attacker->AddInventoryItem(weapon, 0, 3);
        attacker->SetCurrentWeapon(weapon);
        // Target and combat phase together make it an attacker of the member. Both cases use the
        // ranged phase, so only the weapon can make the difference.
        attacker->SetTarget(member);
        attacker->SetCombatPhase(kPhaseAttackRanged);
        attacker->SetRating(2, 30.0f); // force 30 x 0.1
        group->GetMemory()->AddCharacterEntry(attacker);
        // A force of 3 or 6 is far below 100, so the character is in the list because it attacks
        // the group and not because of its strength.
        group->SetThresholds(0.0f, 0.0f, 0.0f, 100.0f);
        group->UpdateTargets();
        ASSERT_EQ(group->GetTargets().size(), 1u) << "an attacker of the group is a target";
        EXPECT_FLOAT_EQ(group->GetTargets()[0].mForce, force) << weaponID;
        // The member's own figure is 1 with either weapon: the doubling applies to the target's
        // force and not to this one.
        EXPECT_FLOAT_EQ(member->GetAttackingForce(), 1.0f);
        attacker->SetTarget(nullptr);
    }
}

} // namespace

namespace {

// An agency of the description keys, in the game.
TEntity* MakeAgency(uint32_t id, const std::string& keys) {
    // The ID goes into the file name, which is where the description gets it, so that CreateEntity
    // can find it by the same number.
    worldtest::AddDescriptionText("ObjType=LawAgency\nObjName=Agency\n" + keys, std::to_string(id) + "_Agency.desc");
    return CreateEntity(id, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
}

// Tourists of an agency stay their days: the evening of the last one sends
// them home, a calm midday does not, nor an evening before it.
TEST_F(AgentGroupTest, TouristsLeaveInTheEveningOnceTheirStayIsOver) {
    TEntAgentGroup* tourists = GroupOf(1, At(1, 1), kTouristGroup);
    tourists->SetAgency(MakeAgency(3330, "MaxTouristStayDays=7\n"));
    // The stay runs from noon of day 100, so seven days are over at noon of day 107. That evening
    // at 19 is the first that sends them home.
    tourists->SetStartDate(MakeGameClockDate(2004, 100, 12 * 3600));
    const struct {
        int day, hour;
        bool leaves;
    } cases[] = {{110, 20, true}, {110, 12, false}, {103, 20, false}, {107, 19, true}};
    // Unlike the panicked tourists above, nothing has upset this group, so the length of the stay
    // is the only reason it can have to leave.
    for (const auto& c : cases) {
        GetGameClock().SetDate(MakeGameClockDate(2004, c.day, c.hour * 3600));
        EXPECT_EQ(tourists->ShouldLeave(), c.leaves) << "day " << c.day << " at " << c.hour;
    }
}

// A hit is noticed at once when the attacker looks a threat (its threat
// rating), whatever the modifier the agents weight threats by.
TEST_F(AgentGroupTest, AHitIsNoticedByTheAttackersThreatRating) {
    MakeRoom(0, 5, 0, 5, kOrdinaryRoom);
    const struct {
        float mRating, mModifier;
        // The cases are chosen so that a product of rating and modifier would be 0 in both. Only
        // the first is noticed, so it is the bare rating that decides.
        bool mNoticed;
    } cases[] = {{5.0f, 0.0f, true}, {0.0f, 1.0f, false}};
    for (const auto& c : cases) {
        TEntAgentGroup* group = GroupOf(1, At(1, 1));
        auto* attacker = new roomtest::TTestWalker(At(3, 3), NewEntityID());
        attacker->AddToGame(nullptr);
        attacker->SetRating(2, c.mRating);
        attacker->AddModifier(2, c.mModifier);
        // A Loyalty hit with the attacker named. The group has not seen the walker before, so an
        // entry for it can only come from this hit.
        group->GetMembers()[0]->TakeDamage(1.0f, kScaleLoyalty, attacker, false);
        EXPECT_EQ(group->GetMemory()->FindCharacterEntry(attacker) != nullptr, c.mNoticed) << c.mRating;
    }
}

// Hits on a law agency's agent: Health and Endurance heat the group for a
// while, every hit raises the agent's threat; a sentry gun's shot puts the
// gun back in the group's memory to be looked at.
TEST_F(AgentGroupTest, HitsOnALawAgentHeatItsGroupAndRaiseItsThreat) {
    MakeRoom(0, 5, 0, 5, kOrdinaryRoom);
    TEntAgentGroup* group = GroupOf(1, At(1, 1));
    group->SetAgency(
        MakeAgency(3331, "TemporaryHeatForAttack=3\nTemporaryHeatLasts=20\nIncreaseThreatModPerAttack=0.25\n"));
    TEntAgent* agent = group->GetMembers()[0];
    const float threat = agent->GetModifier(2);
    // The kind of hit that raises threat without heat comes first, while the heat is still zero
    // and a wrong rise would show.
    agent->TakeDamage(1.0f, kScaleLoyalty, nullptr, false);
    EXPECT_FLOAT_EQ(agent->GetModifier(2), threat + 0.25f);
    EXPECT_EQ(group->GetTemporaryHeat(), 0.0f) << "a Loyalty hit heats nothing";
    agent->TakeDamage(1.0f, kScaleHealth, nullptr, false);
    agent->TakeDamage(1.0f, kScaleHealth, nullptr, false);
    // Three hits so far, each adding 0.25, whatever scale they struck.
    EXPECT_FLOAT_EQ(agent->GetModifier(2), threat + 0.75f);
    // Two Health hits give 3 and not 6: a further hit does not add to the temporary heat.
    EXPECT_FLOAT_EQ(group->GetTemporaryHeat(), 3.0f);

    worldtest::AddDescriptionText("ObjType=SentryGun\nObjName=Gun\n---\nHealth=100\n---\n---\n---\n", "3332_Gun.desc");
    TEntity* gun = CreateEntity(3332, At(3, 3), kIdentityOrientation, NewEntityID());
    auto* sentry = dynamic_cast<TEntSentryGun*>(gun);
    ASSERT_NE(sentry, nullptr);
    sentry->AddToGame(nullptr);
    AgentObjectEntry* entry = group->GetMemory()->AddObject(sentry);
    ASSERT_NE(entry, nullptr);
    // Marked by hand as already looked at, so that the detection below has something to undo.
    entry->mInvestigated = true;
    sentry->OnIntruderDetected(agent);
    EXPECT_FALSE(group->GetMemory()->FindObjectEntry(sentry)->mInvestigated);
}

// Capture marks the agent in its flag word; the released KillCaptive is to
// be killed again.
TEST_F(AgentGroupTest, ACapturedAgentIsMarkedAndAReleasedKillCaptiveIsTaggedKill) {
    TEntAgentGroup* group = GroupOf(1, At(1, 1));
    TEntAgent* agent = group->GetMembers()[0];
    // The tag has to be set before the capture, since it is what decides that the captive becomes
    // a KillCaptive and goes back to Kill on release.
    agent->SetTag(kTagKill, true);
    agent->SetCaptured(true);
    EXPECT_EQ(agent->GetAgentFlags() & kAgentCaptured, kAgentCaptured);
    EXPECT_EQ(agent->GetCharacterTag(), kTagKillCaptive);
    agent->SetCaptured(false);
    EXPECT_EQ(agent->GetCharacterTag(), kTagKill);
}

// A demolished room leaves the memories: an Assault group that only had it
// left to search goes home.
TEST_F(AgentGroupTest, ADemolishedRoomNoLongerKeepsAnAssaultGroupFromLeaving) {
    TEntRoom* room = MakeRoom(0, 2, 0, 2, kOrdinaryRoom);
    TEntAgentGroup* group = GroupOf(1, At(8, 8));
    group->AddOperation(kPurposeAssault);
    group->SetMissionTime(-1.0f);
    // Called for its side effect: asking for the entry makes the room known, and it then counts as
    // unsearched.
    group->GetMemory()->GetRoomEntry(room);
    ASSERT_EQ(group->GetMemory()->CountUnsearchedRooms(), 1);
    // The mission time is negative, so the one unsearched room is what holds the group here. Once
    // the room is gone the same call must give true.
    EXPECT_FALSE(group->ShouldLeave());
    room->Destroy();
    EXPECT_FALSE(group->GetMemory()->KnowsRoom(room));
    EXPECT_TRUE(group->ShouldLeave());
}

// A searched room in which the group then notices something is in both
// room sets. Demolished or rebuilt, it leaves both: the group does not count
// it as unsearched for ever, and a room built later at the same address is
// not taken for it.
TEST_F(AgentGroupTest, ASearchedRoomThatGoesLeavesBothSetsAndTheGroupLeaves) {
    TEntRoom* room = MakeRoom(0, 2, 0, 2, kOrdinaryRoom);
    TEntAgentGroup* group = GroupOf(1, At(8, 8));
    group->AddOperation(kPurposeSabotage);
    group->SetMissionTime(-1.0f);
    TAgentMemory* memory = group->GetMemory();
    memory->GetRoomEntry(room);
    memory->MarkRoomSearched(room);
    // The agent stands inside the searched room, so noticing it puts the room among the known ones
    // again without taking away its searched state.
    ASSERT_NE(memory->AddObject(MakeAgent(At(1, 1))), nullptr);
    ASSERT_EQ(memory->GetKnownRooms().count(room), 1u) << "noticed again";
    ASSERT_TRUE(memory->HasSearchedRoom(room));
    ASSERT_TRUE(group->ShouldLeave()) << "all it knows is searched";
    room->Destroy();
    EXPECT_FALSE(memory->KnowsRoom(room));
    EXPECT_TRUE(memory->GetKnownRooms().empty());
    // The count draws on both sets, so taking the room out of only one of them would leave it
    // wrong and keep the group from leaving.
    EXPECT_EQ(memory->CountUnsearchedRooms(), 0);
    EXPECT_TRUE(group->ShouldLeave());
}

// A room that takes over explored tiles during play joins the memory of the
// group that explored them, as the refresh after a load would add it; a group
// that explored none of them does not learn it.
TEST_F(AgentGroupTest, ARoomThatTakesOverExploredTilesJoinsTheExplorersMemory) {
    mFloor->SetPatternSet(ReadSet("IsIndoorTileSet\nTilePattern=1,1 for 500\n*\n", "In.pat")); // rooms that merge
    // Only the ID is kept, because the room is taken over by the second one and its pointer would
    // be of no use after that.
    const uint32_t firstID = MakeRoom(0, 2, 0, 2, kOrdinaryRoom)->GetEntityID();
    TEntAgentGroup* explorer = GroupOf(1, At(10, 10));
    TEntAgentGroup* stranger = GroupOf(1, At(10, 8));
    // Tile (1, 1) has index 13 and lies in the first room. Exploring it is enough for the group to
    // know the room, as the next check shows.
    explorer->SetTileExplored(1 + 1 * 12);
    ASSERT_TRUE(explorer->GetMemory()->KnowsRoom(dynamic_cast<TEntRoom*>(FindEntity(firstID))));
    // Columns 3 to 5 lie directly beside columns 0 to 2, so the new room merges with the first and
    // takes over the tile already explored.
    TEntRoom* second = MakeRoom(3, 5, 0, 2, kOrdinaryRoom);
    ASSERT_EQ(FindEntity(firstID), nullptr) << "the second room took the first over";
    ASSERT_EQ(Tile(1, 1)->mRoom, second);
    EXPECT_TRUE(explorer->GetMemory()->KnowsRoom(second));
    // One entry shows that the new room replaced the old one in the memory and was not just added
    // to it.
    EXPECT_EQ(explorer->GetMemory()->GetRoomEntries().size(), 1u) << "the first room left the memory";
    EXPECT_FALSE(stranger->GetMemory()->KnowsRoom(second));
}

// Only the console's group shows its explored tiles and its targets.
TEST_F(AgentGroupTest, TheActiveGroupShowsItsExploredTilesWithTheSwitch) {
    TEntAgentGroup* group = GroupOf(1, At(1, 1));
    group->ExplorePosition(At(4, 4));
    TTileIndicatorSet& marks = selectiontest::UseSelectionManager().GetIndicatorSet(15);
    // Cleared first so that a mark left by another test cannot be mistaken for one made here.
    marks.Clear();
    DF_AgentLOS = true;
    // The switch is already on, so the missing mark can only be due to the group not being the
    // active one.
    group->Process();
    EXPECT_FALSE(marks.IsMarked(4, 4)) << "not the console's group";
    TEntAgentGroup::ActiveGroupID() = group->GetEntityID();
    group->Process();
    EXPECT_TRUE(marks.IsMarked(4, 4));
    // The switch, the active group and the selection manager are global, so all are put back for
    // the tests that follow.
    DF_AgentLOS = false;
    TEntAgentGroup::ActiveGroupID() = 0;
    marks.Clear();
    selectiontest::EndSelectionManager();
}

} // namespace

namespace {

// What an agent goes for, by mode (0 investigate, 1 steal, 2 sabotage, 3
// sabotage what it sees): each case one remembered object in an open room.
// A packed crate the group sees is rated as the object its earmark names
// (the packing writes it there): a crate holding a stealable lathe is worth
// taking, while a crate whose earmark names nothing is only noted, whatever
// its item data holds.
TEST_F(AgentGroupTest, APackedCrateIsRatedByTheObjectItsEarmarkNames) {
    MakeRoom(0, 8, 0, 8, kOrdinaryRoom);
    worldtest::AddDescriptionText("ObjType=Object\nObjName=Lathe\n---\nHealth=100\nValueRating=10\nCanSteal=true\n",
                                  "05311_Lathe.desc");
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Crate\n---\nHealth=10\n---\nItemType=PackedCrate\n",
                                  "05312_Crate.desc");
    TEntity* lathe = CreateEntity(5311, At(7, 7), kIdentityOrientation, NewEntityID());
    ASSERT_NE(lathe, nullptr);
    lathe->AddToGame(nullptr);
    lathe->RemoveFromWorld(); // packed away
    for (bool earmarked : {true, false}) {
        TEntAgentGroup* group = GroupOf(1, At(1, 1));
        // The lathe's value of 10 times this modifier of 1.0 just meets the Retrieve threshold of
        // 10 set below.
        group->PeekLeader()->AddModifier(1, 1.0f); // values count
        group->AddOperation(kPurposeRetrieve);
        group->SetThresholds(1.0f, 10.0f, 0.0f, 0.0f);
        auto* crate = dynamic_cast<TEntItem*>(CreateEntity(5312, At(1, 3), kIdentityOrientation, NewEntityID()));
        ASSERT_NE(crate, nullptr);
        crate->AddToGame(nullptr);
        // The same ID is written to one of two places. Only the earmark may lead to the lathe, so
        // the crate with the ID in its item data must be rated as worthless.
        if (earmarked)
            crate->SetEarmarkedForEntityID(lathe->GetEntityID());
        else
            crate->SetItemData(int32_t(lathe->GetEntityID()));
        group->ScanEntities();
        ASSERT_TRUE(group->GetMemory()->KnowsObject(crate)) << earmarked;
        // A crate worth nothing is remembered as already investigated, so no one is sent to it.
        // One worth taking stays open.
        EXPECT_EQ(group->GetMemory()->IsObjectInvestigated(crate), !earmarked)
            << (earmarked ? "the lathe's value makes it worth taking" : "an empty crate is worth nothing");
        // Crate and group go before the next round, so that the new group sees only its own crate.
        crate->Destroy();
        group->Destroy();
    }
    lathe->Destroy();
}

// Each case puts one object into a new group's memory and asks the leader for the best, so a
// refusal comes from the filters and not from a better rival.
TEST_F(AgentGroupTest, TheBestObjectPassesTheFiltersOfTheMode) {
    MakeRoom(0, 8, 0, 8, kOrdinaryRoom);
    const std::string plain = "ObjType=Object\nObjName=Thing\n---\nHealth=100\nValueRating=10\n";
    worldtest::AddDescriptionText(plain + "Destructible=true\n", "05301_Thing.desc");
    worldtest::AddDescriptionText(plain + "Destructible=false\n", "05302_Thing.desc");
    worldtest::AddDescriptionText(plain + "Destructible=true\nCanSteal=true\n", "05303_Thing.desc");
    worldtest::AddDescriptionText("ObjType=HoldingCell\nObjName=Cell\n---\nHealth=100\nValueRating=10\n"
                                  "Destructible=true\n---\n---\n---\n",
                                  "05304_Cell.desc");
    // Mode 1 takes only what has CanSteal. Mode 2 takes only what is destructible, and no cell
    // with a prisoner. Mode 0 takes each of them. An interesting object scores 999.9 in place of
    // its value.
    const struct {
        uint32_t description;
        int32_t mode;
        bool interesting, prisoner, chosen;
        float score;
    } cases[] = {
        {5301, 0, false, false, true, 10.0f}, {5301, 1, false, false, false, 0.0f},
        {5303, 1, false, false, true, 10.0f}, {5302, 2, false, false, false, 0.0f},
        {5302, 0, false, false, true, 10.0f}, {5301, 2, false, false, true, 10.0f},
        {5304, 2, false, true, false, 0.0f},  {5304, 0, false, true, true, 10.0f},
        {5301, 0, true, false, true, 999.9f},
    };
    for (const auto& c : cases) {
        TEntAgentGroup* group = GroupOf(1, At(1, 1));
        TEntAgent* agent = group->PeekLeader();
        TEntity* object = CreateEntity(c.description, At(4, 4), kIdentityOrientation, NewEntityID());
        ASSERT_NE(object, nullptr);
        object->AddToGame(nullptr);
        if (c.prisoner) static_cast<TEntHoldingCell*>(object)->SetPrisoner(MakeAgent(At(4, 4)));
        if (c.interesting) group->AddInterestingItem(c.description);
        ASSERT_NE(group->GetMemory()->AddObject(object), nullptr);
        // Only the value counts, with weight 1, so a ValueRating of 10 gives a score of 10.
        const float weights[3] = {0.0f, 1.0f, 0.0f};
        // Starts at -1 to show that the call writes the score even when it chooses nothing: the
        // refused cases expect 0.
        float score = -1.0f;
        AgentObjectEntry* chosen = agent->ChooseBestObject(50.0f, &score, weights, 64, c.mode);
        EXPECT_EQ(chosen != nullptr, c.chosen) << c.description << " mode " << c.mode;
        EXPECT_FLOAT_EQ(score, c.score) << c.description << " mode " << c.mode;
        // The cell lets go of its prisoner before it is destroyed, so the agent's fate is not tied
        // to it.
        if (c.prisoner) static_cast<TEntHoldingCell*>(object)->SetPrisoner(nullptr);
        object->Destroy();
        group->Destroy();
    }
}

} // namespace
