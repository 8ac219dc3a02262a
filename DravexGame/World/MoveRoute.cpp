#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/World/MoveRoute.h"

#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/PathSearch.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/DepotPoints.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTeardown.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "Middleware/TarnGraphics/HWLine.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <deque>

TCVar<bool> DF_Paths("DF_Paths", "Enables display of paths.", false);
TCVar<bool> DF_ReportLate("DF_ReportLate", "Enables reporting of late arrival of characters at waypoints.", false);

namespace {

// The rest of the walk in red from the walker through every tile centre
// still ahead, each tile marked with the slots left until the walker is due
// there.
void DrawRemainingPath(const TEntCharacter& character, const std::vector<TTimedTile*>& records) {
    if (!DF_Paths || records.empty()) return;
    if (DF_OnlySelected) {
        TSelectionManager* selection = GetSelectionManager();
        if (!selection || !selection->IsSelected(&character)) return;
    }
    constexpr uint32_t kPathColour = 0xFFFF0000u;
    const uint32_t now = GetWorldGrid().GetAbsoluteTimeSlot();
    TWorldGuiController* controller = GetGameGuiController();
    TVector3 from = character.GetPosition();
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const TVector3& centre = (*it)->mTile->mCentre;
        TVector3 to(centre.x, centre.y, centre.z + 1.0f);
        THWLine::DrawWorldSpaceLine(from, to, TPackColour(kPathColour));
        if (controller) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", int32_t(uint32_t((*it)->mSlot) - now));
            controller->DrawWorldText(to, text, nullptr);
        }
        from = to;
    }
}

} // namespace

namespace {

// A path-blocking object whose list of blocked tiles starts with the tile:
// a character standing there is inside its footprint.
bool BlocksPathsFrom(TEntity* entity, const TGridTile* tile) {
    auto* object = dynamic_cast<TEntObject*>(entity);
    if (!object || !object->IsBlockingPaths()) return false;
    const std::vector<TGridTile*>& blocked = object->GetExpressLaneTiles();
    return !blocked.empty() && blocked.front() == tile;
}

constexpr float kArrivedRadius = 0.01f;
constexpr float kTileReachedRadius = 1.0f;
constexpr float kBlockedWaitSeconds = 3.0f;
constexpr uint32_t kWaitingMovementFlag = 0x200;
constexpr int kMaxChunkAreas = 3;
constexpr size_t kMaxChunkTiles = 20;
constexpr int kMaxWaitRecords = 9;

int gPlansPerFrame = 1;
std::vector<uint32_t> gPlanningQueue;

void DeleteRecords(std::vector<TTimedTile*>& records) {
    for (TTimedTile* record : records) delete record;
    records.clear();
}

TGridTile* TileUnder(const TEntCharacter& character) { return WorldToTile(character.GetPosition()); }

// Reserves a free quad of a tile (those the character faces first) and
// gives its centre; the tile centre when every quad is taken.
TVector3 ReserveWaitQuad(TGridTile* tile, int direction, bool& reserved) {
    int quad = tile->PickFreeQuad(direction);
    if (quad < 0) quad = tile->PickFreeQuad(8);
    reserved = quad >= 0;
    if (!reserved) return tile->mCentre;
    tile->ReserveQuad(quad);
    return tile->GetQuadCentre(quad);
}

void StartWaitStep(TRouteStep& parent, TEntCharacter& character, TGridTile* tile, float seconds, bool preferOwnQuad) {
    bool reserved = false;
    TVector3 position = tile ? tile->mCentre : character.GetPosition();
    if (tile) {
        int own = tile->GetQuadAt(character.GetPosition());
        if (preferOwnQuad && !tile->IsQuadReserved(own)) {
            tile->ReserveQuad(own);
            reserved = true;
            position = tile->GetQuadCentre(own);
        } else {
            position = ReserveWaitQuad(tile, character.GetFacingOctant(), reserved);
        }
    }
    parent.AddStep(new TWaitStep(character, seconds, reserved, position));
    character.SetMovementFlags(kWaitingMovementFlag);
    if (!character.IsWithinRadius2D(position, kArrivedRadius)) character.MoveDirectlyTo(position);
}

} // namespace

