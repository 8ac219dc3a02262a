// The counting percepts of the scripts: entities of a type or description in
// the game (with the stolen goods in agents' swag bags), active members of a
// group, a group's scale vote and what a group carries.
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/SwagBag.h"
#include "DravexGame/Tests/ScriptElementCallSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scripttest::ElementNetwork;
using scripttest::ThrownMessage;

// Compares counts with an amount given by the script and checks the three-way answer: 2 for more,
// 1 for just as many, 0 for fewer. The scale vote is the exception and answers only 1 or 0. The
// type and description networks read global counters, which other tests may have moved, so those
// tests work from a starting count. The remaining networks take a group as their resource and look
// at its members. Helpers below put entities into the game, fill swag bags and set a scale to a
// known value.
const std::string kNetworks = ElementNetwork("Class", "When=TATNPerceptEntityCount_Class $0 $1 -> A") +
                              ElementNetwork("Description", "When=TATNPerceptEntityCount_DescID $0 $1 -> A") +
                              ElementNetwork("Group", "When=TATNPerceptEntityCount_Group $0 @R0 -> A") +
                              ElementNetwork("Scale", "When=TATNPerceptTestScale $0 $1 $2 @R0 -> A") +
                              ElementNetwork("Inventory", "When=TATNPerceptHasAmountInInventory $0 $1 @R0 -> A");

constexpr uint32_t kThing = 7;
constexpr uint32_t kLoot = 8;
constexpr uint32_t kBlock = 9;
constexpr uint32_t kBag = 10;
constexpr uint32_t kWalker = 11;
constexpr uint32_t kAgentDescription = 12;

// Entities made with Make alone stay out of the global counts, while InGame puts them in. The
// tests rely on that difference when they fill bags.
class ScriptEntityCountsTest : public scripttest::TElementFixture {
protected:
    ScriptEntityCountsTest() : TElementFixture(kNetworks) {}
    void SetUp() override {
        TElementFixture::SetUp();
        AddDescription(kThing, "Entity");
        AddDescription(kLoot, "Item", "---\nHealth=10\n---\nItemType=GoldBar\n");
        // The description gives the block a Smarts scale, which BlockWithSmarts then moves to the
        // value a test wants.
        AddDescription(kBlock, "Object", "---\nHealth=100\nSmarts=100\n---\n");
        AddDescription(kBag, "SwagBag", "---\nHealth=10\n---\nItemType=SwagBag\nMaxCash=100\n");
        AddDescription(kWalker, "Character");
        AddDescription(kAgentDescription, "Agent");
    }
    TEntity* InGame(uint32_t description) {
        TEntity* entity = Make(description);
        // Adding the entity to the game is what raises the global type and description counters.
        entity->AddToGame(Player(1));
        return entity;
    }
    // A swag bag holding the things of the descriptions, carried by the
    // character.
    TEntSwagBag* GiveBag(TEntCharacter* carrier, const std::vector<uint32_t>& contents) {
        auto* bag = dynamic_cast<TEntSwagBag*>(Make(kBag));
        EXPECT_NE(bag, nullptr);
        for (uint32_t description : contents) {
            TEntity* thing = Make(description);
            bag->AddContent(thing);
            // The bag keeps its record of the thing after the thing itself is destroyed: the later
            // counts still find it. The things were never added to the game, so they do not touch
            // the global counters.
            thing->Destroy();
        }
        carrier->AddInventoryItem(bag, 0, kCarriedHand);
        return bag;
    }
    TEntCharacter* Character(uint32_t description = kWalker) {
        auto* character = dynamic_cast<TEntCharacter*>(InGame(description));
        EXPECT_NE(character, nullptr);
        return character;
    }
    // The block with its Smarts scale at the value.
    TEntity* BlockWithSmarts(float smarts) {
        auto* block = dynamic_cast<TEntBuildingBlock*>(InGame(kBlock));
        EXPECT_NE(block, nullptr);
        // The adjustment is relative, so the difference from the present value is passed: from 100
        // to 80 that is -20. The check after it also confirms that scale 2, which the vote test
        // passes as a number, is Smarts.
        block->AdjustAttribute(TEntBuildingBlock::AttributeSmarts, smarts - block->GetScale(2));
        EXPECT_EQ(block->GetScale(2), smarts);
        return block;
    }
};

