// Agents of a law agency's group at work: what a thief carries off in its
// swag bag (a briefcase's money, what a packed crate holds) and the group
// that splits off and stays the agency's.
#include "DravexGame/AI/Agent/AgentActionsGroup.h"
#include "DravexGame/AI/Agent/AgentActionsObject.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/SwagBag.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/PlayerTestSupport.h"
#include "DravexGame/WorldMap/LawAgency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace enttest;

// The agency's description text below repeats 14601 as its swag bag, so that number and kBag must
// change together.
constexpr uint32_t kAgency = 1560, kBag = 14601, kBriefcase = 14602, kCrate = 14603, kLathe = 14604;

// One agency with one group and one thief in it. Tests add what is to be stolen, run the agent
// action directly and look at the bag, the accounts or the groups afterwards.
class AgencyAgentActionTest : public TPlayerFixture {
protected:
    void SetUp() override {
        TPlayerFixture::SetUp();
        // The guts level of 0.6 matters to the split test, which checks it before judging whether
        // the group would leave.
        agenttest::AddAgentDescription(agenttest::kAgent, "Health=100\nEndurance=100\n", "GutsLevel=0.6\n");
        agenttest::AddGroupDescription(TEntLawAgency::kAgentGroupDescription, "Agent");
        AddDescription(kAgency, "LawAgency", "SwagBagID=14601\n");
        AddDescription(kBag, "SwagBag", "---\nHealth=10\n---\nItemType=SwagBag\n");
        AddDescription(kBriefcase, "Briefcase", "---\nHealth=10\n---\nItemType=Briefcase\n");
        AddDescription(kCrate, "Item", "---\nHealth=10\n---\nItemType=PackedCrate\n");
        AddDescription(kLathe, "Object");
        mAgency = dynamic_cast<TEntLawAgency*>(Make(kAgency));
        ASSERT_NE(mAgency, nullptr);
        mGroup = agenttest::MakeGroup(TEntLawAgency::kAgentGroupDescription);
        // The swag bag is named in the agency's description, so the group joins the agency before
        // any of its agents steals.
        mAgency->AddAgentGroup(mGroup);
        mThief = Agent(TVector3(2.0f, 2.0f, 0.0f));
    }
    void TearDown() override {
        // Agents, groups and pending events go first, while what the base fixture set up is still
        // there.
        agenttest::DestroyAllEntitiesAndEvents();
        TPlayerFixture::TearDown();
    }
    TEntAgent* Agent(const TVector3& position) {
        TEntAgent* agent = agenttest::MakeAgent(position);
        mGroup->AddMember(agent);
        return agent;
    }
    // The thief has reached the object and finishes the theft.
    void Steal(TEntity* object) {
        // The action is filled from a record instead of being played from its start. Load reads
        // the object's entity ID, ResolveReferences finds the object, and only then can Finish
        // carry it off.
        TAgentActionStealItem steal;
        chartest::ReadText("Object=" + std::to_string(object->GetEntityID()) + "\nHadToCancel=false\n",
                           [&](TAsciiInFilter& in) { EXPECT_TRUE(bool(steal.Load(in))); });
        ASSERT_TRUE(bool(steal.ResolveReferences()));
        steal.Finish(mThief);
    }
    // Null while the thief carries no swag bag, so tests check the result before using it.
    TEntSwagBag* Bag() { return dynamic_cast<TEntSwagBag*>(mThief->FindInventoryItem(ItemSwagBag)); }

    TEntLawAgency* mAgency = nullptr;
    TEntAgentGroup* mGroup = nullptr;
    TEntAgent* mThief = nullptr;
};

TEST_F(AgencyAgentActionTest, AStolenBriefcasesMoneyGoesIntoTheBagAndOutOfItAgainWhenTheThiefIsStopped) {
    auto* briefcase = dynamic_cast<TEntBriefcase*>(Make(kBriefcase, TVector3(3.0f, 2.0f, 0.0f)));
    ASSERT_NE(briefcase, nullptr);
    briefcase->AddToGame(Player(1));
    briefcase->SetMoney(1000, 0);
    // The theft destroys the briefcase, so its ID is kept now and the pointer is not used after
    // Steal.
    const uint32_t briefcaseID = briefcase->GetEntityID();
    TEmpireStats* stats = Player(1)->GetEmpireStats();
    ASSERT_NE(stats, nullptr);
    // Both accounts are read after the money is put in the briefcase, so the checks below measure
    // the theft alone.
    const int64_t strongRooms = stats->GetAccount(0), stolen = stats->GetAccount(2);

    Steal(briefcase);
    TEntSwagBag* bag = Bag();
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->GetCash(), 1000);
    EXPECT_TRUE(bag->GetContents().empty()) << "money, not a thing in the bag";
    EXPECT_EQ(stats->GetAccount(0), strongRooms + 1000);
    EXPECT_EQ(stats->GetAccount(2), stolen - 1000);
    TEntity* gone = FindEntity(briefcaseID);
    // A destroyed entity may still be found for a while, marked as destroyed, so either answer
    // will do.
    EXPECT_TRUE(!gone || gone->IsDestroyed()) << "the briefcase is gone";

    // The thief gets away some squares before he is stopped: the money is
    // left where he falls, not where he stole it.
    const TVector3 fell(14.0f, 10.0f, 0.0f);
    mThief->SetPosition(fell);
    mThief->Incapacitate(kScaleEndurance);
    int32_t spilled = 0;
    TEntBriefcase::GetBriefcaseTable().ForEach([&](TEntBriefcase* left) {
        // The stolen briefcase may still be in the table. It is skipped so that its money is not
        // counted along with what the thief dropped.
        if (left->GetEntityID() == briefcaseID || left->IsDestroyed()) return;
        // The money is summed, so the test holds whether it falls in one briefcase or in several.
        spilled += left->GetMoney();
        EXPECT_FLOAT_EQ(left->GetPosition().x, fell.x);
        EXPECT_FLOAT_EQ(left->GetPosition().y, fell.y);
    });
    EXPECT_EQ(spilled, 1000) << "the stopped thief leaves the money behind";
}

