#include "DravexGame/AI/Minion/Orders/EvacuateIslandOrder.h"

#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/Spawn.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>

namespace {

constexpr float kOnPoint = 0.01f;
const TTime kDepartureDelay = TTime::MakeSecondsFromInt(5);
constexpr int32_t kCountdownStart = 4;
// The session's GUI feature that lets a mission leave at once.
constexpr int kMissionLeavesAtOnceFeature = 3;

// The departure is kept to the microsecond of the frame clock: a float of
// the game time, some hundred seconds in, falls on either side of the frame
// five seconds on, and a loaded game's clock (begun again with the program)
// on another side than the saved game's.
TTime FrameTime() { return GetGameTimer().GetFrameTime(); }

uint32_t DescriptionIDOf(const TEntity* entity) {
    return entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
}

} // namespace

// --- Evacuation ---

TGridTile* TEvacuateIslandOrder::StartTile(TEntMinion* minion) const {
    TVector3 position = minion->GetPosition();
    TGridTile* tile = WorldToTile(position);
    if (!tile || !tile->IsSolid()) return tile;
    if (TGridTile* free = GetWorldGrid().FindNearestFreeTile(tile->mCentre, tile->mCentre, 0)) return free;
    return GetWorldGrid().FindNearestFreeTile(position, position, 2);
}

int TEvacuateIslandOrder::AccessLevelFor(TEntMinion*) const { return 1; }

void TEvacuateIslandOrder::SetSpawnPoint(TEntSpawn* spawn) { mSpawnPoint = spawn; }

TEntSpawn* TEvacuateIslandOrder::GetSpawnPoint() const { return mSpawnPoint.Get(); }

float TEvacuateIslandOrder::GetSuitability(TEntMinion* minion) {
    TEntSpawn* spawn = GetSpawnPoint();
    if (!spawn) return -1.0f;
    TGridTile* tile = StartTile(minion);
    if (!tile) return -1.0f;
    return GetWorldGrid().ArePositionsConnected(tile->mCentre, spawn->GetSpawnPosition(), AccessLevelFor(minion))
               ? 0.0f
               : -1.0f;
}

bool TEvacuateIslandOrder::Process(TEntMinion* minion) {
    TEntSpawn* spawn = GetSpawnPoint();
    if (!spawn) {
        minion->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 0);
        return false;
    }
    if (!minion->IsInGame()) return false;
    TVector3 depotPoint = spawn->GetLinkedDepotPoint();
    if (minion->IsWithinRadius2D(depotPoint, kOnPoint)) {
        minion->MarkRemovedFromGame();
        return false;
    }
    minion->QueueAction(new TCEntityActionMoveTo(spawn->GetSpawnPosition(), 1.0f), 0);
    minion->QueueAction(new TCEntityActionMoveToScriptedWaypoint(depotPoint), 1);
    return false;
}

void TEvacuateIslandOrder::OnMinionUnassigned(TEntMinion* minion) {
    if (!minion->IsInGame()) minion->MarkAddedToGame();
    TMinionOrder::OnMinionUnassigned(minion);
}

void TEvacuateIslandOrder::ReleaseMinions(int32_t n) {
    std::vector<TEntMinion*> oldestFirst = GetAssignedMinions();
    int32_t released = 0;
    for (TEntMinion* minion : oldestFirst) {
        if (released >= n) break;
        if (minion->IsKindOf(ET_Henchman) || minion->GetOrder() != this) continue;
        minion->LeaveOrder();
        ++released;
    }
}

void TEvacuateIslandOrder::ReadSpawnPoint() {
    int32_t id = 0;
    if (ReadKeywordInteger(id)) mSpawnPoint.SetID(uint32_t(id));
}

TError TEvacuateIslandOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    while (MatchKeyword(&filter, 1, "SpawnPoint") == 0) ReadSpawnPoint();
    return result;
}

TError TEvacuateIslandOrder::Save(TAsciiOutFilter& out) {
    TMinionOrder::Save(out);
    if (mSpawnPoint.IsSet()) out.SPrintf("SpawnPoint=%u\n", mSpawnPoint.GetID());
    return TError(0);
}

TError TEvacuateIslandOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    mSpawnPoint.DropIfGone();
    return result;
}

// --- Mission ---

TMissionOrder::TMissionOrder() : mDepartureTime(FrameTime() + kDepartureDelay) {}

int32_t TMissionOrder::GetPriority() {
    if (mCountdown > 0) --mCountdown;
    return kPriorityMission;
}

