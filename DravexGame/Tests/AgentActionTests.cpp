// Agent actions: the type table, the scores the actions give, the check-out
// walk's choice of room, the record of a running action inside its
// behaviour, and the cash a theft takes from a strong room.
#include "DravexGame/AI/Agent/AgentActionsCombat.h"
#include "DravexGame/AI/Agent/AgentActionsDoor.h"
#include "DravexGame/AI/Agent/AgentActionsGroup.h"
#include "DravexGame/AI/Agent/AgentActionsObject.h"
#include "DravexGame/AI/Agent/AgentActionsSearch.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/World/LayoutSectionsPending.h"

#include <memory>

namespace {

using namespace agenttest;
using chartest::ReadText;
using chartest::WriteText;

constexpr uint32_t kCatwalk = 1013;
constexpr uint32_t kDoor = 4000;

struct TSessionPlayers : enttest::TEntityFixture {
    using TEntityFixture::EnsurePlayers;
};

class AgentActionTest : public roomtest::TRoomFixture {
protected:
    void SetUp() override {
        MakeGrid(12, 12);
        mMadePlayers = GetGameSession()->GetPlayers().empty();
        TSessionPlayers::EnsurePlayers();
        AddRoomDescription(kCatwalk, "HangarCatwalk");
        AddAgentDescription(kAgent, "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        AddGroupDescription(kAgentGroup, "Agent");
        AddGroupDescription(kTouristGroup, "Tourist");
    }
    void TearDown() override {
        DestroyAllEntitiesAndEvents();
        roomtest::TRoomFixture::TearDown();
        ResetLayoutSectionsPending();
        if (mMadePlayers)
            GetGameSession()->DestroyPlayers();
        else
            GetGameSession()->SetLocalPlayer(GetGameSession()->FindPlayer(1));
    }
    TEntAgent* AgentInGroup(const TVector3& position) {
        TEntAgentGroup* group = MakeGroup();
        TEntAgent* agent = MakeAgent(position);
        group->AddMember(agent);
        return agent;
    }
    static TVector3 At(int column, int row) { return TVector3(2.0f * float(column), 2.0f * float(row), 0.0f); }
    bool mMadePlayers = false;
};

TEST_F(AgentActionTest, EveryTypeButTwentyEightMakesAnActionOfItsRow) {
    for (int32_t type = 0; type <= 53; ++type) {
        std::unique_ptr<TAgentAction> action(CreateAgentAction(type));
        if (type < 1 || type > 52 || type == 28) {
            EXPECT_EQ(action, nullptr) << type;
            continue;
        }
        ASSERT_NE(action, nullptr) << type;
        EXPECT_EQ(action->GetType(), type);
        EXPECT_STREQ(action->GetName(), GetAgentActionName(type));
        EXPECT_EQ(action->IsSpecialAbility(), type >= 43 && type <= 47) << type;
    }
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
    wander->SetPriorities(0.2f, 0.6f);
    EXPECT_FLOAT_EQ(wander->GetPriority(0.0f), 0.2f);
    EXPECT_FLOAT_EQ(wander->GetPriority(0.5f), 0.4f);
}

TEST_F(AgentActionTest, ScoresOfFightingDoorsAndFollowing) {
    EXPECT_FLOAT_EQ(TAgentActionKillMinion::ScoreForValue(25.0f), 1.0f);
    EXPECT_FLOAT_EQ(TAgentActionKillMinion::ScoreForValue(-3.0f), 0.005f);
    EXPECT_FLOAT_EQ(TAgentActionKillMinion::ScoreForValue(10.0f), 0.5f);
    EXPECT_FLOAT_EQ(TAgentActionEscapeRoom::ScoreForDanger(40.0f, 100.0f), 0.4f);
    EXPECT_FLOAT_EQ(TAgentActionEscapeRoom::ScoreForDanger(40.0f, 30.0f), 1.0f);
    EXPECT_FLOAT_EQ(TAgentActionFollowLeader::ScoreForDistanceSquared(25.0f), 0.75f);
    EXPECT_FLOAT_EQ(TAgentActionFollowLeader::ScoreForDistanceSquared(144.0f), 1.0f);
    EXPECT_FLOAT_EQ(TAgentActionWaitForLeader::ScoreForTravel(3.0f, 12.0f), 0.9f);
    EXPECT_FLOAT_EQ(TAgentActionWaitForLeader::ScoreForTravel(3.0f, 20.0f), 1.0f);
    EXPECT_FLOAT_EQ(TAgentActionWaitForLeader::ScoreForTravel(3.0f, 7.0f), 0.0f);
    EXPECT_FLOAT_EQ(TAgentActionWaitForLeader::ScoreForTravel(0.0f, 20.0f), 0.0f) << "an agent not on its way";

    EXPECT_FLOAT_EQ(TAgentActionCheckBehindDoor::ScoreForAttempts(0) / 200.0f, 1.0f);
    EXPECT_FLOAT_EQ(TAgentActionCheckBehindDoor::ScoreForAttempts(4) / 200.0f, 0.6f);
    EXPECT_FLOAT_EQ(TAgentActionCheckBehindDoor::ScoreForAttempts(10) / 200.0f, 0.00005f);
    EXPECT_FLOAT_EQ(TAgentActionCheckBehindDoor::ScoreForAttempts(14) / 200.0f, 0.00005f);
    EXPECT_EQ(TAgentActionCheckBehindDoor::GetBreakThroughChance(3.0f, 20), 5);
    EXPECT_EQ(TAgentActionCheckBehindDoor::GetBreakThroughChance(50.0f, 20), 30);

    TEntAgent* agent = AgentInGroup(At(1, 1));
    EXPECT_EQ(TAgentActionCheckBehindDoor::GetNoticeChance(agent, 5), 10) << "no agency and no purpose";
    agent->GetGroup()->AddOperation(kPurposeSabotage);
    EXPECT_EQ(TAgentActionCheckBehindDoor::GetNoticeChance(agent, 5), 25);
    agent->GetGroup()->AddOperation(kPurposeRetrieve);
    EXPECT_EQ(TAgentActionCheckBehindDoor::GetNoticeChance(agent, 5), 65) << "Retrieve outweighs the others";
}

TEST_F(AgentActionTest, CheckOutAreaWalksToTheEdgeOfTheOneInterestingRoom) {
    MakeRoom(1, 6, 1, 6, kCatwalk);
    TEntAgent* agent = AgentInGroup(At(1, 1));
    agent->AddModifier(0, 1.0f);
    TEntAgentGroup* group = agent->GetGroup();
    // 5 + 20 + 40 for the room, 85 for the uninvestigated thing in it.
    TEntAgent* thing = MakeAgent(At(5, 5));
    thing->SetRating(0, 85.0f);
    TAgentMemory* memory = group->GetMemory();
    TGridTile* edge = Tile(2, 1);
    group->ExplorePosition(edge->mCentre);
    memory->AddObject(thing);
    ASSERT_EQ(memory->GetRoomEntries().size(), 1u);
    const float modifiers[3] = {1.0f, 0.0f, 0.0f};
    ASSERT_FLOAT_EQ(memory->GetRoomEntries()[0]->GetRoomInterest(modifiers), 150.0f);

    TAgentActionCheckOutArea action;
    EXPECT_FLOAT_EQ(action.Evaluate(agent), 0.75f);
    EXPECT_EQ(action.GetTarget(), edge);
    action.Start(agent);
    EXPECT_TRUE(agent->HasActions());
    EXPECT_FALSE(action.IsFinished(agent)) << "the edge still borders unexplored ground";
    for (int direction = 0; direction < 8; direction += 2)
        if (TGridTile* next = GetWorldGrid().GetNeighbourTile(edge, direction)) group->ExplorePosition(next->mCentre);
    EXPECT_TRUE(action.IsFinished(agent)) << "nothing is left to see from there";
}

TEST_F(AgentActionTest, ARunningDoorCheckSavesInsideItsBehaviourAndResumes) {
    worldtest::AddDescriptionText("ObjType=Door\nObjName=Door\n---\nHealth=100\n---\n---\n---\n", "04000_Door.desc");
    TEntity* door = CreateEntity(kDoor, At(4, 4), kIdentityOrientation, NewEntityID());
    ASSERT_NE(door, nullptr);
    door->AddToGame(nullptr);
    TEntAgent* agent = AgentInGroup(At(1, 1));
    char text[256];
    std::snprintf(text, sizeof text,
                  "StartAction=8,0.100000,0.900000\nDoorState=3\nStandPos=8.000000, 6.000000, 0.000000\n"
                  "WaitTimer=2.500000\nDoor=%u\nCurrentBest=0.500000\n",
                  door->GetEntityID());
    TAgentBehaviour behaviour;
    ReadText(text, [&](TAsciiInFilter& in) { EXPECT_TRUE(behaviour.Load(in)); });
    ASSERT_TRUE(behaviour.PostLoad());
    auto* check = dynamic_cast<TAgentActionCheckBehindDoor*>(behaviour.GetCurrentAction());
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetDoorState(), TAgentActionCheckBehindDoor::kTryLock);
    EXPECT_EQ(check->GetDoor(), door);
    EXPECT_FLOAT_EQ(check->GetMinPriority(), 0.1f);
    EXPECT_EQ(WriteText([&](TAsciiOutFilter& out) { behaviour.Save(out); }), text);

