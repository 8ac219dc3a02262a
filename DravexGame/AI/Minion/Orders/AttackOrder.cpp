/*
 * Runs one minion's fight against one target, from rating the target to cleaning up afterwards.
 * RateTarget is a static test that needs no order. Process passes the target to the minion once
 * and from then on judges by the state of target and minion whether the fight is over. The
 * "already set" flag is saved with the order, so a loaded fight is not handed over a second time.
 * OnMinionUnassigned takes the targets away again.
 */
#include "DravexGame/AI/Minion/Orders/AttackOrder.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <cmath>

const TEventID TAttackOrder::EVENT_CHARACTER_LEAVING_COMBAT("EVENT_CHARACTER_LEAVING_COMBAT");

TString TAttackOrder::GetStatusText(TEntMinion*) const {
    TEntCharacter* target = GetTargetCharacter();
    return LookupStatusText(target && target->GetCharacterTag() == kTagCapture ? "STATUS_CAPTUREORDER"
                                                                               : "STATUS_ATTACKORDER");
}

int32_t TAttackOrder::GetAssignedPriority() {
    TEntity* target = GetTarget();
    if (!target || !target->IsActive()) return kPriorityNone;
    TEntCharacter* character = GetTargetCharacter();
    // Consciousness is tested for characters alone; for an object the active test above decides.
    if (character && !character->IsConscious()) return kPriorityNone;
    return 1400;
}

int32_t TAttackOrder::RateTarget(TEntCharacter* minion, TEntCharacter* target) {
    if (!minion || !target || !target->IsConscious() || !target->IsInGame() || target->IsCaptured())
        return kPriorityNone;
    TWorldLayout& grid = GetWorldGrid();
    const TVector3& position = target->GetPosition();
    TGridTile* tile = WorldToTile(position);
    // A target on a solid tile cannot be reached there, so the path test below uses a free tile
    // near it, searched for with a limit of 2. Without one the target is refused.
    if (tile && tile->IsSolid()) tile = grid.FindNearestFreeTile(position, position, 2);
    if (!tile) return kPriorityNone;
    bool inRange = false;
    if (TEntWeapon* weapon = minion->FindLongRangeWeapon()) {
        float range = weapon->GetRange();
        // Squared distances avoid a square root. With a range of 10, a target 9 away gives 81 <
        // 100 and is in range; one exactly 10 away is not.
        inRange = TVector3::GetDistSq2d(minion->GetPosition(), position) < range * range;
    }
    // A target within weapon range needs no path, so the connection test counts only for the
    // others. It uses the minion's access level.
    if (!inRange && !grid.ArePositionsConnected(minion->GetPosition(), tile->mCentre, minion->GetAccessLevel()))
        return kPriorityNone;
    switch (target->GetCharacterTag()) {
    case kTagKill: return 1300;
    // An incapacitated target is as good as captured for this order, whereas a kill tag keeps its
    // 1300 in that state.
    case kTagCapture: return target->IsIncapacitated() ? kPriorityNone : 1300;
    // An untagged character is attacked only at red alert, and only if it is an agent of the agent
    // type group.
    case 0: {
        TPlayer* player = minion->GetPlayer();
        auto* agent = dynamic_cast<TEntAgent*>(target);
        bool redAlert = player && player->GetAlertStatus() == TPlayer::AlertRed;
        return redAlert && agent && agent->IsInAgentTypeGroup() ? 1300 : kPriorityNone;
    }
    default: return kPriorityNone;
    }
}

bool TAttackOrder::Process(TEntMinion* minion) {
    minion->StepOffBlockedTile();
    if (minion->HasActions()) return false;
    TEntCharacter* target = GetTargetCharacter();
    // Done once, so that later calls do not overwrite what combat has since made of the minion's
    // target.
    if (!mAlreadySetTarget) {
        mAlreadySetTarget = true;
        if (target)
            minion->SetTarget(target);
        else if (GetTarget())
            minion->SetStaticTarget(GetTarget());
    }
    if (minion->GetTarget()) {
        // This looks at the order's own target, not at the minion's current one. For an object
        // target the pointer is null, so a minion that has a combat target by then ends the order.
        bool fighting = target && target->IsInGame() && target->IsConscious() &&
                        (target->GetCharacterTag() != kTagCapture || !target->IsIncapacitated());
        return !fighting;
    }
    if (TEntity* staticTarget = minion->GetStaticTarget()) {
        minion->AttackStaticTarget();
        // Read after the attack call, so an object that is no longer active ends the order in the
        // same pass.
        return !staticTarget->IsActive();
    }
    return true;
}

TError TAttackOrder::Load(TAsciiInFilter& filter) {
    TError result = TTargetCharacterOrder::Load(filter);
    LoadFlag(filter, "AlreadySetTarget", mAlreadySetTarget);
    return result;
}

TError TAttackOrder::Save(TAsciiOutFilter& out) {
    TError result = TTargetCharacterOrder::Save(out);
    SaveFlag(out, "AlreadySetTarget", mAlreadySetTarget);
    return result;
}

void TAttackOrder::OnMinionUnassigned(TEntMinion* minion) {
    TTargetCharacterOrder::OnMinionUnassigned(minion);
    // Both kinds are cleared, whichever one Process had set, so the minion does not fight on
    // without the order.
    minion->SetTarget(nullptr);
    minion->SetStaticTarget(nullptr);
    PostGameEvent(TGameEvent(EVENT_CHARACTER_LEAVING_COMBAT, minion, nullptr));
}
