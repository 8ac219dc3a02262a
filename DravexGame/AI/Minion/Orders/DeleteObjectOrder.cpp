/*
 * Packs one object away in steps held in mDeleteState: Process walks the minion to it, queues the
 * crate animations, pays part of the price back and schedules the destruction. The object is known
 * only by its ID and looked up again at each use, so a lookup that finds nothing is a normal case.
 * A newly assigned minion starts again at state 0, while a minion taken off in state 3 still
 * leaves the destruction scheduled.
 */
#include "DravexGame/AI/Minion/Orders/DeleteObjectOrder.h"

#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"

TCVar<int> DeletedObjectCashBackPercentage("DeletedObjectCashBackPercentage",
                                           "Percentage of an object's cost paid back when it is deleted.", 90);

namespace {

const uint32_t kPackCrate = TResource::StrToID("pack_crate");
const uint32_t kPickup = TResource::StrToID("pickup");
const uint32_t kPackCrateThrowAway = TResource::StrToID("pack_crate_throw_away");
constexpr uint32_t kHeldCrate = 10002;

} // namespace

// The product is taken in 64 bits because it can pass the 32-bit range before the division:
// 30000000 at 90 gives 2700000000, then 27000000. A cost of 55 at 90 gives 4950 / 100 = 49.
int32_t DeletedObjectCashBack(int32_t cost, int32_t percentage) { return int32_t(int64_t(cost) * percentage / 100); }

int32_t TDeleteObjectOrder::GetPriority() {
    TEntObject* object = GetObjectToDelete();
    // The order can't be taken while the object is in use or its mATNGroupCount is above zero.
    // GetAssignedPriority makes no such check and stays at 570.
    if (!object || object->IsInUse() || object->mATNGroupCount > 0) return kPriorityNone;
    return 570;
}

// The result is a squared distance, so a nearer minion gets a smaller number. -1 can't be mistaken
// for one and marks a minion that can't do the work: wrong type, no object, or no approach tile at
// its access level.
float TDeleteObjectOrder::GetSuitability(TEntMinion* minion) {
    TEntObject* object = GetObjectToDelete();
    if (!object || !IsMinionOfType(minion, {0, 2, 4})) return -1.0f;
    if (!object->FindApproachTile(minion->GetPosition(), minion->GetAccessLevel())) return -1.0f;
    return GroundDistanceSquared(minion->GetPosition(), object->GetPosition());
}

TDeleteObjectOrder::TDeleteObjectOrder(TEntObject* object) : mObjectToDeleteID(object ? object->GetEntityID() : 0) {}

// Looked up by ID at each use: an object destroyed meanwhile (by another
// order, its damage, the level) is no target, even while still held.
TEntObject* TDeleteObjectOrder::GetObjectToDelete() const {
    // ID 0 means no object and skips the lookup. The cast gives null when the ID finds an entity
    // of another kind.
    auto* object = mObjectToDeleteID ? dynamic_cast<TEntObject*>(FindEntity(mObjectToDeleteID)) : nullptr;
    return object && !object->IsDestroyed() ? object : nullptr;
}

TEntity* TDeleteObjectOrder::GetTargetEntity() const { return GetObjectToDelete(); }

