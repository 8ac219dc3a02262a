/*
 * Makes minions cheer at a fixed point or at an entity, which is followed as it moves.
 * GetSuitability filters by exclusion, range, sight and ground; Process repeats that test, finds
 * the minion a place, turns it to the point and plays a random animation of the allowed types.
 * GetPriority doubles as the clock, counting down either the order's duration or the exclusion
 * list. A cheered entity is held by a counted reference, and a loaded one is resolved in PostLoad.
 */
#include "DravexGame/AI/Minion/Orders/CheerOrder.h"

#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>

namespace {

constexpr float kGatherRing = 2.0f;
// A gathered minion already on its reserved spot stays there while the cheer point is within this
// distance, so a small move of the entity doesn't send it walking again.
constexpr float kGatherStayRadius = 5.0f;
// How close a minion must be to its reserved spot to count as standing on it.
constexpr float kAtSpotRadius = 0.01f;
constexpr int kGatherClearance = 1;

struct TCheerAnimation {
    int32_t mType;
    const char* mName;
};
// The candidates in the order they are listed.
const TCheerAnimation kAnimations[] = {
    {TCheerOrder::kSalute, "salute"},          {TCheerOrder::kApplaud, "cheer_applaud1"},
    {TCheerOrder::kApplaud, "cheer_applaud2"}, {TCheerOrder::kWhoop, "cheer_whoop1"},
    {TCheerOrder::kWhoop, "cheer_whoop2"},     {TCheerOrder::kBoast, "cheer_imgreat1"},
    {TCheerOrder::kBoast, "cheer_imgreat2"},
};

} // namespace

TCheerOrder::TCheerOrder(const TVector3& position, float duration, float range, int32_t types, bool gather)
    : mCheerPos(position), mCheerRange(range), mCheerDuration(duration), mCheerTypes(types), mGather(gather) {}

TCheerOrder::TCheerOrder(TEntity* entity, float duration, float range, int32_t types, bool gather)
    : mCheerEntity(entity), mCheerRange(range), mCheerDuration(duration), mCheerTypes(types), mGather(gather) {
    // The reference keeps the entity alive as long as the order points to it; the destructor gives
    // it back.
    if (mCheerEntity) mCheerEntity->AddRef();
}

TCheerOrder::~TCheerOrder() {
    if (mCheerEntity) mCheerEntity->Release();
}

TVector3 TCheerOrder::GetCheerPoint() const { return mCheerEntity ? mCheerEntity->GetPosition() : mCheerPos; }

// Not a plain query: each call takes one frame step off a timer, so the durations hold only if it
// is called once a frame. With a duration of 1.0 and a step of 0.25, the fourth call cancels the
// order.
int32_t TCheerOrder::GetPriority() {
    float step = GetGameTimer().GetFrameStepSeconds();
    if (mCheerDuration != kUnlimited) {
        // Already run out, so Cancel isn't called a second time.
        if (mCheerDuration <= 0.0f) return kPriority;
        mCheerDuration -= step;
        if (mCheerDuration <= 0.0f) Cancel();
        return kPriority;
    }
    // Reached only by an order of unlimited duration. With a limited one, an excluded minion stays
    // excluded until the order ends.
    if (!mCheerExclude.empty()) {
        mExcludeTimer -= step;
        if (mExcludeTimer <= 0.0f) {
            // Process adds at the back, so the front is the minion that has waited longest. One
            // leaves per interval, however many are listed.
            mCheerExclude.erase(mCheerExclude.begin());
            mExcludeTimer = kExcludeInterval;
        }
    }
    return kPriority;
}

// Gives 0 for a minion that may cheer and -1 for one that may not. Process asks again on each
// pass, so a minion that has since moved out of range or sight, or has been excluded, is let go.
float TCheerOrder::GetSuitability(TEntMinion* minion) {
    if (std::find(mCheerExclude.begin(), mCheerExclude.end(), minion->GetEntityID()) != mCheerExclude.end())
        return -1.0f;
    // An order at or above kNoRange skips the sight test along with the distance test.
    if (mCheerRange < kNoRange) {
        TVector3 point = GetCheerPoint();
        if (!minion->IsWithinRadius2D(point, mCheerRange) || !GetWorldGrid().CanSeeEntity(point, minion)) return -1.0f;
    }
    TGridTile* tile = WorldToTile(minion->GetPosition());
    return tile && !tile->IsSolid() && tile->mArea && tile->mArea->mUsable ? 0.0f : -1.0f;
}

