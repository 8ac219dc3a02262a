#pragma once
// Construction sites on a small grid of floor: the room fixture with a site
// description, the game's task and order managers, and the player's sites,
// new or planned over a rectangle of tiles.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/DepotPoints.h"

namespace sitetest {

constexpr uint32_t kSite = 700;

class TSiteFixture : public roomtest::TRoomFixture {
protected:
    void SetUp() override {
        MakeGrid(12, 12);
        worldtest::AddDescription(kSite, "BuildOrder", "Site");
        mRoom = static_cast<TEntRoomDescription*>(FindEntityDescription(roomtest::kRoomDescription));
        GetATNManager()->ClearEvents();
        CreateGameTaskManager();
        CreateMinionOrderManager();
    }
    void TearDown() override {
        DestroyAllEntities();
        DestroyMinionOrderManager();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        GetDepotPoints().clear();
        GetATNManager()->ClearEvents();
        TRoomFixture::TearDown();
    }
    TEntBuildOrder* Site() {
        auto* site =
            dynamic_cast<TEntBuildOrder*>(CreateEntity(kSite, TVector3(0, 0, 0), kIdentityOrientation, NewEntityID()));
        site->AddToGame(Player());
        return site;
    }
    // A site of the corridor room planned over the tiles x0..x1, y0..y1.
    TEntBuildOrder* Site(int x0, int x1, int y0, int y1) {
        TEntBuildOrder* site = Site();
        site->SetFloorPlan(Plan(x0, x1, y0, y1), mRoom);
        return site;
    }
    TEntBuildOrder::TFloorPlan Plan(int x0, int x1, int y0, int y1) {
        TEntBuildOrder::TFloorPlan plan;
        // Planned tiles turn solid: the plan takes them all the same.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) plan.push_back({Tile(x, y), mFloor});
        return plan;
    }

    TEntRoomDescription* mRoom = nullptr;
};

} // namespace sitetest
