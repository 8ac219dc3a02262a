/*
 * Checks the attributes, damage, fire, saved record and sight of building blocks, the entity type
 * that agents and minions share. Each test registers small text descriptions under its own IDs,
 * makes entities from them with Block() and reads the results back through getters, pending events
 * or the text that Save() writes. The fire tests also rely on the shared list of burning entities
 * and on a stepped game timer. The difficulty settings belong to the game session and outlive a
 * test, so the fixture puts them back afterwards.
 */
#include "DravexGame/Tests/EntityTestSupport.h"

#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>

using namespace enttest;

namespace {

class BuildingBlockTest : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        // Kept so that TearDown() can restore the level after a test has changed it.
        mLevel = Difficulty().GetLevel();
    }
    void TearDown() override {
        // Zero percent leaves attributes as described. This is done before the base tear-down,
        // while the session is still used, so that no later test inherits scaled agents or
        // minions.
        TTextSource reset("AgentStatsScale=0,0,0\nMinionStatsScale=0,0,0\n");
        Difficulty().ReadFrom(&reset.Filter());
        Difficulty().SetLevel(mLevel);
        TEntityFixture::TearDown();
    }
    TDifficultySettings& Difficulty() { return GetGameSession()->GetDifficultySettings(); }
    TEntBuildingBlock* Block(uint32_t descriptionID, const TVector3& position = TVector3(0, 0, 0)) {
        return static_cast<TEntBuildingBlock*>(Make(descriptionID, position));
    }
    std::string SaveText(TEntity* entity) {
        TTextSink sink;
        entity->Save(sink.Filter());
        return sink.Text();
    }
    // Counts events still pending in the manager. Events from earlier steps of the same test are
    // included unless the queue was cleared.
    size_t CountEvents(const TEventID& event) {
        size_t count = 0;
        for (const TGameEvent& queued : GetATNManager()->GetPendingEvents()) count += queued.GetEvent() == event;
        return count;
    }
    int mLevel = 0;
};

TEST_F(BuildingBlockTest, AttributeScalesFollowTheDifficultyForAgentsAndMinions) {
    // The numbers are percentages added to the described value, and level 0 picks the first of the
    // three. Agents get 2 x 1.5 = 3 health and 4 x 1.5 = 6 smarts, minions 2 x 0.5 = 1, and plain
    // blocks keep their 2.
    TTextSource table("AgentStatsScale=50,0,0\nMinionStatsScale=-50,0,0\n");
    Difficulty().ReadFrom(&table.Filter());
    Difficulty().SetLevel(0);
    AddDescription(1, "Agent", "---\nHealth=2\nSmarts=4\n");
    AddDescription(2, "Minion", "---\nHealth=2\n");
    AddDescription(3, "BuildingBlock", "---\nHealth=2\n");
    AddDescription(4, "BuildingBlock", "---\nHealth=0\n");
    TEntBuildingBlock* agent = Block(1);
    EXPECT_FLOAT_EQ(agent->GetHealth(), 3.0f);
    EXPECT_FLOAT_EQ(agent->GetAttributeMax(0), 3.0f);
    EXPECT_FLOAT_EQ(agent->GetScale(TEntBuildingBlock::AttributeSmarts), 6.0f);
    EXPECT_FLOAT_EQ(Block(2)->GetHealth(), 1.0f);
    EXPECT_FLOAT_EQ(Block(3)->GetHealth(), 2.0f);

    TEntBuildingBlock* empty = Block(4);
    EXPECT_FLOAT_EQ(empty->GetHealth(), 100.0f) << "a Health of 0 becomes 100";
    // The maximum stays 0 although the starting health became 100, so entering the game clamps the
    // health down to 0.
    empty->AddToGame(Player(0));
    EXPECT_FLOAT_EQ(empty->GetHealth(), 0.0f) << "lowered to the maximum in the game";
}

TEST_F(BuildingBlockTest, AdjustStopsAtZeroAndTheMaximum) {
    AddDescription(5, "BuildingBlock", "---\nHealth=3\n");
    AddDescription(6, "BuildingBlock", "---\nHealth=3\nDestructible=false\n");
    TEntBuildingBlock* block = Block(5);
    // 3 - 5 stops at 0, 0 + 100 stops at 3, and 3 - 1.5 leaves 1.5 of 3, a fraction of 0.5.
    block->AdjustAttribute(0, -5.0f);
    EXPECT_FLOAT_EQ(block->GetHealth(), 0.0f);
    block->AdjustAttribute(0, 100.0f);
    EXPECT_FLOAT_EQ(block->GetHealth(), 3.0f);
    block->AdjustAttribute(0, -1.5f);
    EXPECT_FLOAT_EQ(block->GetAttributeFraction(0), 0.5f);
    TEntBuildingBlock* solid = Block(6);
    // An indestructible block keeps its health and does not catch fire.
    solid->ApplyDamage(2.0f, 0, 0, true);
    EXPECT_FLOAT_EQ(solid->GetHealth(), 3.0f);
    EXPECT_FALSE(solid->IsBurning());
}