bool TDeleteObjectOrder::Process(TEntMinion* minion) {
    TEntObject* object = GetObjectToDelete();
    if (!object) return true;
    // The state is left as it is, so a later call takes up the same step once the object can be
    // deleted.
    if (!object->CanBeDeleted()) {
        object->ReleaseMovePartner();
        return false;
    }
    switch (mDeleteState) {
    case 0: {
        TGridTile* tile = object->FindApproachTile(minion->GetPosition(), minion->GetAccessLevel());
        if (!tile) return true;
        minion->QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
        // Kept so that state 1 tests arrival against the very point the minion was sent to; a new
        // search from its new position might choose another tile.
        mBuildPoint = tile->mCentre;
        mDeleteState = 1;
        return false;
    }
    case 1:
        if (!IsWithinArrivalRadius(minion->GetPosition(), mBuildPoint)) return true;
        minion->QueueAction(new TCEntityActionTurnToFace(object->GetPosition()), 0);
        minion->QueueAction(new TCEntityActionAnim(kPackCrate, 0, kHeldCrate), 0);
        mDeleteState = 2;
        return false;
    case 2: {
        // An object whose description is of another type costs 0 and so pays nothing back.
        auto* description = dynamic_cast<TEntBuildingBlockDescription*>(object->GetDescription());
        int32_t cost = description ? description->GetPurchaseCost() : 0;
        TGameSession* session = GetGameSession();
        if (TPlayer* player = session ? session->GetLocalPlayer() : nullptr)
            player->AddMoney(0, DeletedObjectCashBack(cost, DeletedObjectCashBackPercentage));
        std::vector<TGridTile*>& tiles = object->GetCoveredTiles();
        // An object that is the building block of its first covered tile is left in place here and
        // goes only with the destruction in state 3.
        if (tiles.empty() || tiles.front()->mBuildingBlock != object) object->RemoveFromWorld();
        minion->QueueAction(new TCEntityActionAnim(kPickup, 0, kHeldCrate), 0);
        minion->QueueAction(new TCEntityActionAnim(kPackCrateThrowAway, 2, kHeldCrate), 1);
        // Moving on at once keeps the next call from paying a second time.
        mDeleteState = 3;
        return false;
    }
    // Returns false until the object is destroyed; then the lookup at the top of Process fails and
    // returns true.
    case 3: ScheduleDestroy(); return false;
    default: return true;
    }
}

void TDeleteObjectOrder::ScheduleDestroy() {
    TEntObject* object = GetObjectToDelete();
    // Process in state 3 and OnMinionUnassigned both come here, perhaps repeatedly. The flag keeps
    // it to one TSafeEntityDestroy; Save doesn't write it, so a loaded order in state 3 schedules
    // its own.
    if (mDestroyScheduled || !object) return;
    mDestroyScheduled = true;
    new TSafeEntityDestroy(object);
}

void TDeleteObjectOrder::OnMinionAssigned(TEntMinion* minion) {
    mDeleteState = 0;
    TMinionOrder::OnMinionAssigned(minion);
}

void TDeleteObjectOrder::OnMinionUnassigned(TEntMinion* minion) {
    TEntObject* object = GetObjectToDelete();
    if (object && object->IsActive()) {
        if (mDeleteState == 2) object->AddToWorld();
        // The money was paid on the way to state 3, so the object must still go even though the
        // worker leaves.
        if (mDeleteState == 3) ScheduleDestroy();
    }
    TMinionOrder::OnMinionUnassigned(minion);
}

TError TDeleteObjectOrder::Save(TAsciiOutFilter& out) {
    TEntObject* object = GetObjectToDelete();
    TError result = TMinionOrder::Save(out);
    // Without a live object the key is left out, the loaded ID stays 0 and Process returns true at
    // its first call.
    if (object) object->WriteIDKey(out, "ObjectToDelete");
    out.SPrintf("DeleteState=%d\n", mDeleteState);
    WriteRecordVector(out, "BuildPoint", mBuildPoint);
    return result;
}

TError TDeleteObjectOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        // The result is the keyword's place in this list, so the numbers tested below must follow
        // its order. A negative result ends the record.
        int key = MatchKeyword(&filter, 3, "ObjectToDelete", "DeleteState", "BuildPoint");
        if (key < 0) break;
        if (key == 0) mObjectToDeleteID = ReadRecordUnsigned();
        if (key == 1) ReadKeywordInteger(mDeleteState);
        if (key == 2) ReadKeywordVector(&mBuildPoint);
    }
    return result;
}

// There is no pointer to restore, as the ID read by Load is looked up at each use.
TError TDeleteObjectOrder::PostLoad() { return TMinionOrder::PostLoad(); }
