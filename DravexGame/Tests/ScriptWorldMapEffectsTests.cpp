// The effects that steer the law agencies and the world map: heat,
// notoriety, tourists, agent groups made, sent home and redirected, super
// agents, acts of infamy, attrition pieces, region activities and global
// mayhem.
#include "DravexGame/AI/Agent/ArrivalTransport.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/ScriptElementCallSupport.h"
#include "DravexGame/Tests/WorldMapTestSupport.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/WorldMap/ActOfInfamy.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/WorldMap/WorldAttrition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

namespace {

using scripttest::ElementNetwork;
using scripttest::TScriptRunner;

// As in the timer networks, $n takes the n-th integer and @Rn the n-th slot. CreateGroup is the
// long one: its fourteen integers come from TOrder::Integers, and its two slots are groups that
// receive the characters and the agent groups made.
const std::string kNetworks =
    ElementNetwork("Heat", "Effect=TATNEffectAdjustPlayerHeat $0 $1 $2") +
    ElementNetwork("Notoriety", "Effect=TATNEffectAdjustPlayerNotoriety $0 $1 $2") +
    ElementNetwork("Tourists", "Effect=TATNEffectSetTouristPopulation $0 $1") +
    ElementNetwork("CreateGroup", "Effect=TATNEffectCreateAgentGroup $0 $1 $2 $3 $4 $5 $6 $7 $8 $9 $10 $11 $12 $13 "
                                  "@R0 @R1") +
    ElementNetwork("SendHome", "Effect=TATNEffectSendGroupsHome @R0") +
    ElementNetwork("Preferences", "Effect=TATNEffectChangeAgentPreferences $0 $1 $2 @R0") +
    ElementNetwork("Lock", "Effect=TATNEffectSetSuperAgentLock $0 $1") +
    ElementNetwork("Defeatable", "Effect=TATNEffectSetSuperAgentDefeatable $0 $1") +
    ElementNetwork("Defeated", "Effect=TATNEffectSetSuperAgentDefeated $0 $1") +
    ElementNetwork("CallSuper", "Effect=TATNEffectCallSuperAgent $0") +
    ElementNetwork("LockAct", "Effect=TATNEffectLockActOfInfamy $0 $1") +
    ElementNetwork("Attrition", "Effect=TATNEffectAddAttritionPiece $0 @R0") +
    ElementNetwork("Activity", "Effect=TATNEffectSetRegionActivity $0 $1") +
    ElementNetwork("Mayhem", "Effect=TATNEffectSetGlobalMayhem $0") +
    ElementNetwork("ForceMission", "Effect=TATNEffectForceMissionOnMap");

constexpr uint32_t kAgent = agenttest::kAgent;
// The description the law agencies use for their own agent groups, so that groups made by hand
// here are of the same kind as ordered ones.
constexpr uint32_t kGroup = TEntLawAgency::kAgentGroupDescription;
constexpr uint32_t kSuperAgent = 71010;
constexpr uint32_t kCitizen = 71011;
constexpr uint32_t kAvatar = 71012;
constexpr uint32_t kSpawn = 71013;
constexpr uint32_t kMinion = 71014;
constexpr uint32_t kAct = 71015;
constexpr uint32_t kPiece = 71016;
// Has to match the number at the start of the description name 71017_Lab.desc, which the spawn
// point test adds.
constexpr uint32_t kRoom = 71017;
// Outside the five agencies of the fixture. Most effects answer it with kEffectNotDone, while
// CreateGroup takes it as an order for a group that belongs to no agency.
constexpr int32_t kNoAgency = 7;

// The fourteen parameters of an agent group order.
struct TOrder {
    // The defaults order one ordinary agent for agency 0, with no object, purpose or room asked
    // for. A test changes only the fields it is about.
    int32_t region = 0, count = 1, agent = int32_t(kAgent), spawnType = -1, object = 0, operation = -1,
            group = int32_t(kGroup), removeWeapons = 0, time = 0, threshold = 0, room = 0, preferedObject = 0,
            reason = 0, atDepot = 0;
    // The sequence must follow $0 to $13 of the CreateGroup network. Since all are plain integers,
    // a swapped pair would compile and quietly give the effect a different order.
    std::vector<int32_t> Integers() const {
        return {region,        count, agent,     spawnType, object,         operation, group,
                removeWeapons, time,  threshold, room,      preferedObject, reason,    atDepot};
    }
};

// Joins the world map fixture, which provides the agencies, regions and clock, with the script
// runner that starts and executes the networks.
class WorldMapEffectsTest : public worldmaptest::TWorldMapFixture, protected TScriptRunner {
protected:
    WorldMapEffectsTest() : TScriptRunner(kNetworks) {}
    void SetUp() override {
        TWorldMapFixture::SetUp();
        // The session's own player is kept so that TearDown can put it back; the tests run with
        // mPlayer in its place.
        mSessionLocal = GetGameSession()->GetLocalPlayer();
        mPlayer = new TPlayer(7, true);
        GetGameSession()->SetLocalPlayer(mPlayer);
        // The descriptions must be there before a test makes entities from them or orders them by
        // ID.
        agenttest::AddAgentDescription(kAgent, "");
        agenttest::AddAgentDescription(kSuperAgent, "");
        agenttest::AddGroupDescription(kGroup, "Agent");
        AddDescription(kCitizen, "Character");
        AddDescription(kAvatar, "Dravex");
        AddDescription(kSpawn, "Spawn", "ObjName=Spawn\n---\n---\nSpawnType=0\n");
        // Starts each test with an empty event queue, so that EventNames does not report what the
        // setup raised.
        GetATNManager()->ClearEvents();
    }
    void TearDown() override {
        // The order matters: the scripts stop first, then the objects nothing holds any more are
        // deleted, then the entities go. The session gets its old player back before mPlayer is
        // deleted, or it would be left with a dangling pointer.
        Stop();
        GetATNManager()->DeleteUnheldObjects();
        agenttest::DestroyAllEntitiesAndEvents();
        GetGameSession()->SetLocalPlayer(mSessionLocal);
        TWorldMapFixture::TearDown();
        delete mPlayer;
    }

