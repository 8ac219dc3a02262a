/*
 * Empties a room and has it deleted by a visual effect, with a single worker driving it through
 * repeated Process calls. In state 0 the worker walks in, the room is reserved through its access
 * level and the others inside are sent to neighbouring areas until none is left to wait for. In
 * state 1 the worker steps out, and only then is the effect told to delete the room. The order
 * holds counted references to the room and the effect, and the reservation is undone when the
 * worker is unassigned.
 */
#include "DravexGame/AI/Minion/Orders/DeleteRoomOrder.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/SpecialEffects/RoomDeletionEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>

namespace {

const uint32_t kCheer = TResource::StrToID("cheer_applaud1");

// A position off the grid has no tile and counts as outside.
bool IsInRoom(const TEntity* entity, const TEntRoom* room) {
    TGridTile* tile = WorldToTile(entity->GetPosition());
    return tile && tile->mRoom == room;
}

} // namespace

TDeleteRoomOrder::TDeleteRoomOrder(TEntRoom* room) : mRoom(room) {
    if (mRoom) mRoom->AddRef();
}

TDeleteRoomOrder::~TDeleteRoomOrder() {
    ReleaseDeletionEffect();
    if (mRoom) mRoom->Release();
}

// Gives up only this order's reference and does not call EndNow; a caller that wants the effect
// stopped must do that first. Clearing the pointer makes a second call harmless and lets
// StartDeletionEffect make a new one.
void TDeleteRoomOrder::ReleaseDeletionEffect() {
    if (mDeletionEffect) mDeletionEffect->Release();
    mDeletionEffect = nullptr;
}

// The ghost look is an effect of the level's effect manager; it also deletes
// the room once the work is done.
void TDeleteRoomOrder::StartDeletionEffect() {
    // Without the effects globals no effect is made, so mDeletionEffect may still be null
    // afterwards and users must test it.
    if (mDeletionEffect || !GetSpecialEffectsGlobals()) return;
    mDeletionEffect = new TRoomDeletionEffect(mRoom);
    mDeletionEffect->AddRef();
}

void TDeleteRoomOrder::RestartDeletionEffectAsLoaded() {
    // The old effect has to be ended and released first: StartDeletionEffect does nothing while
    // the pointer is set.
    if (mDeletionEffect) mDeletionEffect->EndNow();
    ReleaseDeletionEffect();
    if (mState == 1 && IsNamedByItsRoom()) StartDeletionEffect();
}

bool TDeleteRoomOrder::IsNamedByItsRoom() const {
    return mRoom && mRoom->IsDeletionPending() && mRoom->GetDeletionOrderID() == uint32_t(GetOrderID());
}

// Two orders read under one ID may both carry it: the room holds the one its
// ID finds.
bool TDeleteRoomOrder::IsHeldByItsRoom() const {
    TMinionOrderManager* manager = GetMinionOrderManager();
    return IsNamedByItsRoom() && manager && manager->FindOrder(int32_t(mRoom->GetDeletionOrderID())) == this;
}

// The reservation flag is cleared without restoring the access level, so a later
// OnMinionUnassigned leaves the room alone. With mRoom null, Process returns true and
// GetSuitability refuses every minion.
void TDeleteRoomOrder::DetachRoom() {
    ReleaseDeletionEffect();
    mReservedRoom = false;
    if (mRoom) mRoom->Release();
    mRoom = nullptr;
}

void TDeleteRoomOrder::Cancel() {
    ReleaseDeletionEffect();
    TMinionOrder::Cancel();
}

TGridTile* TDeleteRoomOrder::GetTargetTile() const { return mRoom ? WorldToTile(mRoom->GetPosition()) : nullptr; }

// Returns the first connected tile in the room's own order, not the nearest. The caller must have
// checked mRoom.
TGridTile* TDeleteRoomOrder::FindReachableRoomTile(TEntMinion* minion) const {
    TWorldLayout& grid = GetWorldGrid();
    for (TGridTile* tile : mRoom->GetTiles())
        if (grid.ArePositionsConnected(tile->mCentre, minion->GetPosition(), minion->GetAccessLevel())) return tile;
    return nullptr;
}

