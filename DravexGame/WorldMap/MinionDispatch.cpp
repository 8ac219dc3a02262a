// The manager's side of minions sent abroad: requests and recalls, the two
// counts per description, the mission order that gathers requested minions,
// their departure, helicopter launches, and the characters and henchmen who
// come back into the base.
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldHelicopter.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/WorldMap/WorldRegion.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>

namespace {

// The feature switch under which gathered minions leave at once, without
// boarding the spawn point's transport.
constexpr int kInstantDepartureFeature = 3;

uint32_t DescriptionIDOf(const TEntity* entity) {
    return entity && entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
}

bool InstantDeparture() {
    TGameSession* session = GetGameSession();
    return session && session->GetGuiFeature(kInstantDepartureFeature);
}

int32_t LocalCountOf(uint32_t descriptionID) {
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    return player ? player->GetTypeCounts().GetCountByDescriptionID(descriptionID) : 0;
}

} // namespace

int32_t TEntWorldDominationManager::GetAvailableCount(uint32_t descriptionID) {
    return LocalCountOf(descriptionID) - mCommittedCounts[descriptionID] - mAwayCounts[descriptionID];
}

// --- Requests and recalls ---

void TEntWorldDominationManager::RequestMinion(uint32_t descriptionID, TEntWorldRegion* region) {
    if (!region) return;
    if (region->TakeReturn(descriptionID)) {
        // A minion of the kind was due to come back: it stays instead.
        ++mCommittedCounts[descriptionID];
        return;
    }
    if (GetAvailableCount(descriptionID) < 1) return;
    ++mCommittedCounts[descriptionID];
    region->AddRequested(descriptionID);
    TMissionRequest request;
    request.mDescriptionID = descriptionID;
    request.mRegion = region;
    mRequests.push_back(request);
    if (mMissionOrder) mMissionOrder->AddRequiredMinion(descriptionID);
}

void TEntWorldDominationManager::RecallMinion(uint32_t descriptionID, TEntWorldRegion* region) {
    if (!region) return;
    if (region->GetRequestedCount(descriptionID) > 0) {
        CancelRequest(descriptionID, region);
        region->RemoveRequested(descriptionID);
        return;
    }
    if (!region->FlagForReturn(descriptionID)) return;
    --mCommittedCounts[descriptionID];
    mReturnRequests.push_back(region);
    if (!region->HasCurrentAct() && LocalCountOf(kHelicopterDescriptionID) == 0) LaunchHelicopter();
}

void TEntWorldDominationManager::CancelRequest(uint32_t descriptionID, TEntWorldRegion* region) {
    --mCommittedCounts[descriptionID];
    auto found = std::find_if(mRequests.begin(), mRequests.end(), [&](const TMissionRequest& request) {
        return request.mDescriptionID == descriptionID && !request.mFilledBy && request.mRegion == region;
    });
    if (found == mRequests.end()) return;
    if (mMissionOrder) mMissionOrder->RemoveRequiredMinion(descriptionID);
    mRequests.erase(found);
}

void TEntWorldDominationManager::FillRequest(TEntCharacter* minion) {
    uint32_t descriptionID = DescriptionIDOf(minion);
    auto found = std::find_if(mRequests.begin(), mRequests.end(), [&](const TMissionRequest& request) {
        return request.mDescriptionID == descriptionID && !request.mFilledBy;
    });
    if (!minion || found == mRequests.end()) return;
    minion->AddRef();
    found->mFilledBy = minion;
    ++mAwayCounts[descriptionID];
    --mCommittedCounts[descriptionID];
}

TEntWorldRegion* TEntWorldDominationManager::TakeRequestForMinion(TEntCharacter* minion) {
    uint32_t descriptionID = DescriptionIDOf(minion);
    auto found = std::find_if(mRequests.begin(), mRequests.end(), [&](const TMissionRequest& request) {
        return request.mDescriptionID == descriptionID && !request.mFilledBy;
    });
    if (!minion || found == mRequests.end()) return nullptr;
    --mCommittedCounts[descriptionID];
    if (mMissionOrder) mMissionOrder->RemoveRequiredMinion(descriptionID);
    TEntWorldRegion* region = found->mRegion;
    mRequests.erase(found);
    return region;
}

void TEntWorldDominationManager::AddWaitingToBeReturned(TEntCharacter* character) {
    if (!character) return;
    character->AddRef();
    mWaitingToBeReturned.push_back(character);
}

