/*
 * Gets minions with a low scale to refill it, along two paths that Process separates by kind. An
 * ordinary minion is handled in one pass that finds an object slot for one of its low scales and
 * queues the walk there. A henchman is handled over repeated calls, each adding the share of his
 * scales earned since the last one. That share rests on his last recharge time, which assignment
 * sets, each refill step moves forward and unassignment clears.
 */
#include "DravexGame/AI/Minion/Orders/RechargeScalesOrder.h"
#include "DravexGame/Entities/BuildingBlock.h"

#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/NameHash.h"

namespace {

const uint32_t kIntoRejuvenate = StrToID("into_rejuvenate");
const uint32_t kRejuvenate = StrToID("rejuvenate");
const uint32_t kOutOfRejuvenate = StrToID("out_of_rejuvenate");

// The seconds of rejuvenation that refill a scale from empty.
constexpr float kRejuvenateSeconds = 30.0f;

// Null for anyone but a henchman, so callers use the result itself as the test of kind.
TEntHenchman* AsHenchman(TEntMinion* minion) {
    return minion->IsKindOf(ET_Henchman) ? dynamic_cast<TEntHenchman*>(minion) : nullptr;
}

// The henchman walks to a free quad of his area, turns to the exit point
// beside it and holds that quad too, so that nobody stands in front of him
// while he rejuvenates. Nothing without an area or a free tile in it.
void SettleForRejuvenation(TEntHenchman* henchman) {
    TGridTile* own = WorldToTile(henchman->GetPosition());
    // A henchman who stands off the grid or on a tile without an area gets no quad and rejuvenates
    // where he is.
    TGridTile* tile = own && own->mArea ? own->mArea->PickFreeTile(2) : nullptr;
    int quad = tile ? tile->PickFreeQuad(8) : -1;
    if (quad < 0) return;
    TVector3 centre = tile->GetQuadCentre(quad);
    henchman->QueueAction(new TCEntityActionMoveTo(centre, 0.0f), 0);
    henchman->ReserveQuadAt(centre);
    TVector3 exit;
    // Without an exit point he still walks to the quad and holds it, but turns nowhere and holds
    // no second one.
    if (!GetWorldGrid().FindExitPointFromTile(centre, exit, false)) return;
    henchman->SetRechargeQuad(exit);
    henchman->QueueAction(new TCEntityActionTurnToFace(exit), 0);
    TracewellDebugPrintf("Recharge order: henchman %u rejuvenates on the quad at (%.1f, %.1f)\n",
                         unsigned(henchman->GetEntityID()), double(centre.x), double(centre.y));
}

// The walk to the slot and its use; false when it cannot be queued.
bool QueueUseOfSlot(TEntMinion* minion, TInteractionSlot* slot) {
    TEntObject* object = slot->GetOwner();
    return object && minion->QueueInteract(object, slot->GetIndex());
}

} // namespace

// The building blocks' table of the scales' low animations.
uint32_t GetScaleLowAnimation(int32_t scale) { return TEntBuildingBlock::GetScaleLowID(scale); }

TRechargeScalesOrder::TRechargeScalesOrder(bool urgent)
    : mThreshold(urgent ? 0.33f : 0.6f), mPriority(urgent ? 1000 : 100), mAssignedPriority(urgent ? 1000 : 100) {}

// Minions that qualify get the same 0, so how low a scale has fallen does not rank them.
float TRechargeScalesOrder::GetSuitability(TEntMinion* minion) {
    return minion->IsAnyScaleBelowFraction(mThreshold) ? 0.0f : -1.0f;
}

TError TRechargeScalesOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    // MatchKeyword gives 0 for the first keyword listed, so the empty loop uses up the lines until
    // something else comes.
    while (MatchKeyword(&filter, 1, "ReservedQuad") == 0) {}
    return result;
}

void TRechargeScalesOrder::OnMinionAssigned(TEntMinion* minion) {
    TMinionOrder::OnMinionAssigned(minion);
    if (TEntHenchman* henchman = AsHenchman(minion)) {
        henchman->ResetDamageCounters();
        // The first refill step counts from this moment; with no time set it would add nothing.
        henchman->SetLastRechargeTime(GetGameTimer().GetFrameTime());
    }
}