float TDeleteRoomOrder::GetSuitability(TEntMinion* minion) {
    if (!mRoom || !IsMinionOfType(minion, {0})) return -1.0f;
    TGridTile* tile = FindReachableRoomTile(minion);
    if (!tile) return -1.0f;
    TVector3 d(tile->mCentre.x - minion->GetPosition().x, tile->mCentre.y - minion->GetPosition().y,
               tile->mCentre.z - minion->GetPosition().z);
    // Squared distance to that first reachable tile: 3 off in x and 4 in z at the same height
    // gives 25. No root is needed to compare minions.
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

void TDeleteRoomOrder::ReserveRoom() {
    // Process calls this in both states; the flag makes the change and the refresh happen once for
    // each reservation.
    if (mReservedRoom || !mRoom) return;
    mRoom->mAccessLevel = 2;
    mRoom->Refresh(true);
    mReservedRoom = true;
}

// Picks at random among the reachable neighbour areas, those with a free tile first, and queues
// the walk there. With no such area the character stays, and ClearRoom tries again at a later
// call. Needs mRoom set.
void TDeleteRoomOrder::SendOut(TEntCharacter* character) {
    std::vector<TGridArea*> areas;
    mRoom->FindReachableNeighbourAreas(character->GetPosition(), areas, 3);
    if (areas.empty()) return;
    std::vector<TGridArea*> preferred;
    for (TGridArea* area : areas)
        if (area->HasFreeTile(1)) preferred.push_back(area);
    std::vector<TGridArea*>& pool = preferred.empty() ? areas : preferred;
    TGridArea* area = pool[size_t(PickGameRandomIndex(int(pool.size())))];
    TGridTile* tile = area->PickFreeTile(1);
    // The pool may hold only full areas, so the pick can fail. The tile under the area's centre is
    // used then, or the bare centre with no quad reserved if there is no tile either.
    if (!tile) tile = WorldToTile(area->GetCentre());
    TVector3 target = tile ? tile->mCentre : area->GetCentre();
    // A free quad of the tile, one for each character sent there: the tile's
    // centre lies in a quad that another may hold already.
    character->ReleaseQuadReservation();
    if (tile) character->ReserveQuadInTile(tile, target);
    // Read before level 2 is queued, so that the character gets its own level back after the walk.
    // The room itself was put at level 2 by ReserveRoom, which Process calls before ClearRoom.
    int ownLevel = character->GetAccessLevel();
    character->DisableBehaviour();
    character->QueueAction(new TCEntityActionSetAccessLevel(2), 0);
    character->QueueAction(new TCEntityActionMoveTo(target, 1.0f), 0);
    character->QueueAction(new TCEntityActionSetAccessLevel(ownLevel), 2);
    character->QueueAction(new TCEntityActionEnableBehaviour(true), 2);
}

// True only when no active object in the room is in use and no other able character is inside.
// Process calls it again on each pass of state 0, so it must bear being repeated.
bool TDeleteRoomOrder::ClearRoom() {
    if (!mRoom) return true;
    bool clear = true;
    TEntObject::GetObjectTable().ForEach([&](TEntObject* object) {
        if (!object->IsActive() || !IsInRoom(object, mRoom)) return;
        if (object->GetStatus() == 0) object->SetStatus(1);
        if (object->IsInUse()) clear = false;
    });
    std::vector<TEntCharacter*> inRoom;
    for (TEntCharacter* character : GetAllCharacters()) {
        if (!character->IsActive() || !IsInRoom(character, mRoom)) continue;
        auto* minion = dynamic_cast<TEntMinion*>(character);
        // The worker stands in the room too; counting it would keep the room from ever being
        // clear.
        if (minion && IsAssigned(minion)) continue;
        if (character->IsIncapacitated()) continue;
        clear = false;
        // A busy character still holds the room up but is left to finish. This also keeps one
        // already walking out from being sent again at the next call.
        if (!character->HasActions() && !character->IsInteracting()) inRoom.push_back(character);
    }
    for (TEntCharacter* character : inRoom) SendOut(character);
    return clear;
}

bool TDeleteRoomOrder::Process(TEntMinion* minion) {
    if (mAssignedMinions.size() > 1 || !mRoom) return true;
    bool inside = IsInRoom(minion, mRoom);
    if (mState == 0 && !inside) {
        TGridTile* tile = FindReachableRoomTile(minion);
        if (!tile) return true;
        mMudSquirtingPoint = tile->mCentre;
        // The state stays 0: the next call goes on if the worker is inside, or looks for a tile
        // and walks again if not.
        minion->QueueAction(new TCEntityActionMoveTo(mMudSquirtingPoint, 0.0f), 0);
        return false;
    }
    if (mState == 0) {
        // Tested before ReserveRoom, so a refusal leaves no access level to restore. The order
        // then gets a fail delay of 30 seconds.
        if (!mRoom->IsSafeToDelete()) {
            PostGameEvent(TGameEvent(EVENT_ROOM_NOT_SAFE_TO_DELETE, mRoom, nullptr));
            mFailDelay = TTime::MakeSecondsFromInt(30);
            return true;
        }
        ReserveRoom();
        if (!ClearRoom()) {
            if (!mCheered) {
                minion->QueueAction(new TCEntityActionTurnToFace(mRoom->GetPosition()), 0);
                minion->QueueAction(new TCEntityActionAnim(kCheer, 0), 0);
                mCheered = true;
            }
            // Still state 0, so the next call clears the room again; only the turn and the cheer
            // are kept to one time.
            return false;
        }
        GetWorldGrid().NotifyCharactersInAreas(mRoom->GetSubRooms());
        StartDeletionEffect();
        mState = 1;
        minion->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(4)), 0);
        return false;
    }
    if (mState != 1) return false;
    // The worker must be out before the effect may delete the room, so a call that finds it inside
    // only sends it to the first border tile that isn't solid. A later call that finds it outside
    // reaches SetDeleteWhenOpaque.
    if (inside) {
        std::vector<TGridTile*> border;
        mRoom->GetBorderTiles(border);
        auto free = std::find_if(border.begin(), border.end(), [](TGridTile* tile) { return !tile->IsSolid(); });
        if (free == border.end()) return true;
        mMudSquirtingPoint = (*free)->mCentre;
        minion->QueueAction(new TCEntityActionMoveNoChecks(mMudSquirtingPoint, 0.0f), 0);
    } else if (mDeletionEffect) {
        mDeletionEffect->SetDeleteWhenOpaque();
    }
    ReserveRoom();
    return false;
}