void TEntWorldDominationManager::AddReturningHenchman(TEntCharacter* henchman, float delay) {
    if (!henchman) return;
    henchman->AddRef();
    mReturningHenchmen.push_back({henchman, delay});
}

bool TEntWorldDominationManager::IsReturningHenchman(const TEntity* entity) const {
    if (!dynamic_cast<const TEntHenchman*>(entity)) return false;
    return std::any_of(mReturningHenchmen.begin(), mReturningHenchmen.end(),
                       [entity](const TReturningHenchman& entry) { return entry.mHenchman == entity; });
}

void TEntWorldDominationManager::CollectReturnRequests(TEntWorldHelicopter* helicopter) {
    for (auto it = mReturnRequests.begin(); it != mReturnRequests.end();) {
        if ((*it)->HasCurrentAct()) {
            ++it;
            continue;
        }
        helicopter->AddPickup(*it);
        it = mReturnRequests.erase(it);
    }
}

// --- Helicopters ---

namespace {

// A minion flown out leaves the base. One that boarded its spawn point's
// transport has left already; one still waiting there when the transport
// went (its depot burnt down) is taken off the island here, or its model
// would stand at the point for the whole mission.
void TakeOffIsland(TEntCharacter* minion) {
    minion->StopMoving();
    minion->ClearActions(0);
    if (minion->IsInGame()) minion->MarkRemovedFromGame();
    minion->RemoveFromWorld();
}

} // namespace

TEntWorldHelicopter* TEntWorldDominationManager::LaunchHelicopter() {
    TEntity* entity = CreateEntity(kHelicopterDescriptionID, GetPlaneSpawnWest(), kIdentityOrientation, NewEntityID());
    auto* helicopter = dynamic_cast<TEntWorldHelicopter*>(entity);
    if (!helicopter) {
        // A level without the helicopter's description sends nobody.
        if (entity) entity->Destroy();
        return nullptr;
    }
    helicopter->AddToGame(GetPlayer());
    if (mMissionOrder || mWaitingForSpawn.IsSet()) return helicopter;
    for (auto it = mRequests.begin(); it != mRequests.end();) {
        if (!it->mFilledBy) {
            ++it;
            continue;
        }
        TakeOffIsland(it->mFilledBy);
        helicopter->AddPassenger(it->mFilledBy, it->mRegion);
        it->mFilledBy->Release();
        it = mRequests.erase(it);
    }
    return helicopter;
}

void TEntWorldDominationManager::LaunchHelicopterIfNone() {
    if (LocalCountOf(kHelicopterDescriptionID) == 0) LaunchHelicopter();
}

// --- The frame's steps ---

void TEntWorldDominationManager::LaunchGathered() {
    bool gone = false;
    if (mWaitingForSpawn.IsSet()) {
        TEntSpawn* spawn = mWaitingForSpawn.Get();
        int32_t status = spawn ? spawn->GetVehicleStatus() : 0;
        gone = status == 0 || status == 3 || status == 4;
    }
    if (!gone && !mForceLaunch) return;
    mWaitingForSpawn.Clear();
    mForceLaunch = false;
    LaunchHelicopter();
}

TEntSpawn* TEntWorldDominationManager::GetWaitingForSpawn() const { return mWaitingForSpawn.Get(); }

void TEntWorldDominationManager::MakeMissionOrder() {
    mMissionOrder = new TMissionOrder;
    mMissionOrder->AddRef();
    mMissionOrder->SetSpawnPoint(FindRandomOpenSpawnPoint(nullptr, 100, true, true));
}

void TEntWorldDominationManager::OrderUnfilledRequests() {
    if (mWaitingForSpawn.IsSet() || mMissionOrder) return;
    bool unfilled = std::any_of(mRequests.begin(), mRequests.end(),
                                [](const TMissionRequest& request) { return !request.mFilledBy; });
    if (!unfilled) return;
    MakeMissionOrder();
    for (const TMissionRequest& request : mRequests)
        if (!request.mFilledBy) mMissionOrder->AddRequiredMinion(request.mDescriptionID);
}

void TEntWorldDominationManager::ReleaseMissionOrder() {
    if (!mMissionOrder) return;
    TMissionOrder* order = mMissionOrder;
    mMissionOrder = nullptr;
    order->Cancel();
    order->Release();
}

void TEntWorldDominationManager::KeepMissionSpawnPoint() {
    if (!mMissionOrder || mMissionOrder->GetSpawnPoint()) return;
    if (TEntSpawn* spawn = FindRandomOpenSpawnPoint(nullptr, 100, true, true)) {
        mMissionOrder->MoveToSpawnPoint(spawn);
        return;
    }
    if (mMissionOrder->GetAssignedCount() > 0) ReleaseMissionOrder();
}

