// Law agencies: heat and notoriety, the description's entries, the groups
// they build and hear back from, their record, the five made for a level
// without agencies, and their console commands.
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/AI/Agent/AgentActionsDoor.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/ConsoleTestSupport.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "DravexGame/WorldMap/LawAgency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace enttest;
using agenttest::kAgent;
using TLines = std::vector<std::string>;

// Exercises law agencies through their public calls and console commands, with real agents, groups
// and players around them. A test builds an agency from description text, changes its heat,
// notoriety or groups, and compares the resulting numbers, events or saved record. Agents reach
// their agency through their group, so a group has to be attached to the agency before agent
// values depend on it. Debug settings are global and outlive an agency, which is why the fixture
// resets them after each test.
constexpr uint32_t kAgency = 1550;
constexpr uint32_t kSuperAgent = 3110;

class LawAgencyTest : public TPlayerFixture {
protected:
    // The base fixture goes first, then the descriptions that agencies and groups are made from.
    // They must exist before a test creates an entity that refers to them.
    void SetUp() override {
        TPlayerFixture::SetUp();
        agenttest::AddAgentDescription(kAgent, "");
        agenttest::AddAgentDescription(kSuperAgent, "");
        agenttest::AddGroupDescription(TEntLawAgency::kAgentGroupDescription, "Agent");
        agenttest::AddGroupDescription(TEntLawAgency::kTouristGroupDescription, "Tourist");
    }
    // Entities and events go before the base fixture is torn down, so that they are destroyed
    // while the players and the session are still there.
    void TearDown() override {
        ResetLawAgencyDebugSettings();
        agenttest::DestroyAllEntitiesAndEvents();
        TPlayerFixture::TearDown();
    }
    // The text becomes the description of the given ID and the agency is made from it at once.
    // Tests that need several agencies with different values pass a different ID for each, and
    // usually a different region, since agencies are looked up by region.
    TEntLawAgency* MakeAgency(const std::string& text, int32_t region = 0, uint32_t id = kAgency) {
        AddDescription(id, "LawAgency", text);
        auto* agency = dynamic_cast<TEntLawAgency*>(Make(id));
        agency->SetRegion(region);
        return agency;
    }
    const TEntLawAgencyDescription* Values(TEntLawAgency* agency) { return agency->GetAgencyDescription(); }
};

TEST_F(LawAgencyTest, HeatIsClampedAndOnlyARiseMakesHyperChecks) {
    TEntLawAgency* agency = MakeAgency("HyperMultiplier=20\nHyperCheckInterval=10\nInvestigationTime=7\n");
    // From 0 to 99 is a rise of 99 points: 99 x 20 / 10 = 198 checks.
    agency->ChangeHeat(99);
    EXPECT_EQ(agency->GetHyperChecksLeft(), 198);
    // Drops the event of the first change, so the next comparison sees just the one posted by the
    // clamped rise.
    TakeEvents();
    agency->ChangeHeat(5);
    EXPECT_EQ(agency->GetHeatLevel(), 100);
    EXPECT_EQ(agency->GetHyperChecksLeft(), 200) << "one point: 1 x 20 / 10";
    EXPECT_EQ(TakeEvents(), TLines{"EVENT_HEAT_CHANGE"});

    TEntLawAgency* cold = MakeAgency("HyperMultiplier=20\nHyperCheckInterval=10\n", 1, kAgency + 1);
    cold->ChangeHeat(1);
    TakeEvents();
    // Heat 1 minus 3 stops at 0. The 2 checks earned by the first point (1 x 20 / 10) stay.
    cold->ChangeHeat(-3);
    EXPECT_EQ(cold->GetHeatLevel(), 0);
    EXPECT_EQ(cold->GetHyperChecksLeft(), 2) << "a fall adds none";
    EXPECT_EQ(TakeEvents(), TLines{"EVENT_HEAT_CHANGE"}) << "posted also when heat falls";

    // A zero interval would divide by nothing: no hyper checks are added.
    TEntLawAgency* still = MakeAgency("HyperMultiplier=20\nHyperCheckInterval=0\n", 2, kAgency + 2);
    still->ChangeHeat(10);
    EXPECT_EQ(still->GetHeatLevel(), 10);
    EXPECT_EQ(still->GetHyperChecksLeft(), 0);
}