    // Takes the integers before the slots, the reverse of Start, because most effects here need
    // only integers. The agent is kept in mAgent so that a test can read the slots the effect
    // filled.
    int32_t Run(const char* network, const std::vector<int32_t>& integers = {},
                const std::vector<TATNObject*>& slots = {}) {
        mAgent = Start(network, slots, integers);
        return Execute(mAgent);
    }
    // For calls expected to throw: returns the message of the exception. It leaves mAgent as it
    // was.
    std::string Failure(const char* network, const std::vector<int32_t>& integers,
                        const std::vector<TATNObject*>& slots = {}) {
        return ExecuteForMessage(Start(network, slots, integers));
    }
    // Makes a group resource to pass in a slot and hands it to the manager's dynamic container, so
    // the tests do not delete it. With no members it serves as an empty list for an effect to
    // fill. The template argument picks the character group where a slot needs that type.
    template <class Group = TCEntityGroupATNResource>
    static Group* GroupOf(const std::vector<TEntity*>& members) {
        auto* group = new Group;
        GetATNManager()->mDynamicContainer->AddObject(group);
        for (TEntity* member : members) group->AddMember(member);
        return group;
    }
    static TEntSpawn* MakeSpawn() {
        auto* spawn = dynamic_cast<TEntSpawn*>(
            CreateEntity(kSpawn, TVector3(2.0f, 2.0f, 0.0f), kIdentityOrientation, NewEntityID()));
        // An EXPECT, since the fatal ASSERT macros cannot be used in a function that returns a
        // value. On failure the caller gets null.
        EXPECT_NE(spawn, nullptr);
        if (spawn) spawn->AddToGame(nullptr);
        return spawn;
    }
    static std::vector<TEntAgentGroup*> Groups() {
        std::vector<TEntAgentGroup*> groups;
        TEntAgentGroup::GetInstances().ForEach([&](TEntAgentGroup* group) {
            // A destroyed group can still be among the instances, so it is left out here to keep
            // the counts right.
            if (!group->IsDestroyed()) groups.push_back(group);
        });
        return groups;
    }
    // Returns the pending events in queue order and empties the queue, so each call reports only
    // what came since the last clearing. An event without a name becomes "?", as a string cannot
    // be built from a null pointer.
    std::vector<std::string> EventNames() {
        std::vector<std::string> names;
        for (const TGameEvent& event : GetATNManager()->GetPendingEvents())
            names.push_back(event.GetEvent().mName ? event.GetEvent().mName : "?");
        GetATNManager()->ClearEvents();
        return names;
    }

