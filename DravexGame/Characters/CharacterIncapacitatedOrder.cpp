// The order that looks after an incapacitated or captured character: which
// one its tag and state call for, made again whenever the character asks.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/CollectIncapacitatedOrder.h"
#include "DravexGame/AI/Minion/Orders/KillPrisonerOrder.h"
#include "DravexGame/AI/Minion/Orders/TortureOrder.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/HoldingCell.h"

#include <vector>

namespace {

bool IsCollectedScale(int32_t scale) { return scale == 2 || scale == 3 || scale == 4; }

} // namespace

TMinionOrder* TEntCharacter::NewIncapacitatedOrder() {
    if (mIsCaptured) {
        if (mCharacterTag == kTagSendTo) return new TTortureOrder(this, dynamic_cast<TEntObject*>(mTortureObject));
        if (mCharacterTag == kTagKill) mCharacterTag = kTagKillCaptive;
        if (mCharacterTag == kTagKillCaptive && GetImprisoningHoldingCell(this)) return new TKillPrisonerOrder(this);
        if (mCharacterTag == kTagKillCaptive || mCharacterTag == kTagCapture)
            return FindActionOfType(kActionImprisoned) ? nullptr : new TCollectIncapacitatedOrder(this);
        SetCaptured(false);
        return nullptr;
    }
    if (mIsIncapacitated && IsCollectedScale(mIncapacitatingScale)) return new TCollectIncapacitatedOrder(this);
    return nullptr;
}

void TEntCharacter::UpdateIncapacitatedOrder() {
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager) return;
    std::vector<TEntMinion*> minions;
    if (TMinionOrder* old = mIncapacitatedOrderID ? manager->FindOrder(int32_t(mIncapacitatedOrderID)) : nullptr) {
        minions = old->GetAssignedMinions();
        old->Cancel();
    }
    mIncapacitatedOrderID = 0;
    bool captured = mIsCaptured;
    TMinionOrder* order = NewIncapacitatedOrder();
    if (captured && !mIsCaptured) minions.clear();
    if (order) {
        mIncapacitatedOrderID = uint32_t(order->GetOrderID());
        for (TEntMinion* minion : minions) {
            if (order->GetAssignedCount() >= order->GetRequiredMinions()) break;
            if (order->GetSuitability(minion) > -1.0f) manager->AssignMinion(minion, order);
        }
        if (!mIsIncapacitated) {
            mIsIncapacitated = true;
            mIncapacitatingScale = kIncapacitatedCaptured;
        }
    } else if (mIsIncapacitated) {
        mIsIncapacitated = false;
        mIncapacitatingScale = kIncapacitatedReleased;
    }
    mResetIncapacitatedOrder = false;
}
