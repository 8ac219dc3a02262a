/*
 * Moves a placed object to its blueprint's place, keeping the progress in mBuildState and in the
 * blueprint's move partner. Fetch runs twice: while the partner is an object, the states go 0, 3,
 * 5; Pack then puts the object in the blueprint's place with a crate as its partner and goes back
 * to 0, and from there the states go 1, 2, 4. Process returns true when the minion is to leave the
 * order. The partner, unlike the state, survives a change of minion, so packing is not repeated.
 */
#include "DravexGame/AI/Minion/Orders/MoveObjectOrder.h"

#include "DravexGame/Characters/DepotActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

namespace {

const uint32_t kPackCrate = TResource::StrToID("pack_crate");
const uint32_t kPickUpHotspot = TResource::StrToID("Pos_Dummy_PickUpItem");

} // namespace

TEntity* TMoveObjectOrder::GetTargetEntity() const { return mBuildObject; }

// A partner that is a crate, or none at all, falls back to the object being moved.
TEntity* TMoveObjectOrder::GetDisplayedObject() const {
    TEntity* partner = mBuildObject ? mBuildObject->GetMovePartner() : nullptr;
    return dynamic_cast<TEntObject*>(partner) ? partner : mBuildObject;
}

TVector3 TMoveObjectOrder::PartnerPosition(TEntity* partner) const {
    // A crate left in a depot is reached through the depot's entry.
    if (auto* depot = dynamic_cast<TEntDepot*>(GetWorldGrid().GetDepotAt(partner))) return depot->GetEntryPoint();
    return partner->GetPosition();
}

// Tested with access level 1 and without a minion: the way must exist between the blueprint's
// place and the partner. A source object that is in use holds the order back, while a crate only
// needs the connection.
int32_t TMoveObjectOrder::GetPriority() {
    TEntity* partner = mBuildObject ? mBuildObject->GetMovePartner() : nullptr;
    if (!partner) return kPriorityNone;
    if (auto* source = dynamic_cast<TEntObject*>(partner)) {
        if (source->IsInUse() || !source->FindApproachTile(mBuildObject->GetPosition(), 1)) return kPriorityNone;
        return 535;
    }
    bool connected = GetWorldGrid().ArePositionsConnected(PartnerPosition(partner), mBuildObject->GetPosition(), 1);
    return connected ? 535 : kPriorityNone;
}

// The result is the squared ground distance to the partner, or -1 for a minion that cannot do the
// job: a henchman, or one whose own access level opens no way there.
float TMoveObjectOrder::GetSuitability(TEntMinion* minion) {
    TEntity* partner = mBuildObject ? mBuildObject->GetMovePartner() : nullptr;
    if (!partner || minion->IsKindOf(ET_Henchman)) return -1.0f;
    if (auto* source = dynamic_cast<TEntObject*>(partner)) {
        if (!source->FindApproachTile(minion->GetPosition(), minion->GetAccessLevel())) return -1.0f;
    } else if (!GetWorldGrid().ArePositionsConnected(minion->GetPosition(), PartnerPosition(partner),
                                                     minion->GetAccessLevel())) {
        return -1.0f;
    }
    return GroundDistanceSquared(minion->GetPosition(), PartnerPosition(partner));
}

bool TMoveObjectOrder::Process(TEntMinion* minion) {
    // Checked before every step, since the object can vanish or the failure flag be set between
    // two calls.
    if (!mBuildObject || !mBuildObject->IsActive() || mFailAfterCurrentActions) return true;
    switch (mBuildState) {
    case 0: return Fetch(minion);
    case 3: {
        auto* source = dynamic_cast<TEntObject*>(mBuildObject->GetMovePartner());
        // The walk may have ended short of the tile, or the source object may be gone by now.
        // mBuildPoint still holds the tile centre that Fetch chose.
        if (!source || !IsWithinArrivalRadius(minion->GetPosition(), mBuildPoint)) return true;
        minion->QueueAction(new TCEntityActionTurnToFace(source->GetPosition()), 0);
        minion->QueueAction(new TCEntityActionAnim(kPackCrate, 0, kHeldCrate), 0);
        mBuildState = 5;
        return false;
    }
    // Pack sets the state back to 0 itself, so the next call goes to Fetch with the crate as
    // partner.
    case 5: Pack(minion); return false;
    case 1:
        if (!QueueWalkBesideObject(minion, mBuildObject, ItemPackedCrate, mBuildPoint)) return true;
        mBuildState = 2;
        // OnMinionAssigned does not reset the wait, so one left over from an earlier minion is
        // cleared here before Deliver uses it.
        mWait.mWaiting = false;
        return false;
    case 2: return Deliver(minion);
    // State 4 ends here: the unpacking was queued by the call before, and nothing is left to do.
    default: return true;
    }
}

