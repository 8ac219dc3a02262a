/*
 * Sends a valet with a locker's extinguisher from one burning object to the next, then back to the
 * locker. Each Process call first settles the current target, then branches on whether the minion
 * carries an extinguisher: without one it fetches it, with one it picks the nearest free fire or
 * takes the extinguisher back. Progress between calls lives in the target, the extinguish point
 * and the locker's foam flag, which must be off before a new fire is approached. A save keeps the
 * locker and target as IDs, which PostLoad turns back into counted references.
 */
#include "DravexGame/AI/Minion/Orders/ExtinguishFiresOrder.h"

#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/ItemActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/FireSafetyLocker.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>
#include <vector>

namespace {

// Stands in for a minion's access level in GetPriority, which is asked without any minion.
constexpr int kLockerAccessLevel = 1;
constexpr float kAtPointRadius = 0.01f;
const TTime kHeldElsewhereWait = TTime::MakeMilliSecondsFromInt(1500);

TVector3 Ahead(const TVector3& point, const TVector3& direction) {
    TVector3 ahead;
    ahead.SetAdd(point, direction);
    return ahead;
}

uint32_t ID(const char* name) { return TResource::StrToID(name); }

void QueueAnim(TEntMinion* minion, const char* name) { minion->QueueAction(new TCEntityActionAnim(ID(name), 0), 0); }

// Walks over every burning object that nobody fights yet.
template <class F>
void ForEachFreeFire(F function) {
    TEntBuildingBlock::GetBurningEntities().ForEach([&](TEntBuildingBlock* block) {
        auto* object = dynamic_cast<TEntObject*>(block);
        // SetCurrentTarget sets the targeted mark, so two orders do not pick the same object. The
        // mark also hides this order's own target from its searches.
        if (object && object->IsActive() && !object->IsFireTargeted()) function(object);
    });
}

} // namespace

TExtinguishFiresOrder::TExtinguishFiresOrder(TEntFireSafetyLocker* locker) : mFireSafetyLocker(locker) {
    if (mFireSafetyLocker) mFireSafetyLocker->AddRef();
}

// Clearing the target also takes off its mark; left on, it would make ForEachFreeFire pass the
// object over for good.
TExtinguishFiresOrder::~TExtinguishFiresOrder() {
    if (mFireSafetyLocker) mFireSafetyLocker->Release();
    SetCurrentTarget(nullptr);
}

// The counted reference and the targeted mark change hands together, so every change of target has
// to come through here. Null just lets go of the old one.
void TExtinguishFiresOrder::SetCurrentTarget(TEntBuildingBlock* target) {
    if (mCurrentTarget) {
        mCurrentTarget->SetFireTargeted(false);
        mCurrentTarget->Release();
    }
    mCurrentTarget = target;
    if (mCurrentTarget) {
        mCurrentTarget->AddRef();
        mCurrentTarget->SetFireTargeted(true);
    }
}

// The locker gives an extinguisher item only while it is out, so the search starts from the item
// wherever it lies or is carried, and otherwise from the locker.
TVector3 TExtinguishFiresOrder::GetFireSourcePoint() const {
    if (!mFireSafetyLocker) return TVector3(0.0f, 0.0f, 0.0f);
    TEntItem* extinguisher = mFireSafetyLocker->GetFireExtinguisher();
    return extinguisher ? extinguisher->GetPosition() : mFireSafetyLocker->GetPosition();
}

bool TExtinguishFiresOrder::IsFireReachable(int accessLevel) const {
    TVector3 source = GetFireSourcePoint();
    bool found = false;
    // Once one fire is found, the short circuit skips the work tile search for the rest, though
    // the walk itself goes on.
    ForEachFreeFire([&](TEntObject* object) { found = found || object->FindWorkTile(source, accessLevel); });
    return found;
}

// Also leaves the chosen fire's work tile centre in mExtinguishPoint, which WithExtinguisher
// relies on. Nearness is the squared straight distance to that tile, not the walking distance:
// with 9, 4 and 16 the second fire wins, and a tie keeps the earlier one. Fires without a work
// tile are skipped.
TEntObject* TExtinguishFiresOrder::FindNearestFire(TEntMinion* minion) {
    TEntObject* nearest = nullptr;
    float best = FLT_MAX;
    ForEachFreeFire([&](TEntObject* object) {
        TGridTile* tile = object->FindWorkTile(minion->GetPosition(), minion->GetAccessLevel());
        if (!tile) return;
        float distance = TVector3::GetDistSq2d(tile->mCentre, minion->GetPosition());
        if (distance >= best) return;
        best = distance;
        nearest = object;
        mExtinguishPoint = tile->mCentre;
    });
    return nearest;
}

