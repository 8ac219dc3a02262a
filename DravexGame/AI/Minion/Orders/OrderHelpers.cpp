/*
 * Shared steps for the orders that bring a crate to an object and build on its footprint. The
 * crate work has two stages: QueueWalkBesideObject queues the walk and hands back the build point,
 * and StepUnpackCrate, called once that walk has ended, checks arrival and footprint before it
 * queues the unpacking. The caller keeps the build point and a TBuildAreaWait between calls. That
 * wait starts its timer at the first blocked call and can be saved and read back in the middle.
 */
#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"

#include "DravexGame/AI/Minion/Orders/ObjectOrderFactory.h"

#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/Characters/Character.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>

TGridTile* FindStandingTile(const TEntMinion* minion) {
    const TVector3& position = minion->GetPosition();
    TGridTile* tile = WorldToTile(position);
    // A position off the grid gives null at once; the search runs just for a solid tile.
    if (tile && tile->IsSolid()) tile = GetWorldGrid().FindNearestFreeTile(position, position, 2);
    return tile;
}

bool IsMinionOfType(const TEntMinion* minion, std::initializer_list<int32_t> typeIndexes) {
    if (minion->IsKindOf(ET_Henchman)) return false;
    const TEntMinionDescription* description = minion->GetMinionDescription();
    // A minion without a description gets index -1 and so matches no list of real type indexes.
    int32_t index = description ? description->GetMinionTypeIndex() : -1;
    return std::find(typeIndexes.begin(), typeIndexes.end(), index) != typeIndexes.end();
}

bool IsFootprintRestricted(TEntScenery* piece) {
    constexpr uint32_t kRestricted = TileFlagPlannedSite | TileFlagInternalWalls | TileFlagExternalWalls;
    for (TGridTile* tile : piece->GetCoveredTiles())
        if (tile->mFlags & kRestricted) return true;
    return false;
}

bool TBuildAreaWait::GiveUp(TEntMinion* minion) {
    TTime now = GetGameTimer().GetFrameTime();
    if (!mWaiting) {
        mWaiting = true;
        mStarted = now;
    }
    // At exactly 11 seconds the minion still waits; just past it, it gives up, even when no walk
    // tile is found. mWaiting stays set, so a further call with the same wait gives up again at
    // once.
    if (now - mStarted <= TTime::MakeSecondsFromInt(11)) return false;
    TGridTile* walk = GetWorldGrid().FindRandomWalkTile(minion->GetPosition(), 8);
    if (walk) minion->QueueAction(new TCEntityActionMoveTo(walk->mCentre, 0.0f), 0);
    return true;
}

void TBuildAreaWait::Save(TAsciiOutFilter& out, bool alwaysWriteTime) const {
    out.SPrintf("WaitingForBuildAreaToClear=%s\n", mWaiting ? "true" : "false");
    // The start is written relative to the current frame, since Read adds it to the frame time
    // after loading: a wait begun 3 seconds ago is saved as -3000 and read back as now minus
    // 3,000,000 microseconds.
    if (mWaiting || alwaysWriteTime)
        out.SPrintf("TimeWaitStarted=%d\n", (mStarted - GetGameTimer().GetFrameTime()).GetIntMilliSeconds());
    // The whole milliseconds drop the frames' fractions of one: a wait read
    // back from them alone could give up a frame apart from the played-on
    // one. Whole milliseconds (an older save's among them) need no more.
    const TTime age = GetGameTimer().GetFrameTime() - mStarted;
    if (mWaiting && age.GetValue() % 1000 != 0) WriteExactGameTimeAge(&out, "WaitStarted", mStarted);
}

void TBuildAreaWait::Read(int key) {
    if (key == 0) mWaiting = ReadRecordBool();
    if (key == 1) {
        const TTime started = GetGameTimer().GetFrameTime() + TTime(int64_t(ReadRecordMilliseconds()) * 1000);
        // The exact age wins in either order: read before this key it blocks the assignment, read
        // after it, it overwrites the start.
        if (!mStartReadExactly) mStarted = started;
    }
    if (key == 2) {
        mStarted = ReadExactGameTimeAge();
        mStartReadExactly = true;
    }
}

namespace {

const uint32_t kPutDown = TResource::StrToID("put_down");
const uint32_t kUnpackCrate = TResource::StrToID("unpack_crate");

} // namespace

bool HeldByObject(const TMinionOrder* order, const TEntObject* object) {
    const TObjectOrderHandle* held = object ? object->GetManipulationOrder() : nullptr;
    return held && held->mOrder == order;
}

bool QueueWalkBesideObject(TEntMinion* minion, TEntObject* object, int32_t crateType, TVector3& buildPoint) {
    // Both tests come before the first action is queued, so on false the minion's queue and
    // buildPoint are as they were.
    if (!minion->FindInventoryItem(crateType)) return false;
    TGridTile* tile = object->FindApproachTile(minion->GetPosition(), minion->GetAccessLevel());
    if (!tile) return false;
    minion->QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
    minion->QueueAction(new TCEntityActionTurnToFace(object->GetPosition()), 0);
    buildPoint = tile->mCentre;
    return true;
}

TUnpackStep StepUnpackCrate(TEntMinion* minion, TEntObject* object, int32_t crateType, const TVector3& buildPoint,
                            TBuildAreaWait& wait, bool& failAfterCurrentActions) {
    if (!IsWithinArrivalRadius(minion->GetPosition(), buildPoint)) return kUnpackLeave;
    if (!object->ClearBuildArea(false)) {
        // Giving up still returns kUnpackWaiting; the flag is what tells the caller, so that the
        // walk-off GiveUp queued can finish first.
        if (wait.GiveUp(minion)) failAfterCurrentActions = true;
        return kUnpackWaiting;
    }
    object->ReserveBuildArea();
    GetWorldGrid().NotifyCharactersOnTiles(object->GetCoveredTiles());
    object->SetStatus(4);
    TEntItem* crate = minion->FindInventoryItem(crateType);
    if (!crate) return kUnpackLeave;
    minion->QueueAction(new TCEntityActionAnim(kPutDown, 0), 0);
    minion->QueueAction(new TCEntityActionAnim(kUnpackCrate, 0), 0);
    // Queued last, so that the crate is used on the object after both animations.
    minion->QueueAction(new TCEntityActionUseItem(crate, object), 0);
    return kUnpackQueued;
}