// Chooses by the partner's type: a crate is picked up (next state 1), an object is walked to (next
// state 3). With neither, source and tile are both null and the minion leaves.
bool TMoveObjectOrder::Fetch(TEntMinion* minion) {
    TEntity* partner = mBuildObject->GetMovePartner();
    if (auto* crate = dynamic_cast<TEntItem*>(partner)) {
        // The state stays 0, so the crate is looked at again after the second has passed.
        if (crate->IsCarried()) {
            minion->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(1)), 0);
            return false;
        }
        if (TEntity* depot = GetWorldGrid().GetDepotAt(crate)) {
            // Into the depot, the crate taken at once, and out again.
            minion->QueueAction(new TCEntityActionDepot(depot, TCEntityActionDepot::kApproach), 0);
            minion->QueueAction(new TCEntityActionPickUpItem(crate, true), 0);
            minion->QueueAction(new TCEntityActionDepot(depot, TCEntityActionDepot::kLeave), 0);
        } else {
            minion->QueueAction(new TCEntityActionPickUpItem(crate, false), 0);
        }
        mBuildState = 1;
        return false;
    }
    auto* source = dynamic_cast<TEntObject*>(partner);
    TGridTile* tile = source ? source->FindApproachTile(minion->GetPosition(), minion->GetAccessLevel()) : nullptr;
    if (!tile) return true;
    minion->QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
    // Kept for the arrival check in state 3.
    mBuildPoint = tile->mCentre;
    mBuildState = 3;
    return false;
}

// Normally the source object and the blueprint are two entities, and the source moves into the
// blueprint's place. If the partner is no longer an object, mBuildObject itself is packed where it
// stands and both blocks for a separate blueprint are skipped.
void TMoveObjectOrder::Pack(TEntMinion* minion) {
    auto* partnerObject = dynamic_cast<TEntObject*>(mBuildObject->GetMovePartner());
    TEntObject* source = partnerObject ? partnerObject : mBuildObject;
    TEntObject* blueprint = mBuildObject;
    auto* crate = dynamic_cast<TEntItem*>(
        CreateEntity(kPackedCrate, minion->GetPosition(), minion->GetOrientation(), NewEntityID()));
    if (crate) {
        crate->AddToGame(source->GetPlayer());
        // The crate stands where its pick-up point meets the minion.
        if (THotspot* hotspot = crate->GetDescription()->FindHotspot(kPickUpHotspot))
            crate->SetPosition(EntityLocalOffsetToWorld(hotspot->mPosition, *crate, minion->GetPosition()));
    }
    if (source != blueprint) {
        int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
        // The bounds must be read before RemoveFromTiles, while the object still has its
        // footprint.
        bool hadTiles = source->GetTileBounds(x0, x1, y0, y1);
        // The old footprint's neighbours may no longer close a path.
        std::vector<TEntObject*> neighbours;
        source->CollectAdjacentObjects(neighbours);
        source->RemoveFromTiles();
        // Both footprints are cleared before the source object is placed, because it takes over
        // the very tiles the blueprint held.
        blueprint->RemoveFromTiles();
        // One tile is added on each side so that the bordering tiles are redone too: a footprint
        // of columns 4 to 6 and rows 2 to 3 retiles columns 3 to 7 and rows 1 to 4.
        if (hadTiles) GetWorldGrid().RetileArea(x0 - 1, x1 + 1, y0 - 1, y1 + 1, false);
        for (TEntObject* neighbour : neighbours) neighbour->UpdateBlockingPaths();
        source->GetPatternMatchData() = blueprint->GetPatternMatchData();
        // The new position has to be set before PlaceOnTiles, or the object would go back on its
        // old tiles.
        source->SetPosOrient(blueprint->GetPosition(), blueprint->GetOrientation());
        // Held through a retiling or listed for a site to clear, the
        // blueprint hands that standing on to the object taking its place.
        GetWorldGrid().HoldWith(blueprint, source);
        source->PlaceOnTiles();
    }
    // Without a crate this clears the partner, and the next Fetch then makes the minion leave.
    source->SetMovePartner(crate);
    if (crate) crate->SetEarmarkedForEntityID(source->GetEntityID());
    // Already waiting to be moved, the object keeps its order (this one).
    if (source->GetStatus() != 7) source->SetStatus(7);
    source->UpdateTransform();
    if (source != blueprint) {
        // This order goes on for the source object in place of the one its
        // new status made; the blueprint keeps neither order nor partner.
        source->TakeOverManipulationOrder(blueprint);
        blueprint->SetMovePartner(nullptr);
        new TSafeEntityDestroy(blueprint);
        // From here on the order must not use the blueprint, which is about to be destroyed.
        mBuildObject = source;
    }
    mBuildState = 0;
}