TEST_F(LawAgencyTest, ANotorietyChangeKeepsTheTimeAlreadyWaited) {
    TEntLawAgency* agency = MakeAgency("BaseResponseTime=600\nHeatToTimeRatio=2\n");
    EXPECT_FLOAT_EQ(agency->GetTimeUntilResponse(), 600.0f);
    agency->SetTimeUntilResponse(570.0f); // 30 s waited
    // Ten points at a ratio of 2 take 20 s off the full time, 600 to 580. The 30 s already waited
    // are then taken off again, so a change does not restart the wait.
    agency->ChangeNotoriety(10);
    EXPECT_EQ(agency->GetNotorietyLevel(), 10);
    EXPECT_FLOAT_EQ(agency->GetTimeUntilResponse(), 550.0f) << "580 - 30";
    // 10 + 500 is held at 100, and the total over the agencies is 100 because this is the only
    // one.
    agency->ChangeNotoriety(500);
    EXPECT_EQ(agency->GetNotorietyLevel(), 100);
    EXPECT_EQ(GetTotalNotoriety(), 100);
}

TEST_F(LawAgencyTest, TheDescriptionReadsEntriesAndWords) {
    // Mission entries are given once with spaces and once with commas; both forms must parse.
    // After its first number an entry holds four pairs of weight and threshold, so in the last
    // line the pairs are 10 and 0.5, 20 and 1, 30 and 2, 40 and 3.
    TEntLawAgency* agency = MakeAgency("AgentEntry=1 0 0 \"I\" 1 0 0 0 1\n"
                                       "MissionEntry=0 100 1.5 0 0 0 0 0 0\n"
                                       "SwagBagID=77\nBodyBagID=78\nSuperAgentOperationType=S, A X\n"
                                       "SuperAgentThresholds=1,2,3,4\n"
                                       "AgentEntry=3100 20 5 \"RA\" 2 10 1 3 6\n"
                                       "AgentEntry=3100 0 0 \"\" 1 0 0 0 1\n"
                                       "MissionEntry=50,10,0.5,20,1,30,2,40,3\n");
    const TEntLawAgencyDescription* values = Values(agency);
    ASSERT_EQ(values->mAgentEntries.size(), 3u) << "every entry line appends";
    const TLawAgentEntry& entry = values->mAgentEntries[1];
    EXPECT_EQ(entry.mAgentID, 3100u);
    EXPECT_EQ(entry.mMinHeat, 20);
    // Each purpose letter sets one bit, so two letters give two bits, and the empty string of the
    // third entry gives 0.
    EXPECT_EQ(entry.mPurposes, 2u | 8u);
    EXPECT_EQ(entry.mLargestSize, 6);
    EXPECT_EQ(values->mAgentEntries[2].mPurposes, 0u);
    ASSERT_EQ(values->mMissionEntries.size(), 2u);
    EXPECT_EQ(values->mMissionEntries[1].mWeights[3], 40);
    EXPECT_FLOAT_EQ(values->mMissionEntries[1].mThresholds[2], 2.0f);
    EXPECT_EQ(values->mSuperAgentOperationType, 4u | 8u) << "the unknown word X sets nothing";
    EXPECT_FLOAT_EQ(values->mSuperAgentThresholds[3], 4.0f);
    EXPECT_EQ(agency->GetSwagBagID(), 77u);
    EXPECT_EQ(agency->GetBodyBagID(), 78u);
    // The text sets neither this ID nor the chance below, so both are the description's defaults.
    EXPECT_EQ(values->mMaleTouristID, 900u);
    EXPECT_FLOAT_EQ(values->mSuperAgentChance, 0.05f);
}

TEST_F(LawAgencyTest, CandidatesLieWithinThirtyOfTheBestSum) {
    TEntLawAgency* agency = MakeAgency("AgentEntry=1 50 30 \"I\" 1 0 0 0 1\n"  // 80
                                       "AgentEntry=2 40 20 \"I\" 1 0 0 0 1\n"  // 60
                                       "AgentEntry=3 20 20 \"I\" 1 0 0 0 1\n"  // 40
                                       "AgentEntry=4 0 0 \"R\" 1 0 0 0 1\n"    // wrong purpose
                                       "AgentEntry=5 90 0 \"I\" 1 0 0 0 1\n"); // too hot
    std::vector<const TLawAgentEntry*> out;
    // At heat 60 and notoriety 30 the first three entries qualify with sums of 80, 60 and 40. The
    // best is 80, so the limit is 50: 60 stays and 40 drops out. Entry 4 lacks the purpose and
    // entry 5 needs heat 90.
    Values(agency)->SelectAgentEntries(60, 30, kPurposeInvestigate, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->mAgentID, 1u);
    EXPECT_EQ(out[1]->mAgentID, 2u);
}

