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

int32_t DeletedObjectCashBack(int32_t cost, int32_t percentage) { return int32_t(int64_t(cost) * percentage / 100); }

int32_t TDeleteObjectOrder::GetPriority() {
    if (!mObjectToDelete || mObjectToDelete->IsInUse() || mObjectToDelete->mATNGroupCount > 0) return kPriorityNone;
    return 570;
}

float TDeleteObjectOrder::GetSuitability(TEntMinion* minion) {
    if (!mObjectToDelete || !IsMinionOfType(minion, {0, 2, 4})) return -1.0f;
    if (!mObjectToDelete->FindApproachTile(minion->GetPosition(), minion->GetAccessLevel())) return -1.0f;
    return GroundDistanceSquared(minion->GetPosition(), mObjectToDelete->GetPosition());
}

TEntity* TDeleteObjectOrder::GetTargetEntity() const { return mObjectToDelete; }

bool TDeleteObjectOrder::Process(TEntMinion* minion) {
    if (!mObjectToDelete) return true;
    if (!mObjectToDelete->CanBeDeleted()) {
        mObjectToDelete->ReleaseMovePartner();
        return false;
    }
    switch (mDeleteState) {
    case 0: {
        TGridTile* tile = mObjectToDelete->FindApproachTile(minion->GetPosition(), minion->GetAccessLevel());
        if (!tile) return true;
        minion->QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
        mBuildPoint = tile->mCentre;
        mDeleteState = 1;
        return false;
    }
    case 1:
        if (!IsWithinArrivalRadius(minion->GetPosition(), mBuildPoint)) return true;
        minion->QueueAction(new TCEntityActionTurnToFace(mObjectToDelete->GetPosition()), 0);
        minion->QueueAction(new TCEntityActionAnim(kPackCrate, 0, kHeldCrate), 0);
        mDeleteState = 2;
        return false;
    case 2: {
        auto* description = dynamic_cast<TEntBuildingBlockDescription*>(mObjectToDelete->GetDescription());
        int32_t cost = description ? description->GetPurchaseCost() : 0;
        TGameSession* session = GetGameSession();
        if (TPlayer* player = session ? session->GetLocalPlayer() : nullptr)
            player->AddMoney(0, DeletedObjectCashBack(cost, DeletedObjectCashBackPercentage));
        std::vector<TGridTile*>& tiles = mObjectToDelete->GetCoveredTiles();
        if (tiles.empty() || tiles.front()->mBuildingBlock != mObjectToDelete) mObjectToDelete->RemoveFromWorld();
        minion->QueueAction(new TCEntityActionAnim(kPickup, 0, kHeldCrate), 0);
        minion->QueueAction(new TCEntityActionAnim(kPackCrateThrowAway, 2, kHeldCrate), 1);
        mDeleteState = 3;
        return false;
    }
    case 3: ScheduleDestroy(); return false;
    default: return true;
    }
}

void TDeleteObjectOrder::ScheduleDestroy() {
    if (mDestroyScheduled || !mObjectToDelete) return;
    mDestroyScheduled = true;
    new TSafeEntityDestroy(mObjectToDelete);
}

void TDeleteObjectOrder::OnMinionAssigned(TEntMinion* minion) {
    mDeleteState = 0;
    TMinionOrder::OnMinionAssigned(minion);
}

void TDeleteObjectOrder::OnMinionUnassigned(TEntMinion* minion) {
    if (mObjectToDelete && mObjectToDelete->IsActive()) {
        if (mDeleteState == 2) mObjectToDelete->AddToWorld();
        if (mDeleteState == 3) ScheduleDestroy();
    }
    TMinionOrder::OnMinionUnassigned(minion);
}

TError TDeleteObjectOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    if (mObjectToDelete) mObjectToDelete->WriteIDKey(out, "ObjectToDelete");
    out.SPrintf("DeleteState=%d\n", mDeleteState);
    WriteRecordVector(out, "BuildPoint", mBuildPoint);
    return result;
}

TError TDeleteObjectOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 3, "ObjectToDelete", "DeleteState", "BuildPoint");
        if (key < 0) break;
        if (key == 0) mObjectID = ReadRecordUnsigned();
        if (key == 1) ReadKeywordInteger(mDeleteState);
        if (key == 2) ReadKeywordVector(&mBuildPoint);
    }
    return result;
}

TError TDeleteObjectOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    if (mObjectID) mObjectToDelete = dynamic_cast<TEntObject*>(FindEntity(mObjectID));
    mObjectID = 0;
    return result;
}