// --- Planning queue ---

void AdvancePlanningQueue() {
    size_t count = std::min(gPlanningQueue.size(), size_t(gPlansPerFrame));
    gPlanningQueue.erase(gPlanningQueue.begin(), gPlanningQueue.begin() + long(count));
}

void GetMachineSpeedTier(float processorMHz) {
    if (processorMHz > 2000.0f) gPlansPerFrame = 2;
}

void SetPlansPerFrame(int plans) { gPlansPerFrame = plans; }
const std::vector<uint32_t>& GetPlanningQueue() { return gPlanningQueue; }
void ClearPlanningQueue() { gPlanningQueue.clear(); }

// --- Base step ---

TRouteStep::~TRouteStep() { Clear(); }

void TRouteStep::Clear() {
    std::vector<TRouteStep*> children;
    children.swap(mChildren);
    for (TRouteStep* child : children) delete child;
}

void TRouteStep::DeleteFirstChild() {
    TRouteStep* child = mChildren.front();
    mChildren.erase(mChildren.begin());
    delete child;
}

int TRouteStep::RunFirstChild(TEntCharacter& character) {
    int result = mChildren.front()->Update(character);
    if (result != RouteRunning) DeleteFirstChild();
    return result;
}

int TRouteStep::Update(TEntCharacter& character) {
    if (mChildren.empty()) return RouteArrived;
    return RunFirstChild(character);
}

bool TRouteStep::UsesAnyTile(TEntCharacter& character, const std::vector<TGridTile*>& tiles) const {
    return std::any_of(mChildren.begin(), mChildren.end(),
                       [&](TRouteStep* c) { return c->UsesAnyTile(character, tiles); });
}

bool TRouteStep::UsesArea(TEntCharacter& character, const TGridArea* area) const {
    return std::any_of(mChildren.begin(), mChildren.end(), [&](TRouteStep* c) { return c->UsesArea(character, area); });
}

bool TRouteStep::UsesAnyArea(TEntCharacter& character, const std::vector<const TGridArea*>& sortedAreas) const {
    return std::any_of(mChildren.begin(), mChildren.end(),
                       [&](TRouteStep* c) { return c->UsesAnyArea(character, sortedAreas); });
}

bool TRouteStep::GetMoveTarget(TVector3& target) const {
    TRouteStep* first = GetFirstChild();
    if (!first || first->GetStepType() != 0) return false;
    target = static_cast<TGoToStep*>(first)->GetTarget();
    return true;
}

float TRouteStep::GetTimeToChunkEnd() const {
    TRouteStep* first = GetFirstChild();
    if (!first || first->GetStepType() != 0) return 0.0f;
    TRouteStep* chunk = first->GetFirstChild();
    if (!chunk || chunk->GetStepType() != 3) return 0.0f;
    // A chunk waiting for its turn to plan (or walking out untimed) has no
    // arrival slot yet: it gives no time rather than one counted from the
    // grid's first slot, which would grow with the game's age and read
    // otherwise after a load, whose grid counts its slots from 0 again.
    auto* move = static_cast<TMoveRouteStep*>(chunk);
    if (!move->HasArrivalSlot()) return 0.0f;
    return float(int32_t(move->GetArrivalSlot() - GetWorldGrid().GetAbsoluteTimeSlot())) * kTimeSlotLength;
}

// --- Go-to ---

void TGoToStep::StartWait(TEntCharacter& character) {
    StartWaitStep(*this, character, TileUnder(character), kBlockedWaitSeconds, true);
}