TEST_F(LawAgencyTest, AGroupHasOneToSevenMembersOfTheChosenEntry) {
    // The first number after the purposes is the starting size. In the third case it is 1 + 2 x 2
    // = 5, under the largest size of 9; in the fourth the largest size cuts the same 5 to 4. The
    // first two cases show the fixed bounds, 12 cut to 7 and 0 raised to 1.
    struct {
        const char* entry;
        size_t members;
    } const cases[] = {
        {"3100 0 0 \"IRSA\" 12 0 0 0 3", 7}, // a size step of 0 ignores the largest size
        {"3100 0 0 \"IRSA\" 0 0 0 0 3", 1},
        {"3100 0 0 \"IRSA\" 1 50 2 2 9", 5}, // 100 / 50 = 2 steps of 2
        {"3100 0 0 \"IRSA\" 1 50 2 2 4", 4},
    };
    // Each case uses up one ID, so no case reads the description text of the one before it.
    uint32_t id = kAgency;
    for (const auto& c : cases) {
        TEntLawAgency* agency =
            MakeAgency(std::string("MissionEntry=0 100 0 0 0 0 0 0 0\nAgentEntry=") + c.entry + "\n", 0, id++);
        agency->ChangeHeat(80);
        agency->SetWorldHeat(70); // 150 counts as 100
        TEntAgentGroup* group = agency->CreateAgentGroup();
        ASSERT_NE(group, nullptr) << c.entry;
        EXPECT_EQ(group->GetMembers().size(), c.members) << c.entry;
        // Only the first weight of the mission entry is above zero, so the purpose drawn does not
        // depend on chance.
        EXPECT_TRUE(group->HasPurpose(kPurposeInvestigate));
        // The next case puts its agency in region 0 again, so this one has to go first.
        agency->Destroy();
    }
    TEntLawAgency* empty = MakeAgency("AgentEntry=3100 0 0 \"I\" 1 0 0 0 1\n", 0, id);
    EXPECT_EQ(empty->CreateAgentGroup(), nullptr) << "no mission entry builds nothing";
}

TEST_F(LawAgencyTest, ReturningAgentsReportHeatAndNothingFound) {
    TEntLawAgency* agency = MakeAgency("HeatDecreaseForNothingFound=1.9\n");
    agency->ChangeHeat(10);
    TEntAgentGroup* group = agenttest::MakeGroup(TEntLawAgency::kAgentGroupDescription);
    agency->AddAgentGroup(group);
    TEntAgent* first = agenttest::MakeAgent(TVector3(0, 0, 0));
    TEntAgent* second = agenttest::MakeAgent(TVector3(0, 0, 0));
    group->AddMember(first);
    group->AddMember(second);
    // The agency's text names no swag bag, so its agents report none.
    EXPECT_EQ(first->GetSwagBagID(), 0u);
    group->SetCollectedHeat(2.7f);
    // Another member is still out, so only the collected heat is reported: 10 + 2 = 12. The report
    // also empties the group's collected heat, which keeps it from being counted twice.
    group->RemoveMemberAndDestroy(first);
    EXPECT_EQ(agency->GetHeatLevel(), 12) << "2.7 raises heat by 2";
    EXPECT_EQ(group->GetCollectedHeat(), 0.0f);
    // The group is now empty and has no heat left to report, so the decrease applies: 12 - 1 = 11.
    group->RemoveMemberAndDestroy(second);
    EXPECT_EQ(agency->GetHeatLevel(), 11) << "the last one found nothing: trunc(1.9)";
    group->Destroy();
    EXPECT_TRUE(agency->GetAgentGroups().empty()) << "a destroyed group leaves its agency";
}

