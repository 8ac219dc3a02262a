#pragma once
// A world map for tests: the manager's description, twenty region
// descriptions (region i belongs to agency i % 5), the five law agencies,
// minion descriptions made on request, and the game clock stepped by hand.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldMapRegionView.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldRegion.h"

#include <memory>
#include <string>

namespace worldmaptest {

class TWorldMapFixture : public enttest::TEntityFixture {
protected:
    static constexpr uint32_t kManager = 50021;
    static constexpr uint32_t kFirstRegion = 50000;
    static constexpr uint32_t kAttritionPiece = 60400;
    static constexpr uint32_t kHelicopter = 50022;
    static constexpr uint32_t kFirstAgency = 1550;

    void SetUp() override {
        TEntityFixture::SetUp();
        AddDescription(kManager, "WorldDominationManager", ManagerText());
        for (uint32_t i = 0; i < 20; ++i)
            AddDescription(kFirstRegion + i, "WorldRegion",
                           (i == 0 ? mFirstRegionText : std::string()) + "Region=" + std::to_string(i % 5) + "\n");
        AddDescription(kAttritionPiece, "WorldAttrition");
        AddDescription(kHelicopter, "WorldHelicopter", "Speed=100\n");
        for (int i = 0; i < 5; ++i) {
            AddDescription(kFirstAgency + uint32_t(i), "LawAgency",
                           "WorldDominationHeatInterval=20\nWorldDominationHeatDecay=5\nAttritionPieceID=" +
                               std::to_string(kAttritionPiece) + "\n");
            mAgencies[i] = dynamic_cast<TEntLawAgency*>(Make(kFirstAgency + uint32_t(i)));
            mAgencies[i]->SetRegion(i);
        }
    }
    void TearDown() override {
        TEntityFixture::TearDown();
        ResetLawAgencyDebugSettings();
        SetRegionViewRegion(nullptr);
    }

    virtual std::string ManagerText() const {
        return "PlottingDecay=3\nPlottingInterval=10\nLootingInterval=5\nChanceOfJusticePresence=100\n"
               "JusticePresenceCheckInterval=4\nHidingDuration=30\n"
               "PlottingRatingThresholds=10,20,30,40,50\nLootingRatingThresholds=100,200,300,400,500\n"
               "ToughnessRatingThresholds=10,20,30,40,50\nChanceOfJusticePresenceModifier=20,8\n";
    }

    // A minion description with the world-map values.
    void AddMinion(uint32_t id, const std::string& values) { AddDescription(id, "Minion", values); }

    // A minion of the description requested for and arrived in the region.
    TEntCharacter* Arrive(TEntWorldRegion* region, uint32_t minionDescription) {
        auto* minion = dynamic_cast<TEntCharacter*>(Make(minionDescription));
        region->AddRequested(minionDescription);
        EXPECT_TRUE(region->MinionArrives(minion));
        return minion;
    }

    TEntWorldDominationManager* Manager() { return GetWorldDominationManager(); }
    TEntWorldRegion* Region(uint32_t index = 0) { return Manager()->GetRegionByIndex(index); }

    // Runs one frame of the seconds for the entity.
    void Frame(TEntity* entity, double seconds) {
        mClock.Step(seconds);
        entity->Process();
    }

    std::string mFirstRegionText;
    TEntLawAgency* mAgencies[5] = {};
    enttest::TGameTimeStepper mClock;
};

} // namespace worldmaptest