TEST_F(ScriptEntityCountsTest, TypeCountsCompareThreeWay) {
    // The counters are global: the test counts from where they stand.
    const int32_t before = GetGlobalTypeCounts().GetCountByType(ET_Item);
    InGame(kLoot);
    InGame(kLoot);
    const int32_t items = GetGlobalTypeCounts().GetCountByType(ET_Item);
    // The test stops here if the counters did not move by 2, since the comparisons below are built
    // on this number.
    ASSERT_EQ(items, before + 2);
    EXPECT_EQ(Perceive(Start("Class", {}, {ET_Item, items - 1})), 2.0f);
    EXPECT_EQ(Perceive(Start("Class", {}, {ET_Item, items})), 1.0f);
    EXPECT_EQ(Perceive(Start("Class", {}, {ET_Item, items + 1})), 0.0f);
    // Types outside the table count 0 instead of failing: 0 against 0 is equal and gives 1, 0
    // against 1 is fewer and gives 0.
    EXPECT_EQ(Perceive(Start("Class", {}, {64, 0})), 1.0f) << "a type outside the table counts nothing";
    EXPECT_EQ(Perceive(Start("Class", {}, {-1, 1})), 0.0f);
}

TEST_F(ScriptEntityCountsTest, DescriptionCountsAddWhatAgentsCarryOffInSwagBags) {
    // Compared with what the global counters held before the test.
    const int32_t before = GetGlobalTypeCounts().GetCountByDescriptionID(kLoot);
    // Asks whether the percept's total equals the starting count plus the given number; the answer
    // 1 means equal.
    auto count = [&](int32_t added) { return Perceive(Start("Description", {}, {int32_t(kLoot), before + added})); };
    InGame(kLoot);
    ASSERT_EQ(GetGlobalTypeCounts().GetCountByDescriptionID(kLoot), before + 1);
    EXPECT_EQ(count(1), 1.0f);

    auto* thief = dynamic_cast<TEntAgent*>(Character(kAgentDescription));
    ASSERT_NE(thief, nullptr);
    // The bag holds two pieces of loot but adds only 1, because a bag counts once however many it
    // holds. The total is therefore 1 + 1 = 2.
    GiveBag(thief, {kThing, kLoot, kLoot});
    EXPECT_EQ(count(2), 1.0f) << "one in the base, one for the bag that holds it";
    auto* second = dynamic_cast<TEntAgent*>(Character(kAgentDescription));
    GiveBag(second, {kLoot});
    EXPECT_EQ(count(3), 1.0f) << "two bags add 2";
    // Counting each piece would make 1 + 2 + 1 = 4. The answer 0 shows that the total stays below
    // that.
    EXPECT_EQ(count(4), 0.0f);

    // A character that is no agent carries nothing off.
    GiveBag(Character(), {kLoot});
    // The third bag holds loot as well, but the total stays at 3 because its carrier is an
    // ordinary character.
    EXPECT_EQ(count(3), 1.0f);
}

TEST_F(ScriptEntityCountsTest, GroupCountsCountTheActiveMembers) {
    TEntity* a = InGame(kThing);
    TEntity* b = InGame(kThing);
    TEntity* gone = InGame(kThing);
    auto* group = GroupOf({a, b, gone});
    EXPECT_EQ(Perceive(Start("Group", {group}, {3})), 1.0f);
    // The group is not changed, only the entity. The count drops from 3 to 2 because the percept
    // looks at whether members are active, not at the size of the group.
    gone->Destroy();
    EXPECT_EQ(Perceive(Start("Group", {group}, {3})), 0.0f);
    EXPECT_EQ(Perceive(Start("Group", {group}, {2})), 1.0f);
    EXPECT_EQ(Perceive(Start("Group", {group}, {1})), 2.0f);

    auto* missing = new TCEntityATNResource(99999);
    GetATNManager()->mDynamicContainer->AddObject(missing);
    EXPECT_EQ(Perceive(Start("Group", {missing}, {0})), 1.0f) << "a member no entity has";
    EXPECT_EQ(Perceive(Start("Group", {}, {0})), 1.0f) << "an empty slot: no members";
    // An empty slot counts as no members, but a resource of the wrong class is an error and
    // throws.
    EXPECT_EQ(ThrownMessage([&] { Perceive(Start("Group", {Number(1)}, {0})); }),
              "resource EntityGroup could not be cast to type TCEntityGroupATNResource");
}