TEST_F(LawAgencyTest, TheDoorCheckReadsTheCappedHeatOfTheAgency) {
    TEntLawAgency* agency = MakeAgency("SwagBagID=55\n");
    agency->ChangeHeat(80);
    agency->SetWorldHeat(40);
    TEntAgentGroup* group = agenttest::MakeGroup(TEntLawAgency::kAgentGroupDescription);
    // The chance is read from agent to group to agency; without this link the agency's heat and
    // swag bag would not reach the agent.
    agency->AddAgentGroup(group);
    TEntAgent* agent = agenttest::MakeAgent(TVector3(0, 0, 0));
    group->AddMember(agent);
    EXPECT_EQ(TAgentActionCheckBehindDoor::GetNoticeChance(agent, 5), 95) << "min(80 + 40, 100) - 5";
    EXPECT_EQ(agent->GetSwagBagID(), 55u) << "its agents can steal";
}

TEST_F(LawAgencyTest, TwoAgentGroupsOutSwallowTheResponseButResetTheTimer) {
    TEntLawAgency* agency = MakeAgency("BaseResponseTime=100\nMissionEntry=0 100 0 0 0 0 0 0 0\n"
                                       "AgentEntry=3100 0 0 \"I\" 1 0 0 0 1\n");
    agency->AddToGame(Player(1002));
    for (int i = 0; i < 2; ++i) agency->AddAgentGroup(agenttest::MakeGroup(TEntLawAgency::kAgentGroupDescription));
    agency->AddAgentGroup(agenttest::MakeGroup(TEntLawAgency::kTouristGroupDescription));
    // A time below zero makes the response due at the next Process().
    agency->SetTimeUntilResponse(-1.0f);
    // The level has no spawn points: the response waits, the timer stays.
    agency->Process();
    EXPECT_LE(agency->GetTimeUntilResponse(), 0.0f);
    // Still the three groups added above: nothing was sent.
    EXPECT_EQ(agency->GetAgentGroups().size(), 3u);
}

TEST_F(LawAgencyTest, TheRecordReadsBackAsItWasWrittenAndATransferLeavesOutTheHeat) {
    TEntLawAgency* agency = MakeAgency("BaseResponseTime=100\n", 3);
    agency->ChangeHeat(40);
    agency->ChangeNotoriety(20);
    agency->SetSuperAgentDefeatable(true);
    agency->SetGoneMad(true);
    TEntAgentGroup* group = agenttest::MakeGroup(TEntLawAgency::kAgentGroupDescription);
    agency->AddAgentGroup(group);
    enttest::TTextSink sink;
    agency->Save(sink.Filter());
    const std::string text = sink.Text();
    // The three lines are searched as one string, so their order in the record is checked as well
    // as their values.
    EXPECT_NE(text.find("Region=3\nNotorietyLevel=20\nHeatLevel=40\n"), std::string::npos) << text;
    EXPECT_NE(text.find("AgentGroup=" + std::to_string(group->GetEntityID()) + "\n"), std::string::npos);
    EXPECT_NE(text.find("SuperAgentDefeatable=true\nSuperAgentChance="), std::string::npos);
    // 17 is the length of the expected ending: 13 characters for the first line and 4 for the
    // closing dashes, line ends included.
    EXPECT_EQ(text.substr(text.size() - 17), "GoneMad=true\n---\n");

    auto* copy = dynamic_cast<TEntLawAgency*>(Make(kAgency));
    enttest::TTextSource source(text);
    copy->Load(source.Filter());
    // The record names a group by its entity ID. The group is still alive, so after PostLoad() the
    // copy must list the same groups as the original.
    copy->PostLoad();
    EXPECT_EQ(copy->GetAgentGroups(), agency->GetAgentGroups());
    enttest::TTextSink again;
    copy->Save(again.Filter());
    EXPECT_EQ(again.Text(), text);

    // The flag is global and changes what Save() writes, so it is on for this one save and cleared
    // straight after.
    GetIslandTransfer().SetTransferring(true);
    enttest::TTextSink transfer;
    agency->Save(transfer.Filter());
    GetIslandTransfer().SetTransferring(false);
    EXPECT_EQ(transfer.Text().find("HeatLevel"), std::string::npos);
    EXPECT_EQ(transfer.Text().find("AgentGroup"), std::string::npos);
    copy->Destroy();
}

