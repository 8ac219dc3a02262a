#pragma once
// Shared set-up of the building and object order tests: a 12 x 12 room with
// a depot at its corner, the game task manager with the order manager, the
// minion types the orders ask for, minions standing on tiles, and a strong
// room in the far corner for the tests that need money.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/RoomTestSupport.h"

#include <cstdio>

namespace ordertest {

using namespace roomtest;

constexpr uint32_t kWorker = 100;
constexpr uint32_t kValet = 102;
constexpr uint32_t kTechnician = 103;
constexpr uint32_t kScientist = 106;
constexpr uint32_t kDepot = 60;
constexpr uint32_t kStrongRoom = 50;

class TOrderWorldFixture : public TRoomFixture {
protected:
    void SetUp() override {
        // The session's players, as a level leaves them, whatever player an
        // earlier test left local.
        enttest::EnsureFullLocalPlayer();
        mLocalPlayer = GetGameSession()->GetLocalPlayer();
        MakeGrid(12, 12);
        for (uint32_t id : {kWorker, kValet, kTechnician, kScientist}) AddMinionDescription(id);
        CreateGameTaskManager();
        CreateMinionOrderManager();
        MakeRoom(0, 11, 0, 11);
        worldtest::AddDescription(kDepot, "Depot", "Depot");
        mDepot =
            dynamic_cast<TEntDepot*>(CreateEntity(kDepot, Tile(0, 0)->mCentre, kIdentityOrientation, NewEntityID()));
        mDepot->AddToGame(Player());
        GetATNManager()->ClearEvents();
    }
    void TearDown() override {
        TEntDepot::GetPurchases().clear();
        DestroyAllEntities();
        DestroyMinionOrderManager();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        // The depot's end was announced: the scripts and the message logs
        // hold it until they let their events go.
        GetATNManager()->ClearEvents();
        for (TPlayer* player : GetGameSession()->GetPlayers())
            if (player->GetMessageLog()) player->GetMessageLog()->Clear();
        TRoomFixture::TearDown();
        // The room fixture hands the session to the neutral player; the
        // next tests expect the local player they found.
        GetGameSession()->SetLocalPlayer(mLocalPlayer);
    }
    static void AddMinionDescription(uint32_t id, const std::string& more = "") {
        char fileName[32];
        std::snprintf(fileName, sizeof fileName, "%05u_Minion.desc", id);
        worldtest::AddDescriptionText("ObjType=Minion\nObjName=Minion\nHealth=100\nLoyalty=100\nSmarts=100\n"
                                      "Attention=100\nEndurance=100\nAdvancementSchemeType=Basic\n" +
                                          more,
                                      fileName);
    }
    TEntMinion* Minion(int x, int y, uint32_t description = kWorker) {
        auto* minion = dynamic_cast<TEntMinion*>(
            CreateEntity(description, Tile(x, y)->mCentre, kIdentityOrientation, NewEntityID()));
        minion->AddToGame(Player());
        return minion;
    }
    // The player's strong room on the corner tile (11, 11), which holds its
    // briefcase shelf, made at the first call; it then holds the money.
    TEntStrongRoom* StrongRoomHolding(int32_t money) {
        if (!mStrongRoom) {
            worldtest::AddDescription(kStrongRoom, "StrongRoom", "Vault");
            worldtest::AddDescription(TEntStrongRoom::kPickupDescription, "Object", "Shelf");
            worldtest::AddDescription(TEntStrongRoom::kGoldStackDescription, "GoldStack", "Gold");
            TGridTile* corner = Tile(11, 11);
            corner->mRoom->RemoveTile(corner);
            mStrongRoom = dynamic_cast<TEntStrongRoom*>(CreateRoomFromTiles({corner}, kStrongRoom, Player(), mFloor));
            TEntity* shelf =
                CreateEntity(TEntStrongRoom::kPickupDescription, corner->mCentre, kIdentityOrientation, NewEntityID());
            shelf->AddToGame(Player());
            corner->mOccupant = shelf;
        }
        mStrongRoom->UpdateContents();
        mStrongRoom->WithdrawMoney(0, mStrongRoom->GetMoney());
        mStrongRoom->DepositMoney(0, money);
        return mStrongRoom;
    }
    TPlayer* mLocalPlayer = nullptr;
    TEntDepot* mDepot = nullptr;
    TEntStrongRoom* mStrongRoom = nullptr;

    size_t CountEvents(const TEventID& event) {
        size_t count = 0;
        for (const TGameEvent& queued : GetATNManager()->GetPendingEvents()) count += queued.GetEvent() == event;
        return count;
    }
};

} // namespace ordertest