int TGoToStep::Update(TEntCharacter& character) {
    if (!mChildren.empty()) {
        int result = RunFirstChild(character);
        if (result == RouteRunning) return RouteRunning;
        if (result == RouteNoTimedPath) {
            StartWait(character);
            return RouteRunning;
        }
        if (result == RouteFailed) return RouteFailed;
    }
    if (character.IsWithinRadius2D(mTarget, kArrivedRadius)) return RouteArrived;
    TWorldLayout& grid = GetWorldGrid();
    TGridTile* from = TileUnder(character);
    TGridTile* to = WorldToTile(mTarget);
    if (from && from == to) return RouteArrived;
    if (!from || !to || !from->mArea || !to->mArea) return RouteFailed;
    if (!grid.AreAreasConnected(from->mArea, to->mArea, character.GetAccessLevel())) return RouteFailed;
    std::vector<TTimedArea*> route;
    if (grid.FindAreaRoute(from->mArea, to->mArea, route, false, false, false, character.GetAccessLevel()) < 0)
        return RouteFailed;
    std::reverse(route.begin(), route.end());
    TVector3 chunkTarget = mTarget;
    bool final = true;
    float stay = mStayDuration;
    if (route.size() > size_t(kMaxChunkAreas)) {
        // The chunk ends on the tile of the fourth area nearest the target.
        TGridArea* area = route[kMaxChunkAreas]->mArea;
        TGridTile* best = nullptr;
        float bestDistance = 0.0f;
        for (TGridTile* tile : area->mTiles) {
            float distance = TVector3::GetDistSq2d(tile->mCentre, mTarget);
            if (!best || distance < bestDistance) best = tile, bestDistance = distance;
        }
        if (best) chunkTarget = best->mCentre;
        final = false;
        stay = 0.0f;
    }
    for (TTimedArea* step : route) delete step;
    AddStep(new TMoveRouteStep(chunkTarget, WorldToTile(chunkTarget), final, stay));
    return RouteRunning;
}

// --- Move route (one chunk) ---

TMoveRouteStep::TMoveRouteStep(const TVector3& target, TGridTile* targetTile, bool final, float stayDuration)
    : mFinal(final), mTargetTile(targetTile), mTargetPosition(target), mStayDuration(stayDuration) {}

int TMoveRouteStep::Update(TEntCharacter& character) {
    if (mState == 1) {
        if (mChildren.empty()) return RouteArrived;
        int result = RunFirstChild(character);
        if (result == RouteRunning) return RouteRunning;
        if (result == RouteFailed) {
            mState = 0;
            return RouteRunning;
        }
        return result;
    }
    // Waiting for the turn: the first N of the queue plan this frame.
    uint32_t id = character.GetEntityID();
    if (gPlanningQueue.size() < size_t(gPlansPerFrame)) gPlanningQueue.push_back(id);
    size_t turn = std::min(gPlanningQueue.size(), size_t(gPlansPerFrame));
    if (std::find(gPlanningQueue.begin(), gPlanningQueue.begin() + long(turn), id) !=
        gPlanningQueue.begin() + long(turn))
        return Plan(character);
    if (std::find(gPlanningQueue.begin(), gPlanningQueue.end(), id) == gPlanningQueue.end())
        gPlanningQueue.push_back(id);
    return RouteRunning;
}

bool TMoveRouteStep::TrimPath(std::vector<TTimedTile*>& path) {
    bool trimmed = false;
    auto dropLast = [&]() {
        delete path.back();
        path.pop_back();
        trimmed = true;
    };
    if (!mFinal) {
        TGridTile* target = WorldToTile(mTargetPosition);
        TGridArea* area = target ? target->mArea : nullptr;
        bool reaches =
            area && std::any_of(path.begin(), path.end(), [&](TTimedTile* r) { return r->mTile->mArea == area; });
        if (reaches)
            while (path.size() > 1 && path.back()->mTile->mArea == area) dropLast();
    }
    while (path.size() > 1 && path.back()->mTile->CountFreeQuads() <= 1) dropLast();
    while (path.size() > kMaxChunkTiles) dropLast();
    return trimmed;
}

void TMoveRouteStep::ClaimCorridor(const std::vector<TTimedTile*>& path, bool on) {
    for (TTimedTile* record : path) {
        TGridTile* tile = record->mTile;
        for (int d = 0; d <= 8; ++d) {
            TGridTile* n = tile->GetNeighbour(d);
            if (n && n->mArea == tile->mArea) n->SetClaimed(on);
        }
        tile->SetClaimed(on);
    }
    if (mStayDuration > 0.0f && !path.empty())
        if (TGridArea* area = path.back()->mTile->mArea)
            for (TGridTile* tile : area->mTiles) tile->SetClaimed(on);
}