int32_t TExtinguishFiresOrder::GetPriority() {
    if (!mFireSafetyLocker) return kPriorityNone;
    if (IsFireReachable(kLockerAccessLevel)) return kPriority;
    // With no free fire left, the order keeps its priority while the extinguisher is out and can
    // reach the locker. Without this, the priority would drop while the last fire is fought or the
    // extinguisher is on its way back.
    TEntItem* extinguisher = mFireSafetyLocker->GetFireExtinguisher();
    if (extinguisher && GetWorldGrid().ArePositionsConnected(extinguisher->GetPosition(),
                                                             mFireSafetyLocker->GetPosition(), kLockerAccessLevel))
        return kPriority;
    return kPriorityNone;
}

float TExtinguishFiresOrder::GetSuitability(TEntMinion* minion) {
    if (minion->IsKindOf(ET_Henchman) || !minion->GetMinionDescription() ||
        minion->GetMinionDescription()->GetMinionTypeIndex() != kValet)
        return -1.0f;
    TGridTile* tile = minion->FindStandingTile();
    if (!tile) return -1.0f;
    TVector3 source = GetFireSourcePoint();
    if (!GetWorldGrid().ArePositionsConnected(source, tile->mCentre, minion->GetAccessLevel())) return -1.0f;
    // A squared distance, so 3 across and 4 along gives 25. It is never negative and cannot be
    // mistaken for the -1 of a refusal.
    return TVector3::GetDistSq2d(minion->GetPosition(), source);
}

void TExtinguishFiresOrder::OnMinionAssigned(TEntMinion* minion) { TMinionOrder::OnMinionAssigned(minion); }

void TExtinguishFiresOrder::OnMinionUnassigned(TEntMinion* minion) {
    // A valet may leave in the middle of spraying. Foam left on would make Process take the next
    // fire for already sprayed and put it out on arrival.
    if (mFireSafetyLocker) mFireSafetyLocker->SetFoamOn(false);
    SetCurrentTarget(nullptr);
    TMinionOrder::OnMinionUnassigned(minion);
}

// Needs a locker; Process checks for one before any path leads here. The direction is an offset
// from the point, which Ahead turns into a place to face.
void TExtinguishFiresOrder::GetLockerSpot(TVector3& point, TVector3& direction) const {
    static const uint32_t hotspotID = ID("pos_dummy_pickup_extinguisher");
    TEntityDescription* description = mFireSafetyLocker->GetDescription();
    THotspot* hotspot = description ? description->FindHotspot(hotspotID) : nullptr;
    if (hotspot) {
        point = EntityLocalToWorld(*hotspot, *mFireSafetyLocker);
        direction = EntityLocalDirectionToWorld(*hotspot, *mFireSafetyLocker);
        return;
    }
    // A locker model without the hotspot: the tile in front of the locker.
    TGridTile* tile = GetWorldGrid().GetNeighbourTile(WorldToTile(mFireSafetyLocker->GetPosition()),
                                                      QuaternionToOctant(mFireSafetyLocker->GetOrientation()));
    // With the locker at (5,3) and the tile centre at (4,3), the direction is (1,0), and Ahead
    // gives (5,3), the locker itself. Without a neighbour tile the point is the locker's own
    // position.
    point = tile ? tile->mCentre : mFireSafetyLocker->GetPosition();
    const TVector3& locker = mFireSafetyLocker->GetPosition();
    direction = TVector3(locker.x - point.x, locker.y - point.y, 0.0f);
}

bool TExtinguishFiresOrder::Process(TEntMinion* minion) {
    if (!mFireSafetyLocker) return true;
    if (mCurrentTarget) {
        // The target may have gone, or the fire died, during the walk, or the minion may not have
        // arrived. In each case the target is dropped unextinguished and a new choice is made
        // below.
        if (mCurrentTarget->IsActive() && mCurrentTarget->IsBurning() &&
            minion->IsWithinRadius2D(mExtinguishPoint, kAtPointRadius) &&
            GetWorldGrid().IsEntityAdjacentTo(minion->GetPosition(), mCurrentTarget)) {
            // A fire takes two calls at the same point: the first finds the foam off, turns it on
            // and queues the spraying; the second finds it on and puts the fire out.
            if (!mFireSafetyLocker->IsFoamOn()) {
                mFireSafetyLocker->SetFoamOn(true);
                minion->QueueAction(new TCEntityActionTurnToFace(mCurrentTarget->GetPosition()), 0);
                QueueAnim(minion, "extinguish");
                return false;
            }
            mCurrentTarget->SetOnFire(false);
        }
        SetCurrentTarget(nullptr);
        mFireSafetyLocker->SetFoamOn(false);
    }
    return minion->FindInventoryItem(ItemFireExtinguisher) ? WithExtinguisher(minion) : WithoutExtinguisher(minion);
}

