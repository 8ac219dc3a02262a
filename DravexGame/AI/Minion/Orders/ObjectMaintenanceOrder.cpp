/*
 * Sends a minion to a damaged object and repairs it in repeated steps until its health is full or
 * the minion's smarts run low. The order is a small state machine: walk, check arrival and turn,
 * start a repetition, pay for it, then back to the start of the next. Each repetition queues an
 * animation and creates a separate task that feeds health to the object over the same length of
 * time. Order and task each hold their own reference on the object, and both save its ID and find
 * it again after loading.
 */
#include "DravexGame/AI/Minion/Orders/ObjectMaintenanceOrder.h"

#include "DravexGame/AI/Minion/Orders/OrderHelpers.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>

// Made from saved text only while a game's task manager exists.
TARN_IMPLEMENT_CLASS_STATICS(TRepairContineously, return GetGameTaskManager() ? new TRepairContineously : nullptr;
                             , &TRepairContineously::CreateClassInstance)
IMPLEMENT_CLASS_DERIVATION_2(TRepairContineously, TGameTask, TDynamicSerialise,
                             "AI/Minion/Orders/ObjectMaintenanceOrder")

TCVar<float> Repair_MinSmartsPercent(
    "Repair_MinSmartsPercent",
    "Minimum smarts required for a technician to be able to maintain objects, as a percentage of his total smarts.",
    20.0f);
// The task spreads this over the animation: 20 points over 4 seconds is 5 points a second.
TCVar<float> Repair_HealthIncrease(
    "Repair_HealthIncrease",
    "Number of health points gained by an object each time a technician carries out maintenance on it.", 20.0f);
TCVar<float> Repair_SmartsDrain("Repair_SmartsDrain",
                                "Number of smarts points lost by a technician each time he carries out maintenance.",
                                5.0f);

namespace {

const uint32_t kUseToolbox = TResource::StrToID("use_toolbox_1");
constexpr uint32_t kToolbox = 10035;

} // namespace

bool HasSmartsToRepair(TEntMinion* minion) {
    // The setting is a percentage and the attribute a fraction, so 20 becomes 0.2; a minion at
    // exactly that share still passes.
    return minion->GetAttributeFraction(TEntBuildingBlock::AttributeSmarts) >= Repair_MinSmartsPercent * 0.01f;
}

// --- The order ---

TObjectMaintenanceOrder::TObjectMaintenanceOrder(TEntObject* object) { SetObject(object); }

TObjectMaintenanceOrder::~TObjectMaintenanceOrder() { SetObject(nullptr); }

void TObjectMaintenanceOrder::SetObject(TEntObject* object) {
    // The new object is referenced before the old one is released, so setting the same object
    // again cannot destroy it in between. Null just lets go.
    if (object) object->AddRef();
    if (mObjectToMaintain) mObjectToMaintain->Release();
    mObjectToMaintain = object;
}

int32_t TObjectMaintenanceOrder::GetPriority() {
    TEntObject* object = mObjectToMaintain;
    if (!object || !object->IsActive() || object->IsBurning()) return kPriorityNone;
    return object->GetAttributeFraction(TEntBuildingBlock::AttributeHealth) < 1.0f ? 700 : kPriorityNone;
}

float TObjectMaintenanceOrder::GetSuitability(TEntMinion* minion) {
    if (!mObjectToMaintain || !IsMinionOfType(minion, {3}) || !HasSmartsToRepair(minion)) return -1.0f;
    // Process asks for a work tile in the same way, so a minion who could not reach one is refused
    // here already.
    if (!mObjectToMaintain->FindWorkTile(minion->GetPosition(), minion->GetAccessLevel())) return -1.0f;
    return GroundDistanceSquared(minion->GetPosition(), mObjectToMaintain->GetPosition());
}

// Each call does one step, queues its actions and moves the state on; true ends the minion's work.
// An object that burns or turns inactive ends it in any state.
bool TObjectMaintenanceOrder::Process(TEntMinion* minion) {
    TEntObject* object = mObjectToMaintain;
    if (!object || object->IsBurning() || !object->IsActive()) return true;
    switch (mMaintenanceState) {
    case 0: {
        // The nearest free tile round the object, corners included: an
        // object that only a corner tile reaches is repaired from there.
        TGridTile* work = object->FindWorkTile(minion->GetPosition(), minion->GetAccessLevel());
        if (!work) return true;
        TGridTile* under = WorldToTile(minion->GetPosition());
        // A minion standing in a solid tile first gets an unchecked move to a free tile nearby,
        // queued ahead of the ordinary walk; with no free tile the work ends.
        if (under && under->IsSolid()) {
            TGridTile* free = GetWorldGrid().FindNearestFreeTile(minion->GetPosition(), minion->GetPosition(), 2);
            if (!free) return true;
            minion->QueueAction(new TCEntityActionMoveNoChecks(free->mCentre, 0.0f), 0);
        }
        minion->QueueAction(new TCEntityActionMoveTo(work->mCentre, 0.0f), 0);
        // Kept for the arrival check in state 1, and saved so that the check still works after a
        // load.
        mBuildPoint = work->mCentre;
        mMaintenanceState = 1;
        return false;
    }
    case 1:
        // A walk that ended elsewhere ends the work, so no repair is done from a distance.
        if (!IsWithinArrivalRadius(minion->GetPosition(), mBuildPoint)) return true;
        minion->QueueAction(new TCEntityActionTurnToFace(object->GetPosition()), 0);
        mMaintenanceState = 2;
        return false;
    case 2:
        // Tested before each repetition. With the default settings, a minion at 22 of 100 smarts
        // passes, drops to 17 and is stopped the next time, even if the object is still damaged.
        if (object->GetAttributeFraction(TEntBuildingBlock::AttributeHealth) == 1.0f || !HasSmartsToRepair(minion))
            return true;
        return StartRepetition(minion);
    case 3:
        // The price is paid one step after the repetition was started, then state 2 decides
        // whether another follows.
        minion->AdjustAttribute(TEntBuildingBlock::AttributeSmarts, -float(Repair_SmartsDrain));
        mMaintenanceState = 2;
        return false;
    default: return false;
    }
}