int TMoveRouteStep::Plan(TEntCharacter& character) {
    TWorldLayout& grid = GetWorldGrid();
    const int level = character.GetAccessLevel();
    TGridTile* start = TileUnder(character);
    TGridTile* target = WorldToTile(mTargetPosition);
    TGridArea* startArea = start ? start->mArea : nullptr;
    TGridArea* targetArea = target ? target->mArea : nullptr;
    if (!startArea || !targetArea || !grid.AreAreasConnected(startArea, targetArea, level)) return RouteFailed;

    std::vector<TTimedArea*> route;
    int found = grid.FindAreaRoute(startArea, targetArea, route, false, false, false, level);
    std::vector<TGridArea*> routeAreas;
    for (TTimedArea* step : route) {
        routeAreas.push_back(step->mArea);
        delete step;
    }
    routeAreas.push_back(startArea);
    if (found < 0) return RouteFailed;

    if (!target || target->IsSolid() || start->IsSolid() || !grid.AreTilesConnected(start, target, level))
        return RouteFailed;
    for (TGridArea* area : routeAreas)
        for (TGridTile* tile : area->mTiles) tile->SetClaimed(true);
    std::vector<TTimedTile*> path;
    int untimed = grid.FindTilePath(start, target, path, true, false, false, level);
    for (TGridArea* area : routeAreas)
        for (TGridTile* tile : area->mTiles) tile->SetClaimed(false);
    if (untimed < 0) {
        DeleteRecords(path);
        return RouteFailed;
    }
    std::reverse(path.begin(), path.end());
    if (TrimPath(path)) mStayDuration = 0.0f;
    if (!path.empty()) target = mTargetTile = path.back()->mTile;

    auto* follow = new TFollowPathStep;
    ClaimCorridor(path, true);
    int timed = grid.FindTilePath(start, target, follow->GetRecords(), true, true, character.GetMoveMode() >= 2, level);
    ClaimCorridor(path, false);

    if (timed >= 0 && !follow->GetRecords().empty()) {
        DeleteRecords(path);
        const uint32_t now = grid.GetAbsoluteTimeSlot();
        mArrivalSlot = uint32_t(follow->GetRecords().front()->mSlot) + now;
        mTimed = true;
        if (mStayDuration > 0.0f) grid.ReserveTimeSlotsAt(mTargetPosition, mArrivalSlot, mStayDuration);
        AddStep(follow);
        for (TTimedTile* record : follow->GetRecords()) {
            record->mTile->SetSlotReserved(record->mSlot, true);
            record->mSlot += int32_t(now);
        }
        follow->SetStayDuration(mStayDuration);
        follow->AdvanceToNextTile(character);
        mState = 1;
        return RouteRunning;
    }

    // No timed path. A character standing inside a path-blocking object's
    // footprint walks out along the untimed path instead of waiting.
    if (start->IsBlocked() && start->mRoom) {
        std::vector<TEntity*> objects;
        grid.FindEntitiesOnTileList(start->mRoom->GetTiles(), ET_Object, objects);
        bool inside = std::any_of(objects.begin(), objects.end(),
                                  [&](TEntity* object) { return BlocksPathsFrom(object, start); });
        if (inside) {
            if (path.empty()) {
                delete follow;
                return RouteFailed;
            }
            DeleteRecords(follow->GetRecords());
            follow->GetRecords().assign(path.rbegin(), path.rend());
            mTimed = false;
            AddStep(follow);
            follow->AdvanceToNextTile(character);
            mState = 1;
            return RouteRunning;
        }
    }
    DeleteRecords(path);
    bool noRecords = timed >= 0;
    delete follow;
    return noRecords ? RouteArrived : RouteNoTimedPath;
}

// --- Wait ---

TWaitStep::TWaitStep(TEntCharacter& character, float seconds, bool quadReserved, const TVector3& position)
    : mCharacter(character), mRemaining(seconds), mQuadReserved(quadReserved), mPosition(position) {}