TEST_F(BuildingBlockTest, SetOnFirePostsOnceAndOnlyForActiveDestructibles) {
    AddDescription(7, "BuildingBlock", "---\nHealth=10\n");
    AddDescription(8, "BuildingBlock", "---\nDestructible=false\n");
    TEntBuildingBlock* block = Block(7);
    block->SetOnFire(true);
    // The second call finds the block burning already and posts nothing, so the count stays at 1.
    block->SetOnFire(true);
    EXPECT_EQ(CountEvents(EVENT_SETONFIRE), 1u);
    EXPECT_EQ(TEntBuildingBlock::GetBurningEntities().Find(block->GetEntityID()), block);
    block->SetOnFire(false);
    EXPECT_EQ(TEntBuildingBlock::GetBurningEntities().Find(block->GetEntityID()), nullptr);

    Block(8)->SetOnFire(true);
    TEntBuildingBlock* inactive = Block(7);
    // The extra reference keeps the object readable after Destroy(). It is given back once the
    // checks are done.
    inactive->AddRef();
    inactive->Destroy();
    inactive->SetOnFire(true);
    EXPECT_FALSE(inactive->IsBurning());
    inactive->Release();
    // Still the one event from the first block: neither the indestructible block nor the destroyed
    // one posted any.
    EXPECT_EQ(CountEvents(EVENT_SETONFIRE), 1u);
}

TEST_F(BuildingBlockTest, ABurningNonCharacterIsDestroyedWhenItsHealthIsGone) {
    AddDescription(9, "BuildingBlock", "---\nHealth=2.5\n");
    AddDescription(10, "Minion", "---\nHealth=2.5\n");
    TEntBuildingBlock* block = Block(9);
    TEntBuildingBlock* minion = Block(10);
    for (TEntBuildingBlock* entity : {block, minion}) {
        // The block is destroyed during the loop but read afterwards, so the test holds a
        // reference to each entity. Linking puts them on the list that ProcessEntities() walks.
        entity->AddRef();
        entity->SetOnFire(true);
        LinkProcessList(entity);
    }
    TGameTimeStepper time;
    for (int frame = 0; frame < 3; ++frame) {
        // Fire takes 1 health a second. The steps of 1, 1 and 0.5 seconds bring 2.5 down to 1.5,
        // 0.5 and 0, so the block goes in the last frame and not before.
        time.Step(frame == 2 ? 0.5 : 1.0);
        ProcessEntities();
        EXPECT_EQ(block->IsDestroyed(), frame == 2) << frame;
    }
    // The burning rule leaves characters to their own update, which puts out
    // a fire that no fire effect keeps burning after its first frame.
    EXPECT_FALSE(minion->IsBurning());
    // Only the first frame's second of burning counted: 2.5 - 1 = 1.5.
    EXPECT_FLOAT_EQ(minion->GetHealth(), 1.5f);
    EXPECT_TRUE(minion->IsActive());
    block->Release();
    minion->Release();
}

TEST_F(BuildingBlockTest, RecordWritesOnlyWhatDiffersFromTheDescription) {
    AddDescription(11, "BuildingBlock", "---\nValueRating=5\nHeatGenerated=1\n");
    TEntBuildingBlock* block = Block(11);
    std::string text = SaveText(block);
    EXPECT_EQ(text.find("Levels"), std::string::npos);
    EXPECT_EQ(text.find("HeatGenerated"), std::string::npos);
    // The scales are written even when unchanged, unlike the ratings and the heat.
    EXPECT_NE(text.find("---\nScale=Health,1.000000\nScale=Loyalty,1.000000\nScale=Smarts,1.000000\n"
                        "Scale=Attention,1.000000\nScale=Endurance,1.000000\n-----\n"),
              std::string::npos)
        << text;

    // Changing one rating writes the whole Levels line, including the 5 that still comes from the
    // description's ValueRating.
    block->SetRating(2, 4.0f);
    block->SetHeatGenerated(3.0f);
    block->SetOnFire(true);
    block->AttachSpecialEffect(77, "");
    block->AdjustAttribute(0, -0.5f);
    text = SaveText(block);
    EXPECT_NE(text.find("IsOnFire=true\nLevels=0.000000,5.000000,4.000000\nSpecialEffect=77\nHeatGenerated=3.000000\n"
                        "-----\n"),
              std::string::npos)
        << text;

    TEntBuildingBlock* loaded = static_cast<TEntBuildingBlock*>(CreateEntityAtOrigin(11, NewEntityID()));
    TTextSource source(text + "Next=1\n");
    EXPECT_TRUE(loaded->Load(source.Filter()));
    EXPECT_STREQ(GetKeywordText(), "Next=1") << "the next record's line stays";
    EXPECT_FLOAT_EQ(loaded->GetHealth(), 0.5f);
    EXPECT_TRUE(loaded->IsBurning());
    EXPECT_FLOAT_EQ(loaded->GetRating(2), 4.0f);
    EXPECT_FLOAT_EQ(loaded->GetHeatGenerated(), 3.0f);
    ASSERT_EQ(loaded->GetSpecialEffects().size(), 1u);
    // The original is put out and the queue emptied, so the single event counted next can come
    // only from the loaded copy. Load() restores the burning state, and the event follows in the
    // post-load step.
    block->SetOnFire(false);
    GetATNManager()->ClearEvents();
    PostLoadAllEntities();
    EXPECT_EQ(CountEvents(EVENT_SETONFIRE), 1u) << "the fire starts again";
    // The comparison starts at the scales and leaves out the lines before them. The offset comes
    // from the first record and serves both, so those leading lines must be equally long.
    EXPECT_EQ(SaveText(loaded).substr(text.find("Scale=")), text.substr(text.find("Scale=")));
}