TGridTile* TMissionOrder::StartTile(TEntMinion* minion) const {
    TVector3 position = minion->GetPosition();
    TGridTile* tile = WorldToTile(position);
    if (tile && tile->IsSolid()) tile = GetWorldGrid().FindNearestFreeTile(position, position, 2);
    return tile;
}

int TMissionOrder::AccessLevelFor(TEntMinion* minion) const { return minion->GetAccessLevel(); }

namespace {

// The base is moving to another island: its destination is set.
bool IslandTransferUnderWay() { return GetIslandTransfer().GetDestinationIslandName().GetLength() > 0; }

} // namespace

// No minion suits a mission while the base moves: each one taken would be
// finished at its first step and wanted again at once, taken and dropped
// frame after frame (for ever while the game is paused, or when the
// evacuation cannot take it). The request waits for the new island.
float TMissionOrder::GetSuitability(TEntMinion* minion) {
    if (!GetSpawnPoint() || IslandTransferUnderWay()) return -1.0f;
    if (std::find(mRequired.begin(), mRequired.end(), DescriptionIDOf(minion)) == mRequired.end()) return -1.0f;
    return TEvacuateIslandOrder::GetSuitability(minion);
}

int32_t TMissionOrder::GetRequiredMinions() { return GetAssignedCount() + int32_t(mRequired.size()); }

bool TMissionOrder::Process(TEntMinion* minion) {
    if (IslandTransferUnderWay()) return true;
    return TEvacuateIslandOrder::Process(minion);
}

void TMissionOrder::OnMinionAssigned(TEntMinion* minion) {
    auto at = std::find(mRequired.begin(), mRequired.end(), DescriptionIDOf(minion));
    if (at != mRequired.end()) mRequired.erase(at);
    mDepartureTime = FrameTime() + kDepartureDelay;
    TEvacuateIslandOrder::OnMinionAssigned(minion);
}

void TMissionOrder::OnMinionUnassigned(TEntMinion* minion) {
    TEvacuateIslandOrder::OnMinionUnassigned(minion);
    AddRequiredMinion(DescriptionIDOf(minion));
}

void TMissionOrder::AddRequiredMinion(uint32_t descriptionID) {
    mRequired.push_back(descriptionID);
    mCountdown = kCountdownStart;
}

void TMissionOrder::RemoveRequiredMinion(uint32_t descriptionID) {
    for (TEntMinion* minion : GetAssignedMinions()) {
        if (DescriptionIDOf(minion) != descriptionID || minion->GetOrder() != this) continue;
        minion->LeaveOrder();
        if (!mRequired.empty()) mRequired.pop_back();
        return;
    }
    auto at = std::find(mRequired.begin(), mRequired.end(), descriptionID);
    if (at != mRequired.end()) mRequired.erase(at);
}

void TMissionOrder::MoveToSpawnPoint(TEntSpawn* spawn) {
    SetSpawnPoint(spawn);
    for (TEntMinion* minion : GetAssignedMinions())
        if (!minion->IsInGame()) minion->MarkAddedToGame();
}

// The wait of 5 seconds after the last assignment holds whether or not
// minions are still wanted: a mission whose list has emptied still gives
// the last minion time to walk off before it may leave.
bool TMissionOrder::IsReadyToDepart() const {
    if (FrameTime() < mDepartureTime) return false;
    TGameSession* session = GetGameSession();
    if (session && session->GetGuiFeature(kMissionLeavesAtOnceFeature)) return true;
    for (TEntMinion* minion : GetAssignedMinions())
        if (minion->IsInGame()) return false;
    return true;
}

bool TMissionOrder::IsHeldByTheWorldMap() const {
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    return manager && manager->GetMissionOrder() == this;
}

TError TMissionOrder::Load(TAsciiInFilter& filter) {
    TError result = TEvacuateIslandOrder::Load(filter);
    for (;;) {
        int key =
            MatchKeyword(&filter, 5, "SpawnPoint", "Status", "RequiredMinionDescID", "IslandTransfer", "DepartureTime");
        if (key < 0) break;
        int32_t value = 0;
        if (key == 2 && ReadKeywordInteger(value)) mRequired.push_back(uint32_t(value));
        // Kept as its age (negative while still to come): the game timer
        // starts again with every run of the program.
        if (key == 4) mDepartureTime = ReadExactGameTimeAge();
    }
    return result;
}

TError TMissionOrder::Save(TAsciiOutFilter& out) {
    TEvacuateIslandOrder::Save(out);
    for (uint32_t id : mRequired) out.SPrintf("RequiredMinionDescID=%u\n", id);
    WriteExactGameTimeAge(&out, "DepartureTime", mDepartureTime);
    return TError(0);
}