void TDeleteRoomOrder::OnMinionAssigned(TEntMinion* minion) {
    // A new worker goes through the clearing again, but an effect already running is kept, as
    // StartDeletionEffect won't make a second.
    mState = 0;
    mCheered = false;
    TMinionOrder::OnMinionAssigned(minion);
}

void TDeleteRoomOrder::OnMinionUnassigned(TEntMinion* minion) {
    if (mReservedRoom) {
        // A room without tiles is not refreshed, but the flag is cleared either way so that the
        // next worker can reserve afresh. The level goes back to 0, not to a remembered value.
        if (mRoom && !mRoom->GetTiles().empty()) {
            mRoom->mAccessLevel = 0;
            mRoom->Refresh(true);
        }
        mReservedRoom = false;
    }
    TMinionOrder::OnMinionUnassigned(minion);
}

TError TDeleteRoomOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    if (mRoom) mRoom->WriteIDKey(out, "RoomEntityToDelete");
    WriteRecordVector(out, "MudSquirtingPoint", mMudSquirtingPoint);
    out.SPrintf("State=%d\n", mState);
    // Written as a bare word: its presence alone means true to Load, and a missing one leaves the
    // default false.
    if (mReservedRoom) out.SPrintf("ReservedRoom\n");
    // The worker cheers once while the room is cleared: a loaded order that
    // forgot it would cheer again.
    if (mCheered) out.SPrintf("Cheered\n");
    return result;
}

TError TDeleteRoomOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        int key =
            MatchKeyword(&filter, 5, "RoomEntityToDelete", "MudSquirtingPoint", "State", "ReservedRoom", "Cheered");
        if (key < 0) break;
        // Only the ID is kept here; PostLoad turns it into a counted room pointer.
        if (key == 0) mRoomID = ReadRecordUnsigned();
        if (key == 1) ReadKeywordVector(&mMudSquirtingPoint);
        if (key == 2) ReadKeywordInteger(mState);
        if (key == 3) mReservedRoom = true;
        if (key == 4) mCheered = true;
    }
    return result;
}

TError TDeleteRoomOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    if (mRoomID) {
        // Any room held before is released first, or its count would never come down. An ID that
        // finds no room leaves mRoom null, and zeroing mRoomID keeps a second PostLoad from
        // resolving it again.
        if (mRoom) mRoom->Release();
        mRoom = dynamic_cast<TEntRoom*>(FindEntity(mRoomID));
        if (mRoom) mRoom->AddRef();
    }
    mRoomID = 0;
    // The look deletes the room: only the order its room names makes it.
    if (mState == 1 && IsNamedByItsRoom()) StartDeletionEffect();
    return result;
}