TEST_F(BuildingBlockTest, UnknownScaleNamesAreIgnored) {
    AddDescription(12, "BuildingBlock", "---\nHealth=5\n");
    TEntBuildingBlock* block = Block(12);
    // Names match by exact case, so "health" is skipped while "Health" sets 2. The unknown lines
    // after it do not stop the load either.
    TTextSource source("Position=0,0,0\n---\nScale=health,1\nScale=Health,2\nAttribute=x\nReservedForMission\n-----\n");
    block->Load(source.Filter());
    EXPECT_FLOAT_EQ(block->GetHealth(), 2.0f);
}

TEST_F(BuildingBlockTest, SightNeedsRangeAndTheViewCone) {
    GetWorldGrid().CreateGrid(8, 8);
    AddDescription(13, "BuildingBlock", "---\nFOVRange=10\nFOVAngle=0.5\n");
    TEntBuildingBlock* viewer = Block(13);
    // The viewer at the origin looks along +y, as the targets at y = 5 and y = -5 show.
    EXPECT_FALSE(viewer->CanSee(Block(13, TVector3(0, 0, 0)))) << "a target at the same place";
    EXPECT_TRUE(viewer->CanSee(Block(13, TVector3(0, 5, 0))));
    EXPECT_FALSE(viewer->CanSee(Block(13, TVector3(0, -5, 0)))) << "behind";
    EXPECT_FALSE(viewer->CanSee(Block(13, TVector3(5, 1, 0)))) << "outside the cone";
    EXPECT_FALSE(viewer->CanSee(Block(13, TVector3(0, 10, 0)))) << "at the range";
    // Height is left out of the range: the flat distance is about 9.01, under 10, while with the 7
    // units of height it would be about 11.4.
    EXPECT_TRUE(viewer->CanSeePoint(TVector3(0.5f, 9.0f, 7.0f)));
    // The target at y = 8 is in range and straight ahead, so only this blocked tile can hide it.
    GetWorldGrid().GetTile(0, 2)->mFlags |= TileFlagBlocksVision;
    EXPECT_FALSE(viewer->CanSee(Block(13, TVector3(0, 8, 0)))) << "the grid's sight line decides last";
    EXPECT_FALSE(viewer->CanSeePoint(TVector3(0.5f, 9.0f, 7.0f)));
    const float weights[3] = {1.0f, 2.0f, 3.0f};
    viewer->SetRating(0, 1.0f);
    viewer->SetRating(2, 2.0f);
    // 1 x 1 + 0 x 2 + 2 x 3 = 7; the middle rating was never set and counts as 0.
    EXPECT_FLOAT_EQ(viewer->WeightedRating(weights), 7.0f);
    // The entities go first, while the grid they stand on still exists.
    DestroyAllEntities();
    ReleaseWorldGrid();
}

TEST_F(BuildingBlockTest, AttributeNamesAreExact) {
    EXPECT_EQ(TEntBuildingBlock::AttributeFromName("Endurance"), 4);
    EXPECT_EQ(TEntBuildingBlock::AttributeFromName("endurance"), -1);
    EXPECT_STREQ(TEntBuildingBlock::AttributeName(1), "Loyalty");
    // The key is the prefix "ScaleLow_" plus the attribute's exact name, so renaming an attribute
    // also changes the resource it looks up.
    EXPECT_EQ(TEntBuildingBlock::GetScaleLowID(0), TResource::StrToID("ScaleLow_Health"));
}

} // namespace