TEST_F(ScriptEntityCountsTest, AScaleVoteNeedsTheShareOfPassingBlocks) {
    TEntity* passes = BlockWithSmarts(80.0f);
    TEntity* alsoPasses = BlockWithSmarts(50.0f);
    // One below the threshold of 50 used in the cases. The block at exactly 50 passes, so the
    // threshold itself is included.
    TEntity* fails = BlockWithSmarts(49.0f);
    TEntity* noBlock = InGame(kThing);
    TEntity* destroyed = BlockWithSmarts(90.0f);
    // Its scale of 90 would pass. That the group holding only this block still gives 0 shows that
    // it casts no vote, not even for.
    destroyed->Destroy();
    struct TCase {
        const char* mWhat;
        std::vector<TEntity*> mMembers;
        int32_t mPercentage;
        float mExpected;
    };
    // Two of three are 66.7 percent, enough for 66 but not for 67. A plain entity among two
    // members leaves 50 percent, short of 51. Where nobody can vote the answer is 0, even if 0
    // percent is needed.
    const TCase cases[] = {
        {"2 of 3 pass, 66 needed", {passes, alsoPasses, fails}, 66, 1.0f},
        {"2 of 3 pass, 67 needed", {passes, alsoPasses, fails}, 67, 0.0f},
        {"all pass, 100 needed", {passes, alsoPasses}, 100, 1.0f},
        {"a member without scales votes no", {passes, noBlock}, 51, 0.0f},
        {"destroyed members do not vote", {passes, destroyed}, 100, 1.0f},
        {"only destroyed members", {destroyed}, 0, 0.0f},
        {"no members", {}, 0, 0.0f},
    };
    // The parameters are the scale, the threshold a member must reach and the percentage of voters
    // that must reach it.
    for (const TCase& c : cases)
        EXPECT_EQ(Perceive(Start("Scale", {GroupOf(c.mMembers)}, {2, 50, c.mPercentage})), c.mExpected) << c.mWhat;
    EXPECT_EQ(Perceive(Start("Scale", {GroupOf({passes})}, {7, 0, 100})), 1.0f)
        << "a scale outside the five reads 0, which passes a threshold of 0";
    EXPECT_EQ(Perceive(Start("Scale", {GroupOf({passes})}, {7, 1, 100})), 0.0f);
}

TEST_F(ScriptEntityCountsTest, InventoriesCountItemsAndSwagBagContents) {
    TEntCharacter* carrier = Character();
    // These two go straight into the inventory, while the thief's loot sits inside a bag. The
    // percept has to add up both.
    for (int i = 0; i < 2; ++i) carrier->AddInventoryItem(static_cast<TEntItem*>(Make(kLoot)), 0, kCarriedPocket);
    TEntCharacter* thief = Character();
    GiveBag(thief, {kLoot, kThing, kLoot});
    // It has the description being counted, but it is no character and so has no inventory. Being
    // loot itself adds nothing.
    TEntity* notACharacter = InGame(kLoot);
    auto* group = GroupOf({carrier, thief, notACharacter});
    struct TCase {
        uint32_t mDescription;
        int32_t mAmount;
        float mExpected;
    };
    // The group carries 2 + 2 = 4 pieces of loot, so 3, 4 and 5 give more, equal and fewer. The
    // bag's one plain thing is found too, but the bag itself is not counted as an item.
    const TCase cases[] = {{kLoot, 3, 2.0f}, {kLoot, 4, 1.0f}, {kLoot, 5, 0.0f}, {kThing, 1, 1.0f}, {kBag, 1, 0.0f}};
    for (const TCase& c : cases)
        EXPECT_EQ(Perceive(Start("Inventory", {group}, {int32_t(c.mDescription), c.mAmount})), c.mExpected)
            << c.mDescription << " " << c.mAmount;

    auto* empty = GroupOf({});
    // Without members the sum is 0, which equals an amount of 0 and falls short of 1.
    EXPECT_EQ(Perceive(Start("Inventory", {empty}, {int32_t(kLoot), 0})), 1.0f);
    EXPECT_EQ(Perceive(Start("Inventory", {empty}, {int32_t(kLoot), 1})), 0.0f);
}

} // namespace