// Called again for as long as the state is 2. A step that neither queued the unpacking nor asks to
// leave returns false and changes nothing, so the next call tries once more. The completed event
// goes out when the unpacking is queued, before those actions have run.
bool TMoveObjectOrder::Deliver(TEntMinion* minion) {
    TUnpackStep step =
        StepUnpackCrate(minion, mBuildObject, ItemPackedCrate, mBuildPoint, mWait, mFailAfterCurrentActions);
    if (step != kUnpackQueued) return step == kUnpackLeave;
    PostGameEvent(TGameEvent(EVENT_MOVE_OBJECT_COMPLETED, mBuildObject, nullptr));
    mBuildState = 4;
    return false;
}

// A new minion starts at Fetch whatever the last one had reached. If the object was already
// packed, its partner is the crate and Fetch goes straight to that.
void TMoveObjectOrder::OnMinionAssigned(TEntMinion* minion) {
    mBuildState = 0;
    TMinionOrder::OnMinionAssigned(minion);
}

void TMoveObjectOrder::OnMinionUnassigned(TEntMinion* minion) {
    // Back to its waiting status, the object replaces (cancels) this order;
    // an order its object has let go of (cancelled) leaves the status alone.
    AddRef();
    // Setting the status can make the object drop its reference to this order, and members are
    // still used below; the reference taken above keeps the order alive until then.
    if (HeldByObject(this, mBuildObject) && mBuildObject->GetStatus() == 4) mBuildObject->SetStatus(7);
    mFailAfterCurrentActions = false;
    TMinionOrder::OnMinionUnassigned(minion);
    // Has to stay last, as it may delete the order.
    Release();
}

TError TMoveObjectOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    if (mBuildObject) mBuildObject->WriteIDKey(out, "BuildObject");
    out.SPrintf("BuildState=%d\n", mBuildState);
    WriteRecordVector(out, "BuildPoint", mBuildPoint);
    out.SPrintf("FailAfterCurrentActions=%s\n", mFailAfterCurrentActions ? "true" : "false");
    mWait.Save(out, true);
    return result;
}

TError TMoveObjectOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        // The last three keywords belong to the wait, which counts its own from 0:
        // "TimeWaitStarted" is key 5 here and reaches mWait.Read as 1.
        int key = MatchKeyword(&filter, 7, "BuildObject", "BuildState", "BuildPoint", "FailAfterCurrentActions",
                               "WaitingForBuildAreaToClear", "TimeWaitStarted", "WaitStarted");
        if (key < 0) break;
        if (key == 0) mBuildObjectID = ReadRecordUnsigned();
        if (key == 1) ReadKeywordInteger(mBuildState);
        if (key == 2) ReadKeywordVector(&mBuildPoint);
        if (key == 3) mFailAfterCurrentActions = ReadRecordBool();
        if (key >= 4) mWait.Read(key - 4);
    }
    return result;
}

// The object is looked up only now, from the ID that Load kept. If the ID finds no TEntObject,
// mBuildObject is null, GetPriority returns none and Process lets the minion go.
TError TMoveObjectOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    if (mBuildObjectID) mBuildObject = dynamic_cast<TEntObject*>(FindEntity(mBuildObjectID));
    mBuildObjectID = 0;
    return result;
}