bool TExtinguishFiresOrder::WithExtinguisher(TEntMinion* minion) {
    if (TEntObject* fire = FindNearestFire(minion)) {
        SetCurrentTarget(fire);
        TVector3 spot;
        // The reserved spot replaces the tile centre in mExtinguishPoint because Process tests
        // arrival against that point to within 0.01. If nothing can be reserved, the centre stays.
        if (minion->ReserveQuadInTile(WorldToTile(mExtinguishPoint), spot)) mExtinguishPoint = spot;
        minion->QueueAction(new TCEntityActionMoveTo(mExtinguishPoint, 0.0f), 0);
        minion->QueueAction(new TCEntityActionTurnToFace(fire->GetPosition()), 0);
        return false;
    }
    TVector3 point, direction;
    GetLockerSpot(point, direction);
    // The walk and the return animation are queued by an earlier call; the one that finds the
    // minion on the spot hands the extinguisher in and finishes.
    if (minion->IsWithinRadius2D(point, kAtPointRadius)) {
        mFireSafetyLocker->ReturnExtinguisher();
        return true;
    }
    minion->QueueAction(new TCEntityActionMoveTo(point, 0.0f), 0);
    minion->QueueAction(new TCEntityActionTurnToFace(Ahead(point, direction)), 0);
    QueueAnim(minion, "returntolocker");
    return false;
}

bool TExtinguishFiresOrder::WithoutExtinguisher(TEntMinion* minion) {
    // The extinguisher is already out of the locker: wait while someone carries it, otherwise pick
    // it up from where it lies.
    if (TEntItem* extinguisher = mFireSafetyLocker->GetFireExtinguisher()) {
        if (extinguisher->GetCarrier())
            minion->QueueAction(new TCEntityActionWait(kHeldElsewhereWait), 0);
        else
            minion->QueueAction(new TCEntityActionPickUpItem(extinguisher, false), 0);
        return false;
    }
    // Checked before the locker is opened, and with the minion's own access level, so the
    // extinguisher is not taken out for a fire this minion cannot get to.
    if (!IsFireReachable(minion->GetAccessLevel())) return true;
    TVector3 point, direction;
    GetLockerSpot(point, direction);
    if (!minion->IsWithinRadius2D(point, kAtPointRadius)) {
        minion->QueueAction(new TCEntityActionMoveTo(point, 0.0f), 0);
        minion->QueueAction(new TCEntityActionTurnToFace(Ahead(point, direction)), 0);
        return false;
    }
    // Has to come before the item is asked for, since the lookup above found none. With the item
    // in hand, the next Process call goes to WithExtinguisher.
    mFireSafetyLocker->TakeExtinguisher();
    if (TEntItem* extinguisher = mFireSafetyLocker->GetFireExtinguisher())
        minion->AddInventoryItem(extinguisher, 0, TEntItem::CarriedInHand);
    QueueAnim(minion, "getfromlocker");
    return false;
}

TError TExtinguishFiresOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    if (mFireSafetyLocker) mFireSafetyLocker->WriteIDKey(out, "FireSafetyLocker");
    if (mCurrentTarget) mCurrentTarget->WriteIDKey(out, "CurrentTarget");
    out.SPrintf("ExtinguishPoint=%s,%s,%s\n", ExactFloatText(mExtinguishPoint.x).text,
                ExactFloatText(mExtinguishPoint.y).text, ExactFloatText(mExtinguishPoint.z).text);
    return result;
}

TError TExtinguishFiresOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 3, "FireSafetyLocker", "CurrentTarget", "ExtinguishPoint");
        if (key < 0) break;
        // Only the ID is kept here; PostLoad looks the entity up.
        if (key == 0) mFireSafetyLockerID = ReadRecordUnsigned();
        if (key == 1) mCurrentTargetID = ReadRecordUnsigned();
        if (key == 2) ReadKeywordVector(&mExtinguishPoint);
    }
    return result;
}

TError TExtinguishFiresOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    // Each reference must name an entity of its kind; anything else is dropped.
    if (mFireSafetyLockerID && !mFireSafetyLocker) {
        mFireSafetyLocker = dynamic_cast<TEntFireSafetyLocker*>(FindEntity(mFireSafetyLockerID));
        if (mFireSafetyLocker) mFireSafetyLocker->AddRef();
    }
    // Going through SetCurrentTarget restores the targeted mark along with the reference. An ID
    // that finds nothing suitable simply leaves no target.
    if (mCurrentTargetID && !mCurrentTarget)
        SetCurrentTarget(dynamic_cast<TEntBuildingBlock*>(FindEntity(mCurrentTargetID)));
    mFireSafetyLockerID = mCurrentTargetID = 0;
    // The lockers are read first. An order its locker does not hold (the
    // locker's record names another, or none) is nobody's: no locker would
    // cancel it, and it would keep its locker past the level. It goes now.
    if (!IsDeleted() && (!mFireSafetyLocker || mFireSafetyLocker->GetExtinguishOrder() != this))
        Cancel(); // may free the order
    // The result is a local copy, so it can be returned even if Cancel has freed the order; no
    // member may be touched after that call.
    return result;
}

// Works both before and after PostLoad: by the ID read from the record until the locker is
// resolved, then by the locker itself. ID 0 matches nothing, or an order without a locker would
// answer to it.
bool TExtinguishFiresOrder::Serves(uint32_t lockerID) const {
    return lockerID && (mFireSafetyLocker ? mFireSafetyLocker->GetEntityID() : mFireSafetyLockerID) == lockerID;
}