    TPlayer* mSessionLocal = nullptr;
    TPlayer* mPlayer = nullptr;
    TATNAgent* mAgent = nullptr;
};

// --- Heat, notoriety and tourists ---

TEST_F(WorldMapEffectsTest, AnAbsoluteHeatIsMeasuredAgainstTheHeatThePlayerSees) {
    mAgencies[0]->ChangeHeat(30);
    mAgencies[0]->SetWorldHeat(20);
    GetATNManager()->ClearEvents();
    // The integers are the amount, the agency and whether the amount is relative. Here 40 is
    // absolute: the player sees 30 + 20 = 50, so the agency's own heat changes by -10, from 30 to
    // 20.
    EXPECT_EQ(Run("Heat", {40, 0, 0}), kEffectDone);
    EXPECT_EQ(mAgencies[0]->GetHeatLevel(), 20) << "changed by 40 - min(100, 30 + 20)";
    EXPECT_EQ(EventNames(), std::vector<std::string>{"EVENT_HEAT_CHANGE"});

    mAgencies[1]->ChangeHeat(90);
    mAgencies[1]->SetWorldHeat(50);
    // The sum 90 + 50 = 140 is cut to 100 before the subtraction, so the change is 60 - 100 = -40.
    // Without the cap it would be -80 and leave 10.
    EXPECT_EQ(Run("Heat", {60, 1, 0}), kEffectDone);
    EXPECT_EQ(mAgencies[1]->GetHeatLevel(), 50) << "the seen heat is capped at 100: 90 - 40";

    // Agency -1 means all of them, and a relative amount is simply added: 20 + 15 = 35, 50 + 15 =
    // 65, and 15 for the three that had none.
    EXPECT_EQ(Run("Heat", {15, -1, 1}), kEffectDone);
    const int32_t expected[5] = {35, 65, 15, 15, 15};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(mAgencies[i]->GetHeatLevel(), expected[i]) << i;
    EXPECT_EQ(Run("Heat", {15, kNoAgency, 1}), kEffectNotDone);
}

TEST_F(WorldMapEffectsTest, NotorietyChangesOneOrAllAgenciesAndTouristsGoToOne) {
    mAgencies[2]->ChangeNotoriety(30);
    // Absolute notoriety is reached directly, 30 to 20, with no world share to take into account
    // as there is for heat.
    EXPECT_EQ(Run("Notoriety", {20, 2, 0}), kEffectDone);
    EXPECT_EQ(mAgencies[2]->GetNotorietyLevel(), 20);
    EXPECT_EQ(Run("Notoriety", {5, -1, 1}), kEffectDone);
    // Agency 2 goes from 20 to 25 and the others from 0 to 5.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(mAgencies[i]->GetNotorietyLevel(), i == 2 ? 25 : 5) << i;
    EXPECT_EQ(Run("Notoriety", {5, kNoAgency, 1}), kEffectNotDone);

    // The population comes first and the agency second.
    EXPECT_EQ(Run("Tourists", {9, 3}), kEffectDone);
    EXPECT_EQ(mAgencies[3]->GetDesiredTouristPopulation(), 9);
    EXPECT_EQ(Run("Tourists", {9, kNoAgency}), kEffectNotDone);
}

// --- Agent groups ---

TEST_F(WorldMapEffectsTest, AGroupWithoutAnAgencyHasOneToSevenAgentsAndStaysWithoutASpawnPoint) {
    // The count is held between one and seven: 12 gives 7 members and 0 gives 1.
    for (auto [count, members] : {std::pair{12, 7u}, std::pair{0, 1u}}) {
        TOrder order;
        order.region = kNoAgency;
        order.count = count;
        // The effect reports failure for want of a spawn point, yet the group and its members have
        // been made and remain, as the checks below show.
        EXPECT_EQ(Run("CreateGroup", order.Integers()), kEffectNotDone) << "no spawn point";
        std::vector<TEntAgentGroup*> groups = Groups();
        ASSERT_EQ(groups.size(), 1u) << count;
        EXPECT_EQ(groups[0]->GetMembers().size(), members) << count;
        // Clears the group away so that the next round again finds exactly one.
        agenttest::DestroyAllEntitiesAndEvents();
    }
}

TEST_F(WorldMapEffectsTest, AGroupWithoutAnAgencyArrivesThroughASpawnPointWithItsPreferences) {
    TEntSpawn* spawn = MakeSpawn();
    // The arrivals wait as passengers in the spawn point's transport, so the test needs one to
    // look into.
    ASSERT_NE(spawn->GetTransport(), nullptr);
    auto* room = static_cast<TEntRoomDescription*>(worldtest::AddDescriptionText(
        "ObjType=Room\nObjName=Lab\n---\n---\nRoomType=Corridor\nUnitCost=100\n---\n", "71017_Lab.desc"));
    TOrder order;
    order.region = kNoAgency;
    order.count = 3;
    order.operation = kPurposeRetrieve;
    order.threshold = 40;
    order.time = 120;
    order.room = int32_t(kRoom);
    order.preferedObject = 555;
    order.reason = 4;
    // Both lists start empty; the effect adds the characters to the first and the group to the
    // second.
    auto* characters = GroupOf<TCCharacterGroupATNResource>({});
    auto* groups = GroupOf({});
    EXPECT_EQ(Run("CreateGroup", order.Integers(), {characters, groups}), kEffectDone);
    ASSERT_EQ(groups->GetSize(), 1);
    auto* group = dynamic_cast<TEntAgentGroup*>(groups->GetMember(0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(characters->GetSize(), 3);
    EXPECT_EQ(spawn->GetTransport()->GetPassengers().size(), 3u);
    EXPECT_TRUE(group->HasPurpose(kPurposeRetrieve));
    EXPECT_FLOAT_EQ(group->GetThreshold(kPurposeRetrieve), 40.0f);
    // Only the ordered purpose gets the threshold of 40. The one for investigating stays at
    // FLT_MAX, out of reach of any ordinary value.
    EXPECT_FLOAT_EQ(group->GetThreshold(kPurposeInvestigate), FLT_MAX);
    EXPECT_FLOAT_EQ(group->GetMissionTime(), 120.0f);
    // The order names a room by its description ID, but the group stores the room type found in
    // that description.
    EXPECT_EQ(group->GetPreferedRoomType(), room->mRoomType);
    EXPECT_EQ(group->GetPreferedObjectID(), 555u);
    EXPECT_EQ(group->GetPreferedObjectInteractionReason(), 4);
}

TEST_F(WorldMapEffectsTest, AnAgencysGroupKeptAtTheDepotLooksForTheItemsOfTheStolenObject) {
    TOrder order;
    order.region = 1;
    order.count = 2;
    order.object = 337;
    // Keeps the new group with its agency, so this order succeeds although the test has made no
    // spawn point.
    order.atDepot = 1;
    auto* characters = GroupOf<TCCharacterGroupATNResource>({});
    auto* groups = GroupOf({});
    EXPECT_EQ(Run("CreateGroup", order.Integers(), {characters, groups}), kEffectDone);
    ASSERT_EQ(mAgencies[1]->GetAgentGroups().size(), 1u) << "kept in the agency's list, not dispatched";
    TEntAgentGroup* group = mAgencies[1]->GetAgentGroups()[0];
    EXPECT_EQ(group->GetMembers().size(), 2u);
    // Object 337 brings the items 1, 2 and 3 with it, and the group looks for the object itself as
    // well.
    for (uint32_t item : {1u, 2u, 3u, 337u}) EXPECT_TRUE(group->FindInterestingItem(item)) << item;
    EXPECT_EQ(characters->GetSize(), 2);
    ASSERT_EQ(groups->GetSize(), 1);
    EXPECT_EQ(groups->GetMember(0), group);

    order.object = 339;
    // Run without the two lists, which shows that the effect can do without them.
    EXPECT_EQ(Run("CreateGroup", order.Integers()), kEffectDone);
    ASSERT_EQ(mAgencies[1]->GetAgentGroups().size(), 2u);
    // Item 1 belongs to the search for 337 only; an order for 339 does not bring it in.
    EXPECT_FALSE(mAgencies[1]->GetAgentGroups()[1]->FindInterestingItem(1));
}

TEST_F(WorldMapEffectsTest, PlainCharactersComeThroughASpawnPointAndALoneDravexIsThePlayers) {
    TOrder order;
    // kCitizen is described as a plain Character and not as an agent, which sends the order down a
    // different path: region 0 has an agency, but a spawn point is still needed.
    order.agent = int32_t(kCitizen);
    order.count = 2;
    // Here nothing is left behind on failure, unlike an order for agents without an agency, whose
    // group stays.
    EXPECT_EQ(Run("CreateGroup", order.Integers()), kEffectNotDone) << "no spawn point: nothing made";
    EXPECT_TRUE(Groups().empty());

    TEntSpawn* spawn = MakeSpawn();
    auto* characters = GroupOf<TCCharacterGroupATNResource>({});
    auto* groups = GroupOf({});
    EXPECT_EQ(Run("CreateGroup", order.Integers(), {characters, groups}), kEffectDone);
    EXPECT_EQ(characters->GetSize(), 2);
    EXPECT_EQ(groups->GetSize(), 0) << "plain characters make no group";
    EXPECT_EQ(spawn->GetTransport()->GetPassengers().size(), 2u);
    // Citizens do not touch the player's Dravex, so the ID is still 0 before the next order.
    EXPECT_EQ(mPlayer->GetDravexEntityID(), 0u);

    order.agent = int32_t(kAvatar);
    order.count = 1;
    MakeSpawn(); // the first is busy with its passengers
    // A new list, so that its size counts the avatar alone and not the two citizens before it.
    characters = GroupOf<TCCharacterGroupATNResource>({});
    EXPECT_EQ(Run("CreateGroup", order.Integers(), {characters}), kEffectDone);
    ASSERT_EQ(characters->GetSize(), 1);
    // A single character of the Dravex kind is made the local player's own, by its entity ID.
    EXPECT_EQ(mPlayer->GetDravexEntityID(), characters->GetMember(0)->GetEntityID());

    // An agent ID without a description throws, where a missing spawn point only gives
    // kEffectNotDone.
    order.agent = 999999;
    EXPECT_EQ(Failure("CreateGroup", order.Integers()), "Invalid Agent ID 999999");
}

TEST_F(WorldMapEffectsTest, GroupsSentHomeLeaveAndPreferencesChangeForGroupsOnly) {
    TEntAgentGroup* first = agenttest::MakeGroup(kGroup);
    TEntAgentGroup* second = agenttest::MakeGroup(kGroup);
    TEntAgentGroup* staying = agenttest::MakeGroup(kGroup);
    TEntAgent* agent = agenttest::MakeAgent(TVector3(0, 0, 0));
    // The agent stands in for its group in the list below: first is reached through this member,
    // second is listed itself, and staying is not listed at all.
    first->AddMember(agent);
    second->AddMember(agenttest::MakeAgent(TVector3(0, 0, 0)));
    staying->AddMember(agenttest::MakeAgent(TVector3(0, 0, 0)));
    for (TEntAgentGroup* group : {first, second, staying}) {
        ASSERT_NE(group->GetLeader(), nullptr);
        // Gives every group a mission time and a preferred object, so that the reset of the two
        // sent home, and the lack of one for the third, can be seen.
        group->SetMissionTime(300.0f);
        group->SetPreferedObject(44, 2);
    }
    EXPECT_EQ(Run("SendHome", {}, {nullptr}), kEffectDone) << "an empty list";
    // The list mixes an agent, a group and a citizen. The agent leads to its group, and the
    // citizen, who has none, does no harm.
    EXPECT_EQ(Run("SendHome", {}, {GroupOf({agent, second, Make(kCitizen)})}), kEffectDone);
    for (TEntAgentGroup* group : {first, second}) {
        EXPECT_EQ(group->GetMissionTime(), 0.0f);
        EXPECT_EQ(group->GetPreferedRoomType(), 21);
        EXPECT_EQ(group->GetPreferedObjectID(), 0u);
        EXPECT_TRUE(group->ShouldLeave());
    }
    EXPECT_EQ(staying->GetMissionTime(), 300.0f);
    EXPECT_FALSE(staying->ShouldLeave());

    // The integers are the room, the object and the reason. Unlike SendHome, this effect does not
    // go from an agent to its group, so only staying changes.
    EXPECT_EQ(Run("Preferences", {0, 81, 5}, {GroupOf({staying, agent})}), kEffectDone);
    EXPECT_EQ(staying->GetPreferedObjectID(), 81u);
    EXPECT_EQ(staying->GetPreferedObjectInteractionReason(), 5);
    EXPECT_EQ(staying->GetPreferedRoomType(), -1) << "PreferedRoom 0 leaves the room type";
    // Still 0 from being sent home, not 81.
    EXPECT_EQ(first->GetPreferedObjectID(), 0u) << "an agent in the list is not its group";
    EXPECT_EQ(Run("Preferences", {0, 81, 5}, {nullptr}), kEffectDone);
}

// --- Super agents ---

TEST_F(WorldMapEffectsTest, SuperAgentFlagsAreSetPerAgency) {
    struct {
        const char* network;
        // A pointer to the getter that goes with each effect, so that one loop can check all three
        // flags.
        bool (TEntLawAgency::*flag)() const;
    } const cases[] = {{"Lock", &TEntLawAgency::IsSuperAgentLocked},
                       {"Defeatable", &TEntLawAgency::IsSuperAgentDefeatable},
                       {"Defeated", &TEntLawAgency::IsSuperAgentDefeated}};
    for (const auto& c : cases) {
        // The flag is passed as 5 to show that a value other than 1 also sets it; 0 clears it.
        EXPECT_EQ(Run(c.network, {2, 5}), kEffectDone) << c.network;
        EXPECT_TRUE((mAgencies[2]->*c.flag)()) << c.network;
        EXPECT_EQ(Run(c.network, {2, 0}), kEffectDone) << c.network;
        EXPECT_FALSE((mAgencies[2]->*c.flag)()) << c.network;
        EXPECT_EQ(Run(c.network, {kNoAgency, 1}), kEffectNotDone) << c.network;
    }
}

TEST_F(WorldMapEffectsTest, ASuperAgentIsCalledOnlyWhenAvailable) {
    AddDescription(1560, "LawAgency", "SuperAgentID=" + std::to_string(kSuperAgent) + "\n");
    auto* agency = dynamic_cast<TEntLawAgency*>(Make(1560));
    // Frees region 3 for the agency made above. With two agencies there, the call could reach the
    // one that has no kSuperAgent.
    mAgencies[3]->SetRegion(-1);
    agency->SetRegion(3);
    // A call makes the super agent's group and its agent (which the agency
    // then drops here, having no spawn point for them); a refused call makes
    // no entity at all.
    auto entitiesMadeBy = [&](const std::vector<int32_t>& region) {
        // Entity IDs are handed out in sequence, so the gap between two of them counts the
        // entities made in between. If this one is 100 and two entities take 101 and 102, the next
        // is 103, and 103 - 100 - 1 = 2.
        uint32_t before = NewEntityID();
        // A refused call still counts as done; only an unknown agency gives kEffectNotDone. The
        // return value therefore cannot tell a refusal from a call, which is why the entities are
        // counted.
        EXPECT_EQ(Run("CallSuper", region), region[0] == kNoAgency ? kEffectNotDone : kEffectDone);
        return NewEntityID() - before - 1;
    };
    struct {
        bool locked, defeated;
    } const refused[] = {{true, false}, {false, true}};
    // One flag at a time, to show that either is enough to refuse the call.
    for (const auto& c : refused) {
        agency->SetSuperAgentLocked(c.locked);
        agency->SetSuperAgentDefeated(c.defeated);
        EXPECT_EQ(entitiesMadeBy({3}), 0u) << c.locked << c.defeated;
    }
    agency->SetSuperAgentLocked(false);
    agency->SetSuperAgentDefeated(false);
    // The super agent alone in one of the agency's groups is out already.
    TEntAgentGroup* out = agenttest::MakeGroup(kGroup);
    // Made from kSuperAgent, the description the agency names as its super agent; it is by this
    // that the agency finds it is out.
    out->AddMember(agenttest::MakeAgent(TVector3(0, 0, 0), kSuperAgent));
    agency->AddAgentGroup(out);
    EXPECT_EQ(entitiesMadeBy({3}), 0u) << "already out";
    // Once the group is off the agency's list nothing stands in the way, and the same call goes
    // through.
    agency->RemoveAgentGroup(out);
    EXPECT_EQ(entitiesMadeBy({3}), 2u) << "the group and its super agent";
    EXPECT_EQ(entitiesMadeBy({kNoAgency}), 0u);
}

// --- Acts, attrition, regions and mayhem ---

TEST_F(WorldMapEffectsTest, LockingARunningActAbortsAndEndsItAndUnlockingWaitsForThresholds) {
    AddMinion(kMinion, "ChanceOfPerishing=0\nPerishModifier=0\n");
    AddDescription(kAct, "ActOfInfamy", "RegionID=50000\nDuration=100\n");
    auto* act = dynamic_cast<TEntActOfInfamy*>(Make(kAct));
    ASSERT_NE(act, nullptr);
    act->AddToGame(mPlayer);
    // Act 0 throws, while an ID that matches no act, as on the next line, is accepted and changes
    // nothing.
    EXPECT_EQ(Failure("LockAct", {0, 1}), "_NULL act passed to Lock Act Of Infamy");
    EXPECT_EQ(Run("LockAct", {int32_t(kAct) + 1, 1}), kEffectDone);
    EXPECT_FALSE(act->IsLocked()) << "no act of that description";

    // The act can start only with a minion in its region, and Region(0) is the one with the ID
    // 50000 that the description names.
    Arrive(Region(0), kMinion);
    ASSERT_TRUE(act->CanStart());
    act->BeginAct();
    // Drops the events of the start, so that those found below come from the lock.
    GetATNManager()->ClearEvents();
    EXPECT_EQ(Run("LockAct", {int32_t(kAct), 1}), kEffectDone);
    EXPECT_TRUE(act->IsLocked());
    EXPECT_NE(act->GetState(), TEntActOfInfamy::Running);
    std::vector<std::string> events = EventNames();
    auto aborted = std::find(events.begin(), events.end(), "EVENT_MISSION_ABORTED");
    auto ended = std::find(events.begin(), events.end(), "EVENT_MISSION_ENDED");
    ASSERT_NE(aborted, events.end());
    ASSERT_NE(ended, events.end());
    // Both iterators point into the same list in queue order, so this checks that the abort is
    // announced before the end. The two ASSERTs above make sure that both events were found.
    EXPECT_LT(aborted, ended);

    EXPECT_EQ(Run("LockAct", {int32_t(kAct), 0}), kEffectDone);
    EXPECT_FALSE(act->IsLocked());
    // Unlocking does not resume the aborted act; it has to meet its thresholds again.
    EXPECT_EQ(act->GetState(), TEntActOfInfamy::WaitingForThresholds);
}

// A rule that unlocks an act while it runs (one never locked) changes
// nothing: the act runs to its end in the entity pass and lets its region go.
TEST_F(WorldMapEffectsTest, UnlockingARunningActLeavesItToRunToItsEnd) {
    AddMinion(kMinion, "ChanceOfPerishing=0\nPerishModifier=0\n");
    AddDescription(kAct, "ActOfInfamy", "RegionID=50000\nDuration=10\nDelayBetweenCompletions=2\n");
    auto* act = dynamic_cast<TEntActOfInfamy*>(Make(kAct));
    ASSERT_NE(act, nullptr);
    act->AddToGame(mPlayer);
    Arrive(Region(0), kMinion);
    ASSERT_TRUE(act->CanStart());
    act->BeginAct();
    EXPECT_EQ(Run("LockAct", {int32_t(kAct), 0}), kEffectDone);
    // Without this case an unlock could throw a running act back to waiting, as happens to a
    // locked one in the test above, while its region still held it.
    EXPECT_EQ(act->GetState(), TEntActOfInfamy::Running);
    EXPECT_EQ(Region(0)->GetCurrentAct(), act);
    // Eleven steps of one second go past the duration of 10. The entity pass has to follow each
    // step, as the act moves on there and not with the clock alone.
    for (int second = 0; second < 11; ++second) {
        mClock.Step(1.0);
        ProcessEntities();
    }
    EXPECT_EQ(act->GetCompleted(), 1);
    EXPECT_FALSE(Region(0)->HasCurrentAct()) << "the region is free for another act";
}

TEST_F(WorldMapEffectsTest, AnAttritionPieceStandsAtItsPositionAndBurdensItsRegion) {
    AddDescription(kPiece, "WorldAttrition",
                   "Position=120,-40\nRegion=2\nJusticeModifier=6\nAOITimeModifier=7\nAOIRiskModifier=8\n");
    TEntWorldRegion* region = Region(2);
    // The modifiers are read before the piece is added, so the checks measure what it adds
    // whatever the region started with.
    const int32_t justice = region->GetJusticeModifier(), risk = region->GetActRiskModifier();
    const int32_t time = region->GetActTimeModifier();
    EXPECT_EQ(Run("Attrition", {int32_t(kPiece)}), kEffectDone);
    // No slot was passed in; the effect puts the new piece into slot 0 of the agent that Run kept.
    auto* piece = dynamic_cast<TEntWorldAttrition*>(Entity(mAgent, 0));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->GetPosition().x, 120.0f);
    EXPECT_EQ(piece->GetPosition().y, -40.0f);
    // The description gives only x and y, and the height comes out as 0.
    EXPECT_EQ(piece->GetPosition().z, 0.0f);
    EXPECT_EQ(piece->GetRegion(), region);
    EXPECT_EQ(region->GetJusticeModifier(), justice + 6);
    EXPECT_EQ(region->GetActTimeModifier(), time + 7);
    EXPECT_EQ(region->GetActRiskModifier(), risk + 8);
    EXPECT_EQ(Failure("Attrition", {424242}), "Unknown Attrition Piece 424242");
}

TEST_F(WorldMapEffectsTest, RegionActivityIsSetByRegionID) {
    Region(3)->AddRequested(kMinion); // an empty region answers Empty
    // The effect takes the region's ID, counted from kFirstRegion, and not the index that Region()
    // uses.
    EXPECT_EQ(Run("Activity", {int32_t(kFirstRegion) + 3, TEntWorldRegion::Plotting}), kEffectDone);
    EXPECT_EQ(Region(3)->GetActivity(), TEntWorldRegion::Plotting);
    EXPECT_EQ(Run("Activity", {0, TEntWorldRegion::Plotting}), kEffectNotDone) << "region 0 names none";
    // An ID that is neither 0 nor a known region throws, whereas 0 is answered quietly with
    // kEffectNotDone.
    EXPECT_EQ(Failure("Activity", {12345, 0}), "Could not find region");
}

TEST_F(WorldMapEffectsTest, GlobalMayhemMakesEveryAgencyMadAndAgentsThreatening) {
    TEntAgentGroup* agents = agenttest::MakeGroup(kGroup);
    agenttest::AddGroupDescription(TEntLawAgency::kTouristGroupDescription, "Tourist");
    // A group of another kind, whose member must keep its rating while the agent's goes up.
    TEntAgentGroup* tourists = agenttest::MakeGroup(TEntLawAgency::kTouristGroupDescription);
    TEntAgent* agent = agenttest::MakeAgent(TVector3(0, 0, 0));
    TEntAgent* tourist = agenttest::MakeAgent(TVector3(0, 0, 0));
    agents->AddMember(agent);
    tourists->AddMember(tourist);
    // Read before the effect runs, as it is also the value expected after mayhem ends. It serves
    // for the tourist too, since both characters are made from the same description.
    const float before = agent->GetRating(2);
    EXPECT_EQ(Run("Mayhem", {1}), kEffectDone);
    for (TEntLawAgency* agency : mAgencies) EXPECT_TRUE(agency->IsGoneMad());
    EXPECT_EQ(agent->GetRating(2), 1000.0f);
    EXPECT_EQ(tourist->GetRating(2), before) << "only Agent-kind groups";
    EXPECT_EQ(Run("Mayhem", {0}), kEffectDone);
    for (TEntLawAgency* agency : mAgencies) EXPECT_FALSE(agency->IsGoneMad());
    // Ending the mayhem restores the old rating and does not leave 1000 behind.
    EXPECT_EQ(agent->GetRating(2), before);
    // The element takes no parameters, and only its result is checked.
    EXPECT_EQ(Run("ForceMission"), kEffectDone);
}

} // namespace