TWaitStep::~TWaitStep() {
    // Only a quad this wait took: with every quad held it stood at the
    // tile's centre, and the quad there is another walker's.
    if (mQuadReserved)
        if (TGridTile* tile = WorldToTile(mPosition)) tile->ReleaseQuadAt(mPosition);
    mCharacter.ClearMovementFlags(kWaitingMovementFlag);
    if (mAnimation > 0 && mCharacter.IsActive()) mCharacter.StopAnimation(uint32_t(mAnimation));
}

int TWaitStep::Update(TEntCharacter& character) {
    mRemaining -= GetGameTimer().GetFrameStepSeconds();
    if (mRemaining <= 0.0f) return RouteArrived;
    if (mAnimation == 0 && !character.IsMovingDirectly()) {
        uint32_t animation = character.PlayRandomVariant(mRemaining);
        mAnimation = animation ? int64_t(animation) : -1;
    }
    return RouteRunning;
}

// --- Following a planned path ---

TFollowPathStep::~TFollowPathStep() { ReleaseReservations(); }

void TFollowPathStep::ReleaseReservations() {
    TWorldLayout& grid = GetWorldGrid();
    const uint32_t now = grid.GetAbsoluteTimeSlot();
    if (mStayDuration > 0.0f && !mRecords.empty())
        grid.ReleaseTimeSlotsAt(mRecords.front()->mTile->mCentre, uint32_t(mRecords.front()->mSlot), mStayDuration);
    for (TTimedTile* record : mRecords)
        if (uint32_t(record->mSlot) >= now)
            record->mTile->SetSlotReserved(int32_t(uint32_t(record->mSlot) - now), false);
    DeleteRecords(mRecords);
}

int TFollowPathStep::Update(TEntCharacter& character) {
    DrawRemainingPath(character, mRecords);
    if (!mChildren.empty()) {
        int result = RunFirstChild(character);
        if (result == RouteRunning) return RouteRunning;
        if (result != RouteArrived) return result;
    }
    if (mRecords.empty()) return RouteArrived;
    TTimedTile* next = mRecords.back();
    if (!character.IsWithinRadius2D(next->mTile->mCentre, kTileReachedRadius)) {
        if (!character.IsMovingDirectly()) character.MoveDirectlyTo(next->mTile->mCentre);
        return RouteRunning;
    }
    character.SetRunSpeedBias(int32_t(GetWorldGrid().GetAbsoluteTimeSlot() - uint32_t(next->mSlot) + 1));
    delete next;
    mRecords.pop_back();
    if (mRecords.empty()) return RouteArrived;
    return AdvanceToNextTile(character);
}

int TFollowPathStep::AdvanceToNextTile(TEntCharacter& character) {
    TGridTile* next = mRecords.back()->mTile;
    if (next->IsSolid()) {
        character.CancelDirectMove();
        return RouteFailed;
    }
    TGridTile* here = TileUnder(character);
    if (next == here) {
        int waited = 0;
        while (!mRecords.empty() && mRecords.back()->mTile == here && waited < kMaxWaitRecords) {
            delete mRecords.back();
            mRecords.pop_back();
            ++waited;
        }
        StartWaitStep(*this, character, here, float(waited) * kTimeSlotLength, false);
        return RouteRunning;
    }
    TVector3 destination = next->mCentre;
    if (mRecords.size() == 1 && character.HasQuadReservation() &&
        WorldToTile(character.GetQuadReservationPosition()) == next)
        destination = character.GetQuadReservationPosition();
    character.MoveDirectlyTo(destination);
    return RouteRunning;
}

bool TFollowPathStep::UsesAnyTile(TEntCharacter&, const std::vector<TGridTile*>& tiles) const {
    for (TTimedTile* record : mRecords)
        if (std::find(tiles.begin(), tiles.end(), record->mTile) != tiles.end()) return true;
    return false;
}