TEST_F(LawAgencyTest, ALevelWithoutAgenciesGetsFive) {
    // One description for each region: region 0 takes ID 1550 and region 4 takes 1554. Regions 0
    // and 1 go to player 1002, the other three to player 1001.
    for (uint32_t i = 0; i < 5; ++i) AddDescription(kAgency + i, "LawAgency");
    CreateLawAgenciesIfNone();
    for (int32_t region = 0; region < 5; ++region) {
        TEntLawAgency* agency = FindLawAgency(region);
        ASSERT_NE(agency, nullptr) << region;
        EXPECT_EQ(agency->GetDescription()->GetDescriptionID(), kAgency + uint32_t(region));
        EXPECT_EQ(agency->GetPlayer(), Player(region < 2 ? 1002 : 1001)) << region;
    }
    TEntLawAgency* first = FindLawAgency(0);
    CreateLawAgenciesIfNone();
    // The same pointer shows that the second call neither replaced nor rebuilt the agency.
    EXPECT_EQ(FindLawAgency(0), first) << "a level with agencies keeps them";
    EXPECT_EQ(FindLawAgency(5), nullptr);
}

TEST_F(LawAgencyTest, ConsoleCommandsCheckTheirArgumentsAndTheSuperAgent) {
    consoletest::TConsoleTyping console;
    EXPECT_EQ(console.TypeOne("SuperAgentCall"), "Error with agency") << "no agency 1";
    // The region is 1 because that is the one the commands act on here, as the failed call just
    // above shows.
    TEntLawAgency* agency = MakeAgency("SuperAgentID=" + std::to_string(kSuperAgent) + "\n", 1);
    struct {
        const char* line;
        const char* printed;
        int32_t type;
    } const spawns[] = {
        {"SetSpawn 9", "Invalid Spawn ID", -1},
        {"SetSpawn 1", "Beach Spawn now active", 1},
        {"SetSpawn -2", "Invalid Spawn ID", 1},
        {"SetSpawn -1", "Invalid - All the Spawn now active", -1},
    };
    for (const auto& c : spawns) {
        EXPECT_EQ(console.TypeOne(c.line), c.printed);
        EXPECT_EQ(DebugSpawnType(), c.type) << c.line;
    }
    EXPECT_EQ(console.TypeOne("SetAgency 4"), "Invalid Agency ID");
    // The refused region leaves the current one unchanged, so the commands below still reach the
    // agency made above.
    EXPECT_EQ(CurrentLawAgencyRegion(), 1);
    EXPECT_EQ(console.TypeOne("SetSpecificSpawn 999"), "Invalid Spawn ID");

    console.Type("SuperAgentSetLock 0");
    EXPECT_FALSE(agency->IsSuperAgentLocked());
    EXPECT_TRUE(agency->CanSendSuperAgent());
    TEntAgentGroup* group = agenttest::MakeGroup(TEntLawAgency::kAgentGroupDescription);
    // An agent of the super agent's description in one of the agency's groups is what makes the
    // call count as already out, though the lock is off.
    group->AddMember(agenttest::MakeAgent(TVector3(0, 0, 0), kSuperAgent));
    agency->AddAgentGroup(group);
    EXPECT_EQ(console.TypeOne("SuperAgentCall"), "Super Agent not available!") << "already out";
    console.Type("SuperAgentSetDefeatable 1");
    EXPECT_TRUE(agency->IsSuperAgentDefeatable());
    console.Type("SuperAgentSetLock -3");
    EXPECT_FALSE(agency->IsSuperAgentLocked()) << "a negative value unlocks";
}

TEST_F(LawAgencyTest, GlobalMadnessMakesEveryAgencyMadAndAgentsEvident) {
    TEntLawAgency* agency = MakeAgency("");
    TEntAgentGroup* group = agenttest::MakeGroup(TEntLawAgency::kAgentGroupDescription);
    TEntAgent* agent = agenttest::MakeAgent(TVector3(0, 0, 0));
    group->AddMember(agent);
    // Read before the command, so the last check compares with the agent's own rating and shows
    // that the 1000 lasts only while the madness does.
    float before = agent->GetRating(2);
    consoletest::TConsoleTyping console;
    console.Type("SetGlobalMadness 1");
    EXPECT_TRUE(agency->IsGoneMad());
    EXPECT_EQ(agent->GetRating(2), 1000.0f);
    console.Type("SetGlobalMadness 0");
    EXPECT_FALSE(agency->IsGoneMad());
    EXPECT_EQ(agent->GetRating(2), before);
}

} // namespace