// Minions leaving without a spawn point (none left, or the session lets
// missions leave at once) are taken by a helicopter launched now: nothing
// else would ever come for them.
void TEntWorldDominationManager::Depart() {
    if (!mMissionOrder || mWaitingForSpawn.IsSet() || !mMissionOrder->IsReadyToDepart()) return;
    TEntSpawn* spawn = mMissionOrder->GetSpawnPoint();
    std::vector<TEntMinion*> minions = mMissionOrder->GetAssignedMinions();
    for (TEntMinion* minion : minions) minion->AddRef();
    ReleaseMissionOrder();
    bool atOnce = InstantDeparture() || !spawn;
    for (TEntMinion* minion : minions) {
        FillRequest(minion);
        minion->MarkRemovedFromGame();
        if (!atOnce)
            spawn->AddWaitingCharacter(minion);
        else
            minion->RemoveFromWorld();
        minion->Release();
    }
    if (minions.empty()) return;
    if (atOnce)
        LaunchHelicopter();
    else
        mWaitingForSpawn = spawn;
}

void TEntWorldDominationManager::BringBackWaiting() {
    if (mWaitingToBeReturned.empty()) return;
    TEntSpawn* spawn =
        FindRandomSpawnPoint(mWaitingToBeReturned.front(), int32_t(mWaitingToBeReturned.size()), -1, true, true);
    if (!spawn) return;
    for (TEntCharacter* character : mWaitingToBeReturned) {
        spawn->AddPassenger(character);
        uint32_t descriptionID = DescriptionIDOf(character);
        --mAwayCounts[descriptionID];
        ++mCommittedCounts[descriptionID];
        character->Release();
    }
    mWaitingToBeReturned.clear();
}

void TEntWorldDominationManager::ReturnHenchmen(float seconds) {
    for (auto it = mReturningHenchmen.begin(); it != mReturningHenchmen.end();) {
        it->mDelay -= seconds;
        if (it->mDelay > 0.0f) {
            ++it;
            continue;
        }
        TEntCharacter* henchman = it->mHenchman;
        it = mReturningHenchmen.erase(it);
        PostGameEvent(TGameEvent(EVENT_HENCHMAN_RETURNED, henchman, nullptr));
        // The list's reference moves to the waiting list.
        mWaitingToBeReturned.push_back(henchman);
    }
}

void TEntWorldDominationManager::ReleaseMissionLists() {
    ReleaseMissionOrder();
    for (TMissionRequest& request : mRequests)
        if (request.mFilledBy) request.mFilledBy->Release();
    mRequests.clear();
    for (TEntCharacter* character : mWaitingToBeReturned) character->Release();
    mWaitingToBeReturned.clear();
    for (TReturningHenchman& entry : mReturningHenchmen) entry.mHenchman->Release();
    mReturningHenchmen.clear();
    mReturnRequests.clear();
    mWaitingForSpawn.Clear();
}

// --- After loading ---

void TEntWorldDominationManager::RebuildCounts() {
    // A request whose region is gone has nowhere to go and counts nothing.
    // Regions are named by description during an island transfer.
    auto regionOf = [](uint32_t loaded) {
        TEntityReference reference;
        reference.mID = loaded;
        ResolveEntityReference(reference);
        return dynamic_cast<TEntWorldRegion*>(reference.mEntity);
    };
    for (TMissionRequest& request : mRequests) request.mRegion = regionOf(request.mLoadedRegionID);
    std::erase_if(mRequests, [](const TMissionRequest& request) { return !request.mRegion; });
    bool someFilled = false;
    for (TMissionRequest& request : mRequests) {
        if (request.mLoadedMinionID) {
            request.mFilledBy = dynamic_cast<TEntCharacter*>(FindEntity(request.mLoadedMinionID));
            if (request.mFilledBy) request.mFilledBy->AddRef();
        }
        if (request.mFilledBy) {
            someFilled = true;
            ++mAwayCounts[request.mDescriptionID];
            continue;
        }
        // The mission order for the unfilled requests is the next frame's
        // order step's, as in the game that was saved: made here, it would
        // draw its spawn point a frame early, be written by a save made
        // before that frame, and hold back the launch of minions waiting
        // for their transport.
        ++mCommittedCounts[request.mDescriptionID];
    }
    // An island transfer restores the world with everyone gathered: they fly
    // at the next frame.
    if (GetIslandTransfer().IsTransferring() && someFilled) mForceLaunch = true;
    // A saved ID whose spawn point is gone launches at the next frame, as
    // one destroyed in play does.
    mWaitingForSpawn.SetID(mLoadedSpawnID);
    for (uint32_t id : mLoadedWaitingIDs) {
        auto* character = dynamic_cast<TEntCharacter*>(FindEntity(id));
        if (!character) continue;
        AddWaitingToBeReturned(character);
        ++mAwayCounts[DescriptionIDOf(character)];
        --mCommittedCounts[DescriptionIDOf(character)];
    }
    for (uint32_t id : mLoadedReturnRequestIDs)
        if (TEntWorldRegion* region = regionOf(id)) mReturnRequests.push_back(region);
    for (const auto& [id, delay] : mLoadedHenchmen) {
        auto* henchman = dynamic_cast<TEntCharacter*>(FindEntity(id));
        if (!henchman) continue;
        AddReturningHenchman(henchman, delay);
        --mCommittedCounts[DescriptionIDOf(henchman)];
        ++mAwayCounts[DescriptionIDOf(henchman)];
    }
    mLoadedSpawnID = 0;
    mLoadedWaitingIDs.clear();
    mLoadedReturnRequestIDs.clear();
    mLoadedHenchmen.clear();
}