TEST_F(AgencyAgentActionTest, AStolenPackedCrateTakesWhatItHoldsIntoTheBag) {
    TEntity* lathe = Make(kLathe, TVector3(6.0f, 6.0f, 0.0f));
    lathe->AddToGame(Player(1));
    // Gives the lathe a heat of its own, so the 7 found with the group later can be traced to the
    // packed object and not to the crate.
    dynamic_cast<TEntBuildingBlock*>(lathe)->SetHeatGenerated(7.0f);
    auto* crate = dynamic_cast<TEntItem*>(Make(kCrate, TVector3(3.0f, 2.0f, 0.0f)));
    ASSERT_NE(crate, nullptr);
    crate->AddToGame(Player(1));
    crate->SetEarmarkedForEntityID(lathe->GetEntityID()); // as the packing earmarks it
    const uint32_t latheID = lathe->GetEntityID(), crateID = crate->GetEntityID();

    Steal(crate);
    TEntSwagBag* bag = Bag();
    ASSERT_NE(bag, nullptr);
    // The bag lists the description of what was packed, not that of the crate around it.
    EXPECT_TRUE(bag->ContainsDescription(kLathe));
    EXPECT_FALSE(bag->ContainsDescription(kCrate));
    EXPECT_FLOAT_EQ(mGroup->GetCollectedHeat(), 7.0f) << "the packed object's heat";
    // Both entities must go: a lathe left behind would exist in the world and in the bag at once.
    for (uint32_t id : {latheID, crateID}) {
        TEntity* left = FindEntity(id);
        EXPECT_TRUE(!left || left->IsDestroyed()) << id;
    }
}

TEST_F(AgencyAgentActionTest, ASplitOffGroupIsTheAgencysAndStaysSoOverASave) {
    TEntAgent* leader = mThief;
    mGroup->SetLeader(leader);
    TEntAgent* splitter = Agent(TVector3(20.0f, 20.0f, 0.0f));
    TAgentActionSplitForces split;
    // Starting the action is enough to split the group; the splitter has its new group as soon as
    // Start returns.
    split.Start(splitter);
    TEntAgentGroup* fresh = splitter->GetGroup();
    ASSERT_NE(fresh, mGroup);
    ASSERT_NE(fresh, nullptr);
    const std::vector<TEntAgentGroup*>& groups = mAgency->GetAgentGroups();
    EXPECT_NE(std::find(groups.begin(), groups.end(), fresh), groups.end()) << "counted by its agency";
    EXPECT_EQ(fresh->GetAgency(), mAgency);
    // The group left behind judges its guts by who stayed: its healthy
    // leader alone is its whole strength.
    ASSERT_FLOAT_EQ(leader->GetAgentDescription()->mGutsLevel, 0.6f);
    // The size must drop from 2 to 1 with the split. One healthy agent out of 2 would be a
    // strength of 0.5, below the guts level of 0.6, while one out of 1 is full strength.
    EXPECT_EQ(mGroup->GetMaxSize(), 1);
    EXPECT_EQ(fresh->GetMaxSize(), 1);
    EXPECT_FALSE(mGroup->ShouldLeave());

    // The agency's record names the group, so the loaded agency takes it on.
    TTextSink sink;
    mAgency->Save(sink.Filter());
    EXPECT_NE(sink.Text().find("AgentGroup=" + std::to_string(fresh->GetEntityID()) + "\n"), std::string::npos);
    // A second agency of the same description is loaded while the first still exists. The group
    // pointing at the new one shows that the load itself took it over.
    auto* loaded = dynamic_cast<TEntLawAgency*>(Make(kAgency));
    TTextSource source(sink.Text());
    loaded->Load(source.Filter());
    loaded->PostLoad();
    EXPECT_EQ(fresh->GetAgency(), loaded);
    EXPECT_EQ(splitter->GetSwagBagID(), kBag) << "its agents can still steal";
}

} // namespace
