/*
 * Packs an object into a crate and brings the crate to a depot, one step per call of Process.
 * Whether mCrate is set decides the path: without it the states go 0, 2, 3 and back to 0, and with
 * it 0, 1, 4, so an order built with a crate skips the packing. The object and the crate are held
 * by counted references that change only through Hold, while the depot is kept by ID and looked up
 * at each use. GetPriority also stores the access point that GetSuitability measures to while
 * there is no crate.
 */
#include "DravexGame/AI/Minion/Orders/MoveObjectToDepotOrder.h"

#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/ObjectAccessTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

namespace {

const uint32_t kPackCrate = TResource::StrToID("pack_crate");
const uint32_t kPickUpHotspot = TResource::StrToID("Pos_Dummy_PickUpItem");
const uint32_t kServiceHotspot = TResource::StrToID("pos_dummy_spawn");
constexpr uint32_t kCrateDescription = 10003;
constexpr uint32_t kPackingAttachment = 10002;
constexpr float kOnPoint = 0.01f;

// An entity that is not scenery has no status and counts as 0, the value the order needs before it
// touches an object or crate.
int32_t BuildState(const TEntity* entity) {
    auto* scenery = dynamic_cast<const TEntScenery*>(entity);
    return scenery ? scenery->GetStatus() : 0;
}

// Height is left out and no root is taken: from (0, 0) to (3, 4) the result is 25.
float GroundDistanceSquared(const TVector3& a, const TVector3& b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

TMoveObjectToDepotOrder::TMoveObjectToDepotOrder(TEntity* object, TEntity* depot) : mDepot(depot) {
    Hold(mObject, object);
}

TMoveObjectToDepotOrder::TMoveObjectToDepotOrder(TEntity* crate, TEntity* object, TEntity* depot) : mDepot(depot) {
    Hold(mObject, object);
    Hold(mCrate, crate);
}

// The crate goes with the order, including one handed to the constructor. Destroy is called while
// the reference is still held, so the pointer stays valid through the call.
TMoveObjectToDepotOrder::~TMoveObjectToDepotOrder() {
    if (mCrate) mCrate->Destroy();
    Hold(mCrate, nullptr);
    Hold(mObject, nullptr);
}

// The new reference is taken before the old one is given back. If both are the same entity with a
// count of 1, it goes to 2 and back to 1 and never touches 0. A null entity just empties the slot.
void TMoveObjectToDepotOrder::Hold(TEntity*& slot, TEntity* entity) {
    if (entity) entity->AddRef();
    if (slot) slot->Release();
    slot = entity;
}

// Falls back to the depot's own position when it has no description or no such hotspot, and to the
// origin when there is no depot.
TVector3 TMoveObjectToDepotOrder::ServicePoint() const {
    TEntity* depot = GetDepot();
    if (!depot) return TVector3(0.0f, 0.0f, 0.0f);
    THotspot* hotspot = depot->GetDescription() ? depot->GetDescription()->FindHotspot(kServiceHotspot) : nullptr;
    return hotspot ? EntityLocalToWorld(*hotspot, *depot) : depot->GetPosition();
}

// With a crate, only its connection to the service point counts. Without one, the object must be
// idle, have status 0 and offer an access tile at level 1.
int32_t TMoveObjectToDepotOrder::GetPriority() {
    if (!GetDepot() || !mObject) return kPriorityNone;
    TVector3 service = ServicePoint();
    if (mCrate)
        return GetWorldGrid().ArePositionsConnected(mCrate->GetPosition(), service, 1) ? kPriorityMoveObjectToDepot
                                                                                       : kPriorityNone;
    auto* object = dynamic_cast<TEntObject*>(mObject);
    if ((object && object->IsInUse()) || BuildState(mObject) != 0) return kPriorityNone;
    TGridTile* tile = GetAccessTileNear(mObject, service, 1);
    if (!tile) return kPriorityNone;
    // GetSuitability reads this point, so the priority has to be asked for first.
    mPoint = tile->mCentre;
    return kPriorityMoveObjectToDepot;
}

// The minion must be able to reach both ends, the pick-up place and the depot, at its own access
// level; otherwise the result is -1. The distance counts only the way to the pick-up place.
float TMoveObjectToDepotOrder::GetSuitability(TEntMinion* minion) {
    if (minion->IsKindOf(ET_Henchman)) return -1.0f;
    TVector3 target = mCrate ? mCrate->GetPosition() : mPoint;
    TVector3 position = minion->GetPosition();
    int level = minion->GetAccessLevel();
    TWorldLayout& grid = GetWorldGrid();
    if (!grid.ArePositionsConnected(position, target, level) ||
        !grid.ArePositionsConnected(position, ServicePoint(), level))
        return -1.0f;
    return GroundDistanceSquared(position, target);
}

void TMoveObjectToDepotOrder::OnMinionAssigned(TEntMinion* minion) {
    // Starting over costs no work already done, as state 0 goes for the crate when there is one.
    mState = 0;
    TMinionOrder::OnMinionAssigned(minion);
}

// A crate carried into a depot that has burnt down meanwhile is not in.
bool TMoveObjectToDepotOrder::IsDelivered() const {
    // State 4 is set when the depot action is queued, not when it ends, so the minion's actions
    // must also have run out. With no minion assigned the answer is false.
    return mState == 4 && GetDepot() && !GetAssignedMinions().empty() && !GetAssignedMinions().front()->HasActions();
}

bool TMoveObjectToDepotOrder::Process(TEntMinion* minion) {
    // Without the depot there is nowhere to carry the object: the minion
    // leaves the order, which waits for none.
    TEntity* depot = GetDepot();
    if (!depot) return true;
    // The object is checked only while there is no crate, because MakeCrate removes it from the
    // game and the order must go on without it.
    if (!mCrate) {
        if (!mObject || !mObject->IsActive()) {
            mState = 5;
            return true;
        }
        if (BuildState(mObject) != 0) return true;
    }
    switch (mState) {
    case 0:
        if (mCrate) {
            if (BuildState(mCrate) != 0)
                minion->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 0);
            else
                minion->QueueAction(new TCEntityActionPickUpItem(mCrate, false), 0);
            mState = 1;
            return false;
        }
        // Chosen afresh from where this minion stands and with its access level; the tile from
        // GetPriority was picked for the depot's side at level 1.
        if (TGridTile* tile = GetAccessTileNear(mObject, minion->GetPosition(), minion->GetAccessLevel())) {
            minion->QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
            mPoint = tile->mCentre;
            mState = 2;
            return false;
        }
        return true;
    case 1:
        // Proof that the pick-up worked: without the crate in its inventory the minion leaves
        // instead of walking to the depot empty-handed.
        if (!minion->FindInventoryItem(ItemPackedCrate)) return true;
        minion->QueueAction(new TCEntityActionDepot(depot, 0), 0);
        mPoint = ServicePoint();
        mState = 4;
        return false;
    case 2:
        // A walk that stopped short, say 0.5 from the tile's centre, ends the attempt before
        // anything is packed.
        if (!minion->IsWithinRadius2D(mPoint, kOnPoint)) return true;
        minion->QueueAction(new TCEntityActionTurnToFace(mObject->GetPosition()), 0);
        minion->QueueAction(new TCEntityActionAnim(kPackCrate, 0, kPackingAttachment), 0);
        mState = 3;
        return false;
    case 3:
        MakeCrate(minion);
        // With mCrate now set, state 0 picks the crate up. If no crate could be made, the object
        // is still there and the packing starts again.
        mState = 0;
        return false;
    // The order keeps the minion while it stands on the service point, since IsDelivered needs it
    // to be assigned.
    case 4: return !minion->IsWithinRadius2D(ServicePoint(), kOnPoint);
    default: return true;
    }
}

void TMoveObjectToDepotOrder::MakeCrate(TEntMinion* minion) {
    TEntity* crate = CreateEntityAtOrigin(kCrateDescription, NewEntityID());
    // Leaves before the object is touched, so a failed creation loses nothing.
    if (!crate) return;
    crate->SetPosOrient(minion->GetPosition(), minion->GetOrientation());
    crate->AddToGame(mObject->GetPlayer());
    Hold(mCrate, crate);
    if (THotspot* hotspot = crate->GetDescription()->FindHotspot(kPickUpHotspot)) {
        TVector3 local = EntityLocalToWorld(*hotspot, *crate);
        const TVector3& at = minion->GetPosition();
        // Moves the crate back by the hotspot's offset so that the hotspot lands on the minion.
        // With the minion at x 10 and the hotspot at 10.5, the crate goes to 9.5. The orientation
        // stays the same, which keeps the offset valid.
        TVector3 moved(at.x - (local.x - at.x), at.y - (local.y - at.y), at.z - (local.z - at.z));
        crate->SetPosOrient(moved, minion->GetOrientation());
    }
    if (auto* object = dynamic_cast<TEntObject*>(mObject)) object->SetMovePartner(nullptr);
    mObject->MarkRemovedFromGame();
    // mObject stays set on purpose: GetPriority returns none without it, even when only the crate
    // is left to carry.
    new TSafeEntityDestroy(mObject);
}

TError TMoveObjectToDepotOrder::Save(TAsciiOutFilter& out) {
    TMinionOrder::Save(out);
    if (mObject) out.SPrintf("Object=%u\n", mObject->GetEntityID());
    if (mCrate) out.SPrintf("Crate=%u\n", mCrate->GetEntityID());
    out.SPrintf("Depot=%u\n", mDepot.GetID());
    out.SPrintf("State=%d\n", int(mState));
    // Nine significant digits are enough to tell any two floats apart.
    out.SPrintf("Point=%.9g,%.9g,%.9g\n", double(mPoint.x), double(mPoint.y), double(mPoint.z));
    return TError(0);
}

TError TMoveObjectToDepotOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        // The position in this list is the key in the switch below, so the two must change
        // together.
        int key = MatchKeyword(&filter, 5, "Object", "State", "Point", "Depot", "Crate");
        if (key < 0) break;
        int32_t value = 0;
        switch (key) {
        case 0: mLoadedIDs[0] = ReadEntityIDValue(); break;
        case 1:
            if (ReadKeywordInteger(value)) mState = value;
            break;
        case 2: ReadKeywordVector(&mPoint); break;
        case 3: mDepot.SetID(ReadEntityIDValue()); break;
        case 4: mLoadedIDs[1] = ReadEntityIDValue(); break;
        }
    }
    return result;
}

// Entities are looked up here and not in Load, and go through Hold so that the loaded pointers are
// counted like those set by the constructors.
TError TMoveObjectToDepotOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    if (mLoadedIDs[0]) Hold(mObject, FindEntity(mLoadedIDs[0]));
    if (mLoadedIDs[1]) Hold(mCrate, FindEntity(mLoadedIDs[1]));
    mLoadedIDs[0] = mLoadedIDs[1] = 0;
    return result;
}