// --- Record ---

void TEntWorldDominationManager::SaveMissions(TAsciiOutFilter& filter) const {
    for (const TMissionRequest& request : mRequests) {
        filter.SPrintf("RequestedID=%u\n", request.mDescriptionID);
        WriteEntityReference(filter, "RequestedForRegion", request.mRegion);
        if (request.mFilledBy) WriteEntityReference(filter, "FilledByMinion", request.mFilledBy);
        filter.SPrintf("FinishRequest\n");
    }
    // The order and the spawn point belong to this island; a transfer
    // gathers everyone anew.
    bool transfer = GetIslandTransfer().IsTransferring();
    if (mMissionOrder && !transfer) filter.SPrintf("MissionOrder=%d\n", mMissionOrder->GetOrderID());
    if (mWaitingForSpawn.IsSet() && !transfer) filter.SPrintf("WaitingForSpawn=%u\n", mWaitingForSpawn.GetID());
    for (TEntCharacter* character : mWaitingToBeReturned)
        WriteEntityReference(filter, "WaitingToBeReturned", character);
    for (TEntWorldRegion* region : mReturnRequests) WriteEntityReference(filter, "ReturnRequest", region);
}

void TEntWorldDominationManager::SaveHenchmen(TAsciiOutFilter& filter) const {
    for (const TReturningHenchman& entry : mReturningHenchmen) {
        WriteEntityReference(filter, "ReturningHenchman", entry.mHenchman);
        filter.SPrintf("ReturningDelay=%s\n", ExactFloatText(entry.mDelay).text);
    }
}

namespace {

uint32_t ReadEntityID() {
    int32_t id = 0;
    return ReadKeywordInteger(id) ? uint32_t(id) : 0u;
}

} // namespace

bool TEntWorldDominationManager::LoadMissionKey(int key) {
    switch (key) {
    case 1: mRequestRead.mDescriptionID = ReadEntityID(); break;
    case 2: mRequestRead.mLoadedRegionID = ReadEntityID(); break;
    case 4:
        mRequests.push_back(mRequestRead);
        mRequestRead = TMissionRequest();
        break;
    case 5: {
        // Orders are read before entities, so the order is there to find.
        int32_t id = 0;
        if (!ReadKeywordInteger(id)) break;
        TMinionOrderManager* orders = GetMinionOrderManager();
        auto* order = orders ? dynamic_cast<TMissionOrder*>(orders->FindOrder(id)) : nullptr;
        if (!order) {
            ReportKeywordError("MissionOrder %d names no mission order", id);
            break;
        }
        // A line repeated names the order already held: letting it go
        // first would cancel and free the order it takes.
        if (order == mMissionOrder) break;
        ReleaseMissionOrder();
        order->AddRef();
        mMissionOrder = order;
        break;
    }
    case 6: mLoadedSpawnID = ReadEntityID(); break;
    case 8: mLoadedReturnRequestIDs.push_back(ReadEntityID()); break;
    case 15: {
        float delay = 0.0f;
        if (ReadKeywordFloat(delay) && mHenchmanReadID) mLoadedHenchmen.emplace_back(mHenchmanReadID, delay);
        mHenchmanReadID = 0;
        break;
    }
    default: return false; // PlottingBonus and LootingModifier are old keys, read and ignored
    }
    return true;
}