// Finds the minion somewhere to stand and returns false only when a gathering minion gets no spot.
// Without gathering it moves to a free quad of its own tile, or cheers where it is if there is
// none.
bool TCheerOrder::Place(TEntMinion* minion, const TVector3& point) {
    if (!mGather) {
        // The old place is given up before the search, so a minion that finds no free quad ends up
        // holding no reservation.
        minion->ReleaseQuadReservation();
        TGridTile* tile = WorldToTile(minion->GetPosition());
        int quad = tile ? tile->PickFreeQuad(QuaternionToOctant(minion->GetOrientation())) : -1;
        if (quad < 0) return true;
        TVector3 centre = tile->GetQuadCentre(quad);
        minion->ReserveQuadAt(centre);
        minion->QueueAction(new TCEntityActionMoveNoChecks(centre, 0.0f), 0);
        return true;
    }
    // All three must hold: a reservation, the minion standing on it, and the cheer point still
    // near. If one fails, a new spot is looked for.
    if (minion->HasQuadReservation() && minion->IsWithinRadius2D(minion->GetQuadReservationPosition(), kAtSpotRadius) &&
        minion->IsWithinRadius2D(point, kGatherStayRadius))
        return true;
    std::vector<TGridTile*> ring;
    GetWorldGrid().FindReachableTilesOnRing(point, kGatherRing, ring, minion->GetAccessLevel());
    TGridTile* chosen = nullptr;
    if (!ring.empty()) {
        // A random tile of the ring spreads the crowd around the point instead of sending everyone
        // to the same side.
        chosen = ring[size_t(PickGameRandomIndex(int(ring.size())))];
    } else {
        // With no reachable ring tile, any free tile in the minion's own area will do, even if it
        // is farther from the point.
        TGridTile* under = WorldToTile(minion->GetPosition());
        chosen = under && under->mArea ? under->mArea->PickFreeTile(kGatherClearance) : nullptr;
    }
    TVector3 centre;
    // Another minion may hold the chosen tile's quads. The reservation must succeed before the
    // walk is queued, or two could head for one spot.
    if (!chosen || !minion->ReserveQuadInTile(chosen, centre)) return false;
    minion->QueueAction(new TCEntityActionMoveTo(centre, 0.0f), 0);
    return true;
}

void TCheerOrder::OnMinionAssigned(TEntMinion* minion) {
    TMinionOrder::OnMinionAssigned(minion);
    const TVector3 point = GetCheerPoint();
    TracewellDebugPrintf("Cheer order %d: minion %u cheers at (%.1f, %.1f)\n", GetOrderID(), minion->GetEntityID(),
                         point.x, point.y);
}

bool TCheerOrder::Process(TEntMinion* minion) {
    if (GetSuitability(minion) < 0.0f) return true;
    TVector3 point = GetCheerPoint();
    if (!Place(minion, point)) return true;
    minion->QueueAction(new TCEntityActionTurnToFace(point), 0);
    std::vector<uint32_t> candidates;
    // The types are bits of a mask, and each matching name becomes a candidate. Salute and applaud
    // together give three candidates, two of them applause.
    for (const TCheerAnimation& animation : kAnimations)
        if (mCheerTypes & animation.mType) candidates.push_back(TResource::StrToID(animation.mName));
    if (auto* avatar = dynamic_cast<TEntDravex*>(mCheerEntity)) {
        // An avatar that is busy isn't interrupted to turn towards the minion.
        if (avatar->IsIdle()) avatar->QueueAction(new TCEntityActionTurnToFace(minion->GetPosition()), 0);
        // One cheer per minion for the avatar: its next pass fails the suitability test above and
        // ends its part. For a point or another entity nothing is added, so the minion goes on
        // cheering while it stays suitable.
        mCheerExclude.push_back(minion->GetEntityID());
    }
    if (candidates.empty()) return true;
    uint32_t chosen = candidates[size_t(PickGameRandomIndex(int(candidates.size())))];
    minion->QueueAction(new TCEntityActionAnim(chosen, 0), 1);
    return false;
}

TError TCheerOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    if (mCheerEntity)
        mCheerEntity->WriteIDKey(out, "CheerEntity");
    else
        out.SPrintf("CheerPos=%s, %s, %s\n", ExactFloatText(mCheerPos.x).text, ExactFloatText(mCheerPos.y).text,
                    ExactFloatText(mCheerPos.z).text);
    out.SPrintf("CheerRange=%s\nCheerDuration=%s\nCheerTypes=%d\n", ExactFloatText(mCheerRange).text,
                ExactFloatText(mCheerDuration).text, mCheerTypes);
    // Written from oldest to newest, and Load appends in the order read, so the minion next to
    // leave the list is the same after a load.
    for (uint32_t id : mCheerExclude) out.SPrintf("CheerExclude=%u\n", id);
    // Kept to the float's last bit: the frame the oldest minion leaves the
    // list is the same after a load.
    out.SPrintf("CheerExclusionTimer=%.9g\n", double(mExcludeTimer));
    // Written only when set; a record without it leaves the constructor's value.
    if (mGather) out.SPrintf("CheerGather=true\n");
    return result;
}

TError TCheerOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 8, "CheerEntity", "CheerPos", "CheerRange", "CheerDuration", "CheerTypes",
                               "CheerExclusionTimer", "CheerGather", "CheerExclude");
        if (key < 0) break;
        switch (key) {
        case 0: mCheerEntityID = ReadRecordUnsigned(); break;
        case 1: ReadKeywordVector(&mCheerPos); break;
        case 2: ReadKeywordFloat(mCheerRange); break;
        case 3: ReadKeywordFloat(mCheerDuration); break;
        case 4: ReadKeywordInteger(mCheerTypes); break;
        case 5: ReadKeywordFloat(mExcludeTimer); break;
        case 6: mGather = ReadRecordBool(); break;
        // Key 7, "CheerExclude", which may be repeated, one ID each.
        default: mCheerExclude.push_back(ReadRecordUnsigned()); break;
        }
    }
    return result;
}

TError TCheerOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    // The entity is taken only if none is held yet, so the order never has a second reference to
    // release. If the ID finds nothing, GetCheerPoint falls back on the stored position.
    if (mCheerEntityID && !mCheerEntity) {
        mCheerEntity = FindEntity(mCheerEntityID);
        if (mCheerEntity) mCheerEntity->AddRef();
    }
    mCheerEntityID = 0;
    return result;
}
