#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Entities/HoldingCell.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/GUI/Dialogs/MiniMap.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Entities/EntSensor.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Resources/Resource.h"

namespace {

constexpr float kIdleSceneSpacing = 30.0f;

} // namespace

// The sensor keeps its own timer: it does not detect until it runs out, and
// each disarm starts it again.
void TCEntityActionDisarmSensor::Start() {
    if (auto* sensor = dynamic_cast<TEntSensor*>(mItem.Get())) sensor->Suppress();
}

void TCEntityActionResetAvoidTrapAndSensor::Start() {
    if (mOwner) mOwner->ClearAvoidance();
}

void TCEntityActionDamageEntity::VisitFields(TActionFieldVisitor& v) {
    v.Entity("Block", mBlock);
    v.Float("Amount", mAmount);
    v.ScaleName("Scale", mScale);
}

TError TCEntityActionDamageEntity::Load(TAsciiInFilter& filter) {
    TError result = TCEntityActionNamed::Load(filter);
    // An unknown scale name would index past the scales of the target.
    if (result && mScale < 0) {
        ReportKeywordError("DamageEntity names no scale");
        return kErrFail;
    }
    return result;
}

void TCEntityActionDamageEntity::Start() {
    auto* block = dynamic_cast<TEntBuildingBlock*>(mBlock.Get());
    if (!block || !block->IsActive()) return;
    block->ApplyDamage(mAmount, mScale, 0, false);
    if (mScale != kScaleHealth || block->GetScale(kScaleHealth) > 0.0f || !block->IsKindOf(ET_Object)) return;
    auto* agent = dynamic_cast<TEntAgent*>(mOwner);
    if (agent && agent->GetGroup()) agent->GetGroup()->OnObjectDestroyed(agent, block);
}

bool TCEntityActionImprisoned::Update() {
    // A captive let out of its cell without its queue being cleared (the
    // torture fetching its victim) walks out after its release's actions.
    auto* cell = dynamic_cast<TEntHoldingCell*>(GetItem());
    if (cell && cell->GetPrisoner() != mOwner) return true;
    // A prisoner that can break out tries while it is held.
    if (mOwner) mOwner->SetEscapeActive(true);
    float step = GetGameTimer().GetFrameStepSeconds();
    if (step <= mTimer) {
        mTimer -= step;
        return false;
    }
    mTimer = GameRandomFraction() * kIdleSceneSpacing;
    char name[] = "in_prison0";
    name[sizeof(name) - 2] = char('0' + 1 + PickGameRandomIndex(2));
    mLastSceneID = TResource::StrToID(name);
    // The captive steps to the door, turns to the stop point and plays the
    // scene, then this action resumes; without the scene it waits on.
    TVector3 door;
    if (!mOwner || !cell || !mOwner->FindAnimation(mLastSceneID) ||
        !FindDummyWorldPosition(*cell, "pos_dummy_near_door", door))
        return false;
    mOwner->QueueActionFirst(new TCEntityActionMoveNoChecks(door, 0.0f), 0);
    mOwner->QueueActionNext(new TCEntityActionAnim(mLastSceneID, 0), 0);
    mOwner->QueueActionNext(new TCEntityActionTurnToFace(cell->GetAgentStopPosition()), 0);
    return false;
}

void TCEntityActionIssueGroupMsg::Start() {
    auto* agent = dynamic_cast<TEntAgent*>(mOwner);
    if (agent && agent->GetGroup()) agent->GetGroup()->HandleMessage(agent, mMessageID);
}