void TRechargeScalesOrder::OnMinionUnassigned(TEntMinion* minion) {
    TMinionOrder::OnMinionUnassigned(minion);
    if (TEntHenchman* henchman = AsHenchman(minion)) {
        henchman->ReleaseRechargeQuad();
        // The time is set again on the next assignment: only henchmen on the
        // order keep one.
        henchman->ClearLastRechargeTime();
    }
}

bool TRechargeScalesOrder::Process(TEntMinion* minion) {
    TEntHenchman* henchman = AsHenchman(minion);
    return henchman ? ProcessHenchman(henchman) : ProcessMinion(minion);
}

// Tries the low scales from the largest shortfall down, each at most once, until one has a slot.
bool TRechargeScalesOrder::ProcessMinion(TEntMinion* minion) {
    bool tried[kScaleCount] = {false, false, false, false, false};
    TInteractionSlot* slot = nullptr;
    for (int pass = 0; pass < kScaleCount && !slot; ++pass) {
        int32_t chosen = -1;
        float largest = 0.0f;
        for (int32_t scale = 0; scale < kScaleCount; ++scale) {
            if (tried[scale]) continue;
            // The shortfall is in points, not as a fraction. At threshold 0.6, a scale at 100 of
            // 200 lacks 20 and goes before one at 45 of 100, which lacks 15.
            float shortfall = mThreshold * minion->GetAttributeMax(scale) - minion->GetScale(scale);
            if (shortfall > 0.0f && (chosen < 0 || shortfall > largest)) {
                chosen = scale;
                largest = shortfall;
            }
        }
        if (chosen < 0) break;
        slot = FindBestScaleRechargeSlot(minion, chosen);
        tried[chosen] = true;
        // The complaint is queued for each scale tried, whether or not it found a slot, and so
        // comes before the walk to the slot.
        if (!GetWorldGrid().IsTimeSlotReserved(minion->GetPosition(), 5.0f))
            minion->QueueAction(new TCEntityActionAnim(GetScaleLowAnimation(chosen), 0), 0);
    }
    if (!slot) {
        minion->ScheduleScaleCheck(mThreshold, true);
        return true;
    }
    if (!QueueUseOfSlot(minion, slot)) {
        minion->ScheduleScaleCheck(mThreshold, true);
        return true;
    }
    minion->ScheduleScaleCheck(mThreshold, false);
    return false;
}

// Returns true only when the scales have recovered and the rejuvenation loop no longer plays.
bool TRechargeScalesOrder::ProcessHenchman(TEntHenchman* henchman) {
    bool rejuvenating = henchman->IsAnimationPlaying(kRejuvenate);
    if (henchman->AreScalesRecovered()) {
        if (!rejuvenating) return true;
        // A recovered henchman still in the loop must first get up, so the order holds him for
        // another call.
        henchman->QueueAction(new TCEntityActionAnim(kOutOfRejuvenate, 0), 0);
        return false;
    }
    // The walk and the lying-in animation are queued only on entry; once the loop plays, later
    // calls just extend it.
    if (!rejuvenating) {
        SettleForRejuvenation(henchman);
        henchman->QueueAction(new TCEntityActionAnim(kIntoRejuvenate, 2), 0);
    }
    henchman->QueueAction(new TCEntityActionAnim(kRejuvenate, 2), 0);
    const TTime now = GetGameTimer().GetFrameTime();
    // A missing time or one in the future counts as zero, so a scale never loses points here.
    float elapsed = henchman->HasLastRechargeTime() ? (now - henchman->GetLastRechargeTime()).GetFloatSeconds() : 0.0f;
    if (elapsed < 0.0f) elapsed = 0.0f;
    // Each scale gains in proportion to its own maximum: 3 seconds on a maximum of 100 add 100 * 3
    // / 30 = 10.
    for (int32_t scale = 0; scale < kScaleCount; ++scale)
        henchman->AdjustAttribute(scale, henchman->GetAttributeMax(scale) * elapsed / kRejuvenateSeconds);
    // Moving the time forward keeps the same seconds from being counted again on the next call.
    henchman->SetLastRechargeTime(now);
    return false;
}