bool TObjectMaintenanceOrder::StartRepetition(TEntMinion* minion) {
    minion->QueueAction(new TCEntityActionAnim(kUseToolbox, 0, kToolbox), 0);
    float amount = Repair_HealthIncrease;
    TPlayer* player = minion->GetPlayer();
    // One such entity or several double the amount just once: 20 becomes 40, also with three of
    // them. A minion without a player gets the plain amount.
    if (player && player->GetTypeCounts().GetCountByDescriptionID(kDoubleRepairDescription) > 0) amount *= 2.0f;
    const TStoredAnimation* animation = minion->FindAnimation(kUseToolbox);
    // Without the animation the length is 0, and Start then adds the whole amount at once.
    float duration = animation ? animation->GetDuration() : 0.0f;
    // The order keeps no pointer to the task, so a repetition under way does not depend on the
    // order after this.
    auto* task = new TRepairContineously;
    task->Start(mObjectToMaintain, duration, amount);
    mMaintenanceState = 3;
    return false;
}

void TObjectMaintenanceOrder::OnMinionAssigned(TEntMinion* minion) {
    // A new minion has to walk there itself; keeping the old state would let it start where the
    // last one stopped.
    mMaintenanceState = 0;
    TMinionOrder::OnMinionAssigned(minion);
}

TError TObjectMaintenanceOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    if (mObjectToMaintain) mObjectToMaintain->WriteIDKey(out, "ObjectToMaintain");
    out.SPrintf("MaintenanceState=%d\n", mMaintenanceState);
    WriteRecordVector(out, "BuildPoint", mBuildPoint);
    return result;
}

TError TObjectMaintenanceOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 3, "ObjectToMaintain", "MaintenanceState", "BuildPoint");
        if (key < 0) break;
        if (key == 0) mObjectID = ReadRecordUnsigned();
        if (key == 1) ReadKeywordInteger(mMaintenanceState);
        if (key == 2) ReadKeywordVector(&mBuildPoint);
    }
    return result;
}

TError TObjectMaintenanceOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    // An ID that finds no TEntObject clears the object, and the order then has kPriorityNone.
    if (mObjectID) SetObject(dynamic_cast<TEntObject*>(FindEntity(mObjectID)));
    mObjectID = 0;
    return result;
}

// --- The repair task ---

void TRepairContineously::SetObject(TEntBuildingBlock* object) {
    if (object) object->AddRef();
    if (mObject) mObject->Release();
    mObject = object;
    // The ID follows the pointer because it is the ID, not the pointer, that is registered for
    // saving.
    m_uObjectID = object ? object->GetEntityID() : 0;
}

void TRepairContineously::Start(TEntBuildingBlock* object, float duration, float amount) {
    mTimeLeft = duration;
    // A repetition without length (no animation) repairs at once.
    mRate = duration > 0.0f ? amount / duration : 0.0f;
    // The time left and the rate are not positive in this case, so neither Process nor the
    // destructor adds the amount a second time.
    if (duration <= 0.0f && object) object->AdjustAttribute(TEntBuildingBlock::AttributeHealth, amount);
    SetObject(object);
    if (duration <= 0.0f) SetFinished();
}

void TRepairContineously::RegisterParameters() {
    // These names are the keys of the saved text; with a changed name, older saves would no longer
    // match.
    RegisterParameter("m_uObjectID", m_uObjectID);
    RegisterParameter("m_fTimeLeft", mTimeLeft);
    RegisterParameter("m_fRate", mRate);
}

void TRepairContineously::ParametersUpdated() {
    // A task that already has its object keeps it; only a freshly loaded one is looked up by ID.
    if (!mObject) SetObject(dynamic_cast<TEntBuildingBlock*>(FindEntity(m_uObjectID)));
    if (!mObject || !mObject->IsActive()) SetFinished();
}

void TRepairContineously::Process() {
    // A repair of an object that was destroyed (or never found) ends.
    if (!mObject || !mObject->IsActive()) {
        SetFinished();
        return;
    }
    // The last step is cut to the time left, so the total stays at the planned amount: at 5 points
    // a second with 0.1 seconds left, a frame of 0.25 seconds adds 0.5, not 1.25.
    float step = std::min(GetGameTimer().GetFrameStepSeconds(), mTimeLeft);
    mTimeLeft -= step;
    mObject->AdjustAttribute(TEntBuildingBlock::AttributeHealth, mRate * step);
    if (mTimeLeft <= 0.0f) SetFinished();
}

TRepairContineously::~TRepairContineously() {
    if (!mObject) return;
    // Ended with 1.5 seconds left at 5 points a second, this adds the missing 7.5. After a normal
    // end no time is left and nothing is added.
    if (mTimeLeft > 0.0f && mObject->IsActive())
        mObject->AdjustAttribute(TEntBuildingBlock::AttributeHealth, mTimeLeft * mRate);
    SetObject(nullptr);
}
