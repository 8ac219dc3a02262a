// The order that looks after an incapacitated or captured character: which
// one its tag and state call for, made again whenever the character asks.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/CollectIncapacitatedOrder.h"
#include "DravexGame/AI/Minion/Orders/KillPrisonerOrder.h"
#include "DravexGame/AI/Minion/Orders/TortureOrder.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/HoldingCell.h"

#include <cfloat>
#include <vector>

namespace {

// A character that isn't captured gets a collect order only for these three scales; with another
// scale it gets none, and UpdateIncapacitatedOrder then ends its incapacitated state.
bool IsCollectedScale(int32_t scale) { return scale == 2 || scale == 3 || scale == 4; }

// The cell that kills its prisoner itself, without an executioner.
bool IsManglingCell(const TEntHoldingCell* cell) {
    return cell->GetDescription() &&
           cell->GetDescription()->GetDescriptionID() == TEntHoldingCell::kManglingCellDescription;
}

} // namespace

// More than a query: it can change the tag, queue the walk into a mangling cell or release the
// captive. A null answer therefore also covers a captive already imprisoned or one the cell deals
// with.
TMinionOrder* TEntCharacter::NewIncapacitatedOrder() {
    if (mIsCaptured) {
        if (mCharacterTag == kTagSendTo) return new TTortureOrder(this, dynamic_cast<TEntObject*>(mTortureObject));
        // Written straight to the field, so no icon is rebuilt and no event is posted as SetTag
        // would do.
        if (mCharacterTag == kTagKill) mCharacterTag = kTagKillCaptive;
        if (mCharacterTag == kTagKillCaptive)
            if (TEntHoldingCell* cell = GetImprisoningHoldingCell(this)) {
                if (!IsManglingCell(cell)) return new TKillPrisonerOrder(this);
                // Started only while the imprisoned action is the current one, so a repeated
                // request during the walk doesn't queue the steps again.
                if (GetCurrentAction() && GetCurrentAction()->GetType() == kActionImprisoned) EnterManglingCell(cell);
                return nullptr;
            }
        // A captive to be killed but not yet in a cell is collected first, like one tagged for
        // capture.
        if (mCharacterTag == kTagKillCaptive || mCharacterTag == kTagCapture)
            return FindActionOfType(kActionImprisoned) ? nullptr : new TCollectIncapacitatedOrder(this);
        SetCaptured(false);
        return nullptr;
    }
    if (mIsIncapacitated && IsCollectedScale(mIncapacitatingScale)) return new TCollectIncapacitatedOrder(this);
    return nullptr;
}

void TEntCharacter::EnterManglingCell(TEntHoldingCell* cell) {
    // Steps queued behind the head run in the reverse order: the prisoner
    // walks to the door, turns to face out, hands itself to the cell (which
    // plays the kill) and then dies.
    QueueActionFirst(new TCEntityActionMoveNoChecks(cell->GetNearDoorPosition(), 0.0f), 0);
    // An immortal prisoner only walks to the door; if it is an agent, its escape flag is set as
    // well.
    if (IsMortal()) {
        QueueActionNext(new TCEntityActionDamageEntity(this, kScaleHealth, FLT_MAX), 0);
        QueueActionNext(new TCEntityActionUseItem(this, cell), 0);
        QueueActionNext(new TCEntityActionTurnToFace(cell->GetAgentStopPosition()), 0);
    } else if (auto* agent = dynamic_cast<TEntAgent*>(this)) {
        agent->SetAgentFlags(kAgentEscapeSucceeded);
    }
}

void TEntCharacter::UpdateIncapacitatedOrder() {
    TMinionOrderManager* manager = GetMinionOrderManager();
    // Leaves the reset flag raised, so the request isn't lost while there is no manager.
    if (!manager) return;
    std::vector<TEntMinion*> minions;
    if (TMinionOrder* old = mIncapacitatedOrderID ? manager->FindOrder(int32_t(mIncapacitatedOrderID)) : nullptr) {
        // Copied before Cancel, so the helpers can be handed to the new order.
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
            // If three minions served the old order and the new one needs two, the third is not
            // assigned.
            if (order->GetAssignedCount() >= order->GetRequiredMinions()) break;
            if (order->GetSuitability(minion) > -1.0f) manager->AssignMinion(minion, order);
        }
        if (!mIsIncapacitated) {
            mIsIncapacitated = true;
            mIncapacitatingScale = kIncapacitatedCaptured;
        }
    } else if (mIsIncapacitated) {
        // Captives that need no order come here too; their captured flag stays set.
        mIsIncapacitated = false;
        mIncapacitatingScale = kIncapacitatedReleased;
    }
    mResetIncapacitatedOrder = false;
}
