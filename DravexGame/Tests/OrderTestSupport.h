#pragma once
// Shared set-up of the building and object order tests: a 12 x 12 room with
// a depot at its corner, the game task manager with the order manager, the
// minion types the orders ask for, and minions standing on tiles.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/MoneyServicesPending.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/ScriptsPending.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/RoomTestSupport.h"
#include "DravexGame/World/RouteServicesPending.h"

#include <cstdio>

namespace ordertest {

using namespace roomtest;

constexpr uint32_t kWorker = 100;
constexpr uint32_t kValet = 102;
constexpr uint32_t kTechnician = 103;
constexpr uint32_t kScientist = 106;

class TOrderWorldFixture : public TRoomFixture {
protected:
    void SetUp() override {
        // The session's players, as a level leaves them.
        TGameSession* session = GetGameSession();
        if (session->GetPlayers().empty()) {
            session->CreatePlayers();
            TPlayer* local = new TPlayer(1, true);
            session->AddPlayer(local);
            session->SetLocalPlayer(local);
        }
        mLocalPlayer = session->GetLocalPlayer();
        MakeGrid(12, 12);
        for (uint32_t id : {kWorker, kValet, kTechnician, kScientist}) AddMinionDescription(id);
        CreateGameTaskManager();
        CreateMinionOrderManager();
        MakeRoom(0, 11, 0, 11);
        GetDepotPoints().push_back({nullptr, Tile(0, 0)->mCentre, true});
        GetATNManager()->ClearEvents();
    }
    void TearDown() override {
        SetStrongRoomForWithdrawalPending(nullptr, 0);
        DestroyAllEntities();
        DestroyMinionOrderManager();
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
        GetDepotPoints().clear();
        GetATNManager()->ClearEvents();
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
    TPlayer* mLocalPlayer = nullptr;

    size_t CountEvents(const TEventID& event) {
        size_t count = 0;
        for (const TGameEvent& queued : GetATNManager()->GetPendingEvents()) count += queued.GetEvent() == event;
        return count;
    }
};

} // namespace ordertest