bool TFollowPathStep::UsesArea(TEntCharacter&, const TGridArea* area) const {
    for (TTimedTile* record : mRecords)
        if (record->mTile->mArea == area) return true;
    return false;
}

bool TFollowPathStep::UsesAnyArea(TEntCharacter&, const std::vector<const TGridArea*>& sortedAreas) const {
    for (TTimedTile* record : mRecords)
        if (std::binary_search(sortedAreas.begin(), sortedAreas.end(), record->mTile->mArea)) return true;
    return false;
}

// --- The layout's notifications and depots ---

namespace {

// Scratch lists of NotifyCharactersInAreas, kept from call to call: a level
// load refreshes rooms thousands of times, and a fresh allocation for each
// call was a large share of the load. A call made while another runs (a
// character stopped may set off more) uses lists of its own.
struct TNotifyScratch {
    std::vector<const TGridArea*> mAreas;
    std::vector<TEntCharacter*> mCharacters;
    bool mInUse = false;
};

// Whether StopMoving would change anything: a character standing with no
// route (every character of a level being loaded) is passed over without a
// look at its tile or route.
bool IsMoving(const TEntCharacter& character) {
    return character.IsMovingDirectly() || character.IsTurningOnly() || character.HasPath();
}

// While the level's entities are all destroyed every room's areas go, and
// every character with them: each moving character is stopped, with no
// test of its place or route against the areas.
void StopEveryMovingCharacter(std::vector<TEntCharacter*>& characters) {
    characters = GetAllCharacters();
    for (TEntCharacter* character : characters)
        if (IsMoving(*character)) character->StopMoving();
}

} // namespace

void TWorldLayout::NotifyCharactersInAreas(const std::vector<TGridArea*>& areas) {
    if (areas.empty()) return;
    static TNotifyScratch shared;
    TNotifyScratch own;
    TNotifyScratch& scratch = shared.mInUse ? own : shared;
    scratch.mInUse = true;
    struct TLetGo {
        TNotifyScratch& mScratch;
        ~TLetGo() { mScratch.mInUse = false; }
    } letGo{scratch};
    std::vector<TEntCharacter*>& characters = scratch.mCharacters;
    if (IsDestroyingAllEntities()) {
        StopEveryMovingCharacter(characters);
        return;
    }
    // Every character is asked once for all the areas: a level's rooms are
    // refreshed one by one while its characters stand, and asking each
    // character's route once for every area of every room grew with rooms
    // times characters times route length.
    std::vector<const TGridArea*>& sorted = scratch.mAreas;
    sorted.assign(areas.begin(), areas.end());
    std::sort(sorted.begin(), sorted.end());
    // While a load runs, the rooms it refreshes and the default rooms it
    // makes are the saved game's own: the characters standing in them keep
    // the moves their post-load step started again, as the saved game's did.
    // Only a route over the areas going would be stopped.
    const bool loadedRooms = mLoading || mRoomingLoadedTiles;
    characters = GetAllCharacters();
    for (TEntCharacter* character : characters) {
        if (!IsMoving(*character)) continue;
        TGridTile* tile = WorldToTile(character->GetPosition());
        const TGridArea* own = tile ? tile->mArea : nullptr;
        if ((!loadedRooms && std::binary_search(sorted.begin(), sorted.end(), own)) ||
            character->GetMoveRoute().UsesAnyArea(*character, sorted))
            character->StopMoving();
    }
}

void TWorldLayout::NotifyCharactersOnTiles(const std::vector<TGridTile*>& tiles) {
    std::vector<TGridArea*> areas;
    for (TGridTile* tile : tiles)
        if (tile->mArea && std::find(areas.begin(), areas.end(), tile->mArea) == areas.end())
            areas.push_back(tile->mArea);
    NotifyCharactersInAreas(areas);
}

bool TWorldLayout::IsAnyDepotReachable(const TVector3& position, int accessLevel) {
    TGridTile* from = WorldToTile(position);
    for (const TDepotPoint& depot : GetDepotPoints()) {
        if (!depot.mActive) continue;
        if (AreTilesConnected(from, WorldToTile(depot.mApproach), accessLevel)) return true;
    }
    return false;
}