    // A target of the wrong kind fails when the references are resolved.
    std::snprintf(text, sizeof text, "StartAction=8,0,1\nDoor=%u\nCurrentBest=0\n", agent->GetEntityID());
    TAgentBehaviour wrong;
    ReadText(text, [&](TAsciiInFilter& in) { EXPECT_TRUE(wrong.Load(in)); });
    EXPECT_FALSE(wrong.PostLoad());
}

TEST_F(AgentActionTest, ASavedActionWithoutAClassFailsTheLoad) {
    for (const char* text : {"StartAction=28,0,1\nCurrentBest=0\n", "StartAction=53,0,1\nCurrentBest=0\n",
                             "StartAction=0,0,1\nCurrentBest=0\n"}) {
        TAgentBehaviour behaviour;
        ReadText(text, [&](TAsciiInFilter& in) { EXPECT_FALSE(behaviour.Load(in)) << text; });
        EXPECT_EQ(behaviour.GetCurrentAction(), nullptr);
    }
}

class AgentTheftTest : public minionstest::TMinionFixture {};

TEST_F(AgentTheftTest, AGoldStackGivesUpItsRoomsCashUpToWhatTheAgentMaySteal) {
    AddDescription(50, "StrongRoom");
    TEntStrongRoom* room = MakeStrongRoom(50, MakeLocalPlayer(), 4, 1200);
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->GetMoney(), 1200);
    TEntity* stack = nullptr;
    for (TGridTile* tile : room->GetTiles())
        if (tile->mOccupant && tile->mOccupant->GetEntityType() == ET_GoldStack) stack = tile->mOccupant;
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(TakeCashUnderGoldStack(stack, 500), 500);
    EXPECT_EQ(room->GetMoney(), 700);
    EXPECT_EQ(TakeCashUnderGoldStack(stack, 5000), 700) << "no more than the room holds";
    EXPECT_EQ(room->GetMoney(), 0);
}

} // namespace
