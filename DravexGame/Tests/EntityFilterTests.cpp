// Entity filter criteria read from their text lines: what each passes, their
// written forms, and lines that name no criterion.
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/EntItem.h"
#include "Middleware/TarnGraphics/HWLine.h"
#include "DravexGame/Entities/EntityFilter.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "PlayerTestSupport.h"
#include "TarnBase/Tests/FileTestSupport.h"

#include <memory>

using namespace enttest;

namespace {

// Entities come from descriptions by number: Make builds one from its description, and InGame also
// puts it into the game under the local player. The tests read a criterion from one line of text,
// ask it about such an entity, and in places write it back out.
class EntityFilterTest : public TPlayerFixture {
protected:
    // The base SetUp runs first because the descriptions are added on top of it. Numbers carry
    // meaning here: 700 and 760 have the same class and the same empty text, and yet the tests
    // expect 760 to be the ninja, so renumbering a description can change what it is.
    void SetUp() override {
        TPlayerFixture::SetUp();
        AddDescription(100, "Minion", "Health=100\n");
        AddDescription(104, "Minion", "AdvancementSchemeType=Basic\n");
        AddDescription(105, "Minion");
        AddDescription(107, "Minion");
        AddDescription(150, "Henchman");
        AddDescription(700, "Agent");
        AddDescription(760, "Agent");
        AddDescription(800, "SuperAgent");
        AddDescription(900, "Object");
        AddDescription(910, "Character", "Loyalty=100\nSmarts=100\n");
        AddDescription(911, "Minion", "IsFemale=true\n");
        AddDescription(920, "Weapon", "WeaponType=Rifle\nRange=20\n");
        AddDescription(1501, "AgentGroup", "AgentType=Freak\n");
        AddDescription(1502, "AgentGroup", "AgentType=PlayerControlled\n");
        AddDescription(1503, "AgentGroup", "AgentType=Agent\n");
    }
    // A character holding a rifle (long range) in its hand.
    TEntity* Armed(uint32_t descriptionID) {
        // The character enters the game while the rifle is made without being added to it; the
        // inventory slot and CarriedInHand are what arm the character.
        auto* character = dynamic_cast<TEntCharacter*>(InGame(descriptionID));
        auto* rifle = dynamic_cast<TEntItem*>(Make(920));
        character->AddInventoryItem(rifle, 0, TEntItem::CarriedInHand);
        return character;
    }
    // An agent in a new group of the description.
    TEntAgent* Member(uint32_t groupDescription) {
        // Each call makes a new group, so two calls with the same description give agents in two
        // different groups.
        auto* group = dynamic_cast<TEntAgentGroup*>(InGame(groupDescription));
        auto* agent = dynamic_cast<TEntAgent*>(InGame(700));
        group->AddMember(agent);
        return agent;
    }
    // The newline ends the line for the reader. The text source is gone when this returns, so the
    // criterion has to stand without it. The caller owns the result, and the unique_ptr deletes
    // it.
    std::unique_ptr<TEntityFilterCriterion> Read(const std::string& line) {
        TTextSource source(line + "\n");
        return std::unique_ptr<TEntityFilterCriterion>(ReadEntityFilter(source.Filter()));
    }
    // The result of Read is used without a check, so the line must be one that gives a criterion.
    std::string Written(const std::string& line) {
        TString out;
        Read(line)->Write(out);
        return out.GetData();
    }
    TEntity* InGame(uint32_t descriptionID) {
        TEntity* entity = Make(descriptionID);
        entity->AddToGame(GetGameSession()->GetLocalPlayer());
        return entity;
    }
};

TEST_F(EntityFilterTest, TheRegistryHoldsTheSeventeenCriteriaInOrder) {
    const auto& registry = TEntityFilterFactory::GetRegistry();
    // An ASSERT, because the lookups below reach index 16 and would run past the end of a shorter
    // registry. The first, one inner and the last keyword pin the order, so a criterion put in
    // between shifts them.
    ASSERT_EQ(registry.size(), 17u);
    EXPECT_STREQ(registry[0]->GetKeyword(), "Armed");
    EXPECT_STREQ(registry[6]->GetKeyword(), "Scale");
    EXPECT_STREQ(registry[16]->GetKeyword(), "SuperAgentsNotAllowed");
}

TEST_F(EntityFilterTest, ScaleBoundsAreInclusiveAndPercentagesScaleWithTheMaximum) {
    TEntBuildingBlock* minion = static_cast<TEntBuildingBlock*>(InGame(100));
    // Health starts at 100, so taking 40 leaves 60, which is 60% of the maximum. "< 50%" fails,
    // and "< 60%" passes although the two are equal: the sign is written as less-than but takes in
    // the bound.
    minion->AdjustAttribute(TEntBuildingBlock::AttributeHealth, -40.0f);
    ASSERT_EQ(minion->GetScale(TEntBuildingBlock::AttributeHealth), 60.0f);
    EXPECT_FALSE(Read("Scale=Health < 50%")->Test(minion, false));
    EXPECT_TRUE(Read("Scale=Health < 60%")->Test(minion, false));
    // This one is made but not put into the game; the scale criteria work on it all the same.
    TEntBuildingBlock* character = static_cast<TEntBuildingBlock*>(Make(910));
    auto loyalty = Read("Scale=Loyalty 20 - 80");
    for (float value : {19.0f, 20.0f, 80.0f, 81.0f}) {
        // AdjustAttribute takes a difference, so the present scale is subtracted to land on the
        // value: once at 19, the next pass adds 20 - 19 = 1. The index given to GetScale must mean
        // the same attribute as the named constant, or the difference would be taken from another
        // scale.
        character->AdjustAttribute(TEntBuildingBlock::AttributeLoyalty, value - character->GetScale(1));
        EXPECT_EQ(loyalty->Test(character, false), value >= 20.0f && value <= 80.0f) << value;
    }
    // Smarts is brought to exactly 10, so the next line shows that ">" takes in its bound too.
    character->AdjustAttribute(TEntBuildingBlock::AttributeSmarts, 10.0f - character->GetScale(2));
    EXPECT_TRUE(Read("Scale=Smarts > 10")->Test(character, false));
    EXPECT_EQ(Written("Scale=Health < 50%"), "Scale=Health < 50%");
    // A fraction is written back as 80.5, while the whole numbers come out without a decimal
    // point.
    EXPECT_EQ(Written("Scale=Loyalty 20 - 80.5%"), "Scale=Loyalty 20 - 80.5%");
    EXPECT_EQ(Written("Scale=Smarts > 10"), "Scale=Smarts > 10");
}

TEST_F(EntityFilterTest, TimeOfDayOverMidnightIsStrictAtBothEnds) {
    TRunningGameClock clock;
    // The start lies after the end, so the span runs through midnight: 23:15 and 05:59 are inside,
    // 12:00 is outside, and 22:00 and 06:00 themselves do not pass.
    auto night = Read("TimeOfDay=22:00 - 06:00");
    struct {
        int minutes;
        bool passes;
    } cases[] = {{23 * 60 + 15, true}, {5 * 60 + 59, true}, {6 * 60, false}, {22 * 60, false}, {12 * 60, false}};
    for (const auto& c : cases) {
        // The cases are in minutes and the clock date wants seconds, hence the factor of 60. The
        // entity passed below is null, because this criterion depends on the clock alone.
        GetGameClock().SetDate(MakeGameClockDate(2004, 120, c.minutes * 60));
        clock.Step(0.1); // a new frame empties the cache
        EXPECT_EQ(night->Test(nullptr, false), c.passes) << c.minutes;
    }
    // The clock still stands at 12:00 from the last case, which failed with false as the second
    // argument. With true the same criterion passes at the same time.
    EXPECT_TRUE(night->Test(nullptr, true));
    // This keyword is written with spaces around its equals sign, unlike the other written forms
    // checked here.
    EXPECT_EQ(Written("TimeOfDay=07:30 - 19:00"), "TimeOfDay = 07:30 - 19:00");
    GetGameClock().SetDate(MakeGameClockDate(2004, 120, 8 * 3600));
    clock.Step(0.1);
    EXPECT_TRUE(Read("TimeOfDay=07:30 - 19:00")->Test(nullptr, false));
    // The clock reads 08:00, and a span that starts and ends there has nothing strictly between
    // its ends, so it does not pass even at that minute.
    EXPECT_FALSE(Read("TimeOfDay=08:00 - 08:00")->Test(nullptr, false));
}

TEST_F(EntityFilterTest, TypesDescriptionsAndMinionTypes) {
    TEntity* minion = InGame(104);
    TEntity* agent = InGame(700);
    TEntity* object = InGame(900);
    // A minion and an agent both pass as Character, so the type test takes in more specific types
    // and not just an exact match.
    auto characters = Read("EntityType=Character");
    EXPECT_TRUE(characters->Test(minion, false));
    EXPECT_TRUE(characters->Test(agent, false));
    EXPECT_FALSE(characters->Test(object, false));
    // Keyword and type names are read without regard to case, and the written form restores the
    // usual spelling.
    EXPECT_EQ(Written("entitytype=minion,Agent"), "EntityType=Minion,Agent");
    // One match in the list is enough: the minion is 104, the second number. Writing keeps the
    // order in which the numbers were read.
    EXPECT_TRUE(Read("EntityDescription=900,104")->Test(minion, false));
    EXPECT_EQ(Written("EntityDescription=900,104"), "EntityDescription=900,104");
    EXPECT_TRUE(Read("MinionType=Guard")->Test(minion, false));
    EXPECT_FALSE(Read("MinionType=guard")->Test(minion, false)) << "type names are exact";
    EXPECT_FALSE(Read("MinionType=Guard")->Test(agent, false));
    // Basic comes from the AdvancementSchemeType in description 104.
    EXPECT_TRUE(Read("MinionClass=Basic")->Test(minion, false));
    EXPECT_FALSE(Read("MinionClass=Social")->Test(minion, false)) << "the description's class";
    EXPECT_EQ(Written("MinionClass=Basic,Social"), "MinionClass=Basic,Social");
}

TEST_F(EntityFilterTest, ArmedSexAndAlertStatus) {
    TEntity* minion = Armed(104);
    // The value is read in either case, and the written form below is lower case.
    EXPECT_TRUE(Read("Armed=TRUE")->Test(minion, false));
    EXPECT_FALSE(Read("Armed=false")->Test(minion, false));
    EXPECT_FALSE(Read("Armed=true")->Test(InGame(105), false)) << "empty-handed";
    EXPECT_EQ(Written("Armed=TRUE"), "Armed=true");
    auto female = Read("Sex=Female");
    EXPECT_FALSE(female->Test(minion, false));
    EXPECT_TRUE(female->Test(InGame(911), false)) << "the description sets IsFemale";
    EXPECT_EQ(Written("Sex=male"), "Sex=Male");
    auto amberOrRed = Read("AlertStatus=Amber,Red");
    // The minion belongs to the local player, whose alert is neither amber nor red here. The
    // object on the next line was made without entering the game, so it has no player to ask and
    // fails as well.
    EXPECT_FALSE(amberOrRed->Test(minion, false));
    EXPECT_FALSE(amberOrRed->Test(Make(900), false)) << "no player";
    EXPECT_EQ(Written("AlertStatus=Amber,Red"), "AlertStatus=Amber,Red");
}

TEST_F(EntityFilterTest, AgentsNinjasAndSuperAgents) {
    TEntity* agent = InGame(700);
    TEntity* ninja = InGame(760);
    TEntity* super = InGame(800);
    TEntity* minion = InGame(104);
    // With true the criterion holds back plain agents but lets a minion through. With "no", read
    // as false, it turns round for agents: the ninja fails and the plain agent passes.
    auto ninjas = Read("NinjasAllowed=true");
    EXPECT_TRUE(ninjas->Test(ninja, false));
    EXPECT_TRUE(ninjas->Test(minion, false));
    EXPECT_FALSE(ninjas->Test(agent, false));
    auto noNinjas = Read("NinjasAllowed=no");
    EXPECT_FALSE(noNinjas->Test(ninja, false));
    EXPECT_TRUE(noNinjas->Test(agent, false));
    TEntAgent* freak = Member(1501);
    // The group's description says Freak, yet its member fails AgentType=Freak and passes as
    // Conspirator; a member of a PlayerControlled group passes as Conspirator too.
    EXPECT_FALSE(Read("AgentType=Freak")->Test(freak, false));
    EXPECT_TRUE(Read("AgentType=Conspirator")->Test(freak, false));
    EXPECT_TRUE(Read("AgentType=Conspirator")->Test(Member(1502), false));
    EXPECT_TRUE(Read("OperationType=I")->Test(freak, false)) << "a freak group runs no operations";
    // The super agent was put into no group and passes as Tourist.
    EXPECT_TRUE(Read("AgentType=Tourist")->Test(super, false));
    EXPECT_FALSE(Read("AgentType=Agent")->Test(minion, false));
    // This criterion is a bare keyword with no equals sign or value.
    auto noSupers = Read("SuperAgentsNotAllowed");
    EXPECT_FALSE(noSupers->Test(super, false));
    EXPECT_TRUE(noSupers->Test(agent, false));
    TEntAgent* saboteur = Member(1503);
    EXPECT_TRUE(Read("AgentType=Agent")->Test(saboteur, false));
    EXPECT_TRUE(Read("OperationType=I,R")->Test(saboteur, false)) << "a group with no purpose yet";
    // Until now the group had no purpose and passed any operation asked of it here. With sabotage
    // added, the list holding S passes and "I,R", which passed a moment ago, fails. The list on
    // the next line is parted by a space instead of a comma.
    saboteur->GetGroup()->AddOperation(kPurposeSabotage);
    EXPECT_TRUE(Read("OperationType=S A")->Test(saboteur, false));
    EXPECT_FALSE(Read("OperationType=I,R")->Test(saboteur, false));
}

TEST_F(EntityFilterTest, DefeatedAsksTheLawAgencyOfTheSuperAgentsGroup) {
    AddDescription(1550, "LawAgency");
    auto* agency = dynamic_cast<TEntLawAgency*>(Make(1550));
    auto* group = dynamic_cast<TEntAgentGroup*>(InGame(1503));
    auto* super = dynamic_cast<TEntAgent*>(InGame(800));
    TEntAgent* agent = Member(1503);
    // The super agent joins the first group, while the plain agent sits in a second group made by
    // Member. Both groups go to the same agency below, so the plain agent fails for what it is and
    // not for want of an agency.
    group->AddMember(super);
    auto defeated = Read("Defeated");
    // The flag is set before the agency has any group, so the first check can fail just for the
    // missing link between group and agency.
    agency->SetSuperAgentDefeatable(true);
    EXPECT_FALSE(defeated->Test(super, false)) << "a group sent by no agency";
    agency->AddAgentGroup(group);
    agency->AddAgentGroup(agent->GetGroup());
    EXPECT_TRUE(defeated->Test(super, false));
    EXPECT_FALSE(defeated->Test(agent, false)) << "a plain agent";
    agency->SetSuperAgentDefeated(true);
    EXPECT_FALSE(defeated->Test(super, false)) << "beaten for good already";
    // Defeated is cleared before defeatable is, so that the last check fails because of defeatable
    // alone.
    agency->SetSuperAgentDefeated(false);
    agency->SetSuperAgentDefeatable(false);
    EXPECT_FALSE(defeated->Test(super, false));
}

TEST_F(EntityFilterTest, PriorityMinionTypePrefersTheFirstTypePresent) {
    TRunningGameClock clock;
    TEntity* guard = InGame(104);
    TEntity* mercenary = InGame(105);
    TEntity* henchman = InGame(150);
    // The types are tried in order and the star stands for any minion. While a guard is in the
    // game the first entry is met, so the mercenary and the henchman fail although the star would
    // cover them.
    auto priority = Read("PriorityMinionType=Guard,Mercenary,*");
    EXPECT_TRUE(priority->Test(guard, false));
    EXPECT_FALSE(priority->Test(mercenary, false));
    EXPECT_FALSE(priority->Test(henchman, false));
    EXPECT_EQ(Written("PriorityMinionType=Guard,Mercenary,*"), "PriorityMinionType=Guard,Mercenary,*");
    auto scientists = Read("PriorityMinionType=Scientist");
    EXPECT_FALSE(scientists->Test(guard, false));
    EXPECT_FALSE(scientists->Test(mercenary, false));
    // No scientist is in the game, so the choice falls through to the star and any minion passes.
    // Without the star, as in the list before, nobody does.
    auto anyMinion = Read("PriorityMinionType=Scientist,*");
    EXPECT_TRUE(anyMinion->Test(guard, false));
    EXPECT_TRUE(anyMinion->Test(mercenary, false));
    guard->Destroy();
    // The step starts a new frame after the guard is destroyed, before the criterion is asked
    // again.
    clock.Step(0.1);
    EXPECT_TRUE(priority->Test(mercenary, false)) << "no guard left in the game";
}

TEST_F(EntityFilterTest, WeaponAndIslandTypes) {
    TEntity* minion = Armed(104);
    // The weapon type matches without regard to case, unlike MinionType: the description spells it
    // Rifle.
    EXPECT_TRUE(Read("WeaponType=rifle")->Test(minion, false));
    EXPECT_FALSE(Read("WeaponType=Pistol")->Test(minion, false));
    // The skin belongs to the world grid and not to the entity, so one minion passes or fails by
    // the island it is on. It is set back to 0 at the end so that the change does not outlast the
    // test.
    GetWorldGrid().SetLayoutSkin(1);
    EXPECT_TRUE(Read("IslandType=Desert")->Test(minion, false));
    EXPECT_FALSE(Read("IslandType=Moon")->Test(minion, false));
    GetWorldGrid().SetLayoutSkin(0);
}

TEST_F(EntityFilterTest, TheDebugArcWalksItsSegmentsAboutTheAxisAndTheCircleCloses) {
    THWLine::ClearDrawnLines();
    const TVector3 centre(5.0f, 5.0f, 0.0f), up(0.0f, 0.0f, 1.0f), radius(1.0f, 0.0f, 0.0f);
    // Four segments make a quarter turn each. Starting at centre plus radius, (6, 5), the second
    // segment ends opposite at (4, 5) and the fourth comes back to (6, 5).
    DrawDebugCircle(centre, up, radius, 4, TPackColour(0xFF00FF00u));
    const std::vector<THWLine::TRecord> circle = THWLine::GetDrawnLines();
    ASSERT_EQ(circle.size(), 4u);
    EXPECT_FLOAT_EQ(circle[0].mFrom.x, 6.0f);
    for (size_t i = 0; i < circle.size(); ++i) {
        // The distance is squared and flat, so 1 stands for the radius of 1, and z needs its own
        // check below.
        EXPECT_NEAR(TVector3::GetDistSq2d(circle[i].mTo, centre), 1.0f, 1e-4f) << i;
        EXPECT_NEAR(circle[i].mTo.z, 0.0f, 1e-5f) << "turned about z";
        if (i > 0) {
            EXPECT_EQ(circle[i].mFrom, circle[i - 1].mTo) << "joined";
        }
    }
    EXPECT_NEAR(circle[3].mTo.x, 6.0f, 1e-4f) << "back at the start";
    EXPECT_NEAR(circle[3].mTo.y, 5.0f, 1e-4f);
    EXPECT_NEAR(circle[1].mTo.x, 4.0f, 1e-4f) << "half way round after two of four";
    THWLine::ClearDrawnLines();
    // Half a turn in two segments is again a quarter each, so the arc ends at (4, 5), opposite its
    // start.
    DrawDebugArc(centre, up, radius, float(M_PI), 2, TPackColour(0xFFFFFFFFu));
    ASSERT_EQ(THWLine::GetDrawnLines().size(), 2u);
    EXPECT_NEAR(THWLine::GetDrawnLines()[1].mTo.x, 4.0f, 1e-4f);
    THWLine::ClearDrawnLines();
}

TEST_F(EntityFilterTest, ListsPassWhenEveryCriterionPassesAndUnknownLinesAreReported) {
    TEntity* minion = InGame(104);
    TLibVector<TEntityFilterCriterion*> none;
    // An empty list sets no condition, so everything passes it.
    EXPECT_TRUE(PassesEntityFilters(none, minion));
    TDebugCapture capture;
    TTextSource source("EntityType=Minion\nColour=Blue\nMinionType=Guard\n");
    TLibVector<TEntityFilterCriterion*> list;
    while (TEntityFilterCriterion* criterion = ReadEntityFilter(source.Filter())) list.push_back(criterion);
    // Three lines give three list entries. The unknown line yields an entry as well as a message;
    // a null there would have ended the loop before MinionType was read. That entry does not hold
    // the minion back.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_NE(capture.Text().find("\"Colour=Blue\" is not an entity filter"), std::string::npos) << capture.Text();
    EXPECT_TRUE(PassesEntityFilters(list, minion));
    // Minion 105 passes the entity type but not MinionType=Guard, and one failing criterion is
    // enough to fail the list.
    EXPECT_FALSE(PassesEntityFilters(list, InGame(105)));
    // The list holds plain pointers, and testing against them does not take them over, so they are
    // deleted here.
    for (TEntityFilterCriterion* criterion : list) delete criterion;
}

} // namespace
