/*
 * Drives an agent each frame: Process runs down its timers, updates the current behaviour about
 * once a second and tries escapes from a holding cell. Six behaviour slots, two variants for each
 * of three kinds, own the behaviours, while mCurrentBehaviour only points into one of them, so its
 * action must be stopped and the pointer cleared before its slot goes. Damage, knock-out, sensor
 * checks and exploration pass on to the agent's group, whose memory the members share; many
 * methods therefore test mGroup first. The flag word links the parts, as when a successful escape
 * attempt sets a bit that both ShouldEndInteraction and UpdateEscape act on.
 */
#include "DravexGame/Characters/Agent.h"

#include "DravexGame/Entities/EntSensor.h"

#include "DravexGame/AI/Agent/AgentMemory.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/GUI/Dialogs/MiniMap.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/AgentDescription.h"
#include "DravexGame/Characters/CharacterAnimLayers.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityModelFile.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/ModelSource.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <cmath>

TCVar<bool> DF_FormationInfo("DF_FormationInfo", "", false);
// DF_AgentInfo and DF_CoolingInfo each open a block of extra text in GetDebugText; both are off by
// default.
TCVar<bool> DF_AgentInfo("DF_AgentInfo", "", false);
TCVar<bool> DF_CoolingInfo("DF_CoolingInfo", "", false);

namespace {

// The rating that stands for how much of a threat an entity looks.
constexpr int kThreatRating = 2;

// Indexed by scale number, so the order must follow the kScale constants. The table holds
// addresses rather than the events' values, so it does not depend on the events being initialised
// first.
const TEventID* const kDamageEvents[kScaleCount] = {&EVENT_AGENT_DAMAGED_HEALTH, &EVENT_AGENT_DAMAGED_LOYALTY,
                                                    &EVENT_AGENT_DAMAGED_SMARTS, &EVENT_AGENT_DAMAGED_ATTENTION,
                                                    &EVENT_AGENT_DAMAGED_ENDURANCE};

} // namespace

// The table is built at the first call, so it exists before the first agent enters it. The
// constructor inserts and the destructor removes, which keeps pointers to dead agents out of it.
TIDHashTable<TEntAgent>& TEntAgent::GetInstances() {
    static TIDHashTable<TEntAgent> table(4, kEntityTableLog2Size, kEntityTableLog2Size);
    return table;
}

TEntAgent::TEntAgent(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                     uint32_t id)
    : TEntCharacter(position, orientation, description, id) {
    GetInstances().Insert(this);
    // A random phase, so that the agents of one group decide in different frames.
    mBehaveTimer = mBehaveTimerStart = GameRandomFraction();
}

TEntAgent::~TEntAgent() {
    GetInstances().Remove(this);
    mCoolingInfo.clear();
}

// Null when there is no description or it is not an agent's, so callers test the result before
// use.
const TEntAgentDescription* TEntAgent::GetAgentDescription() const {
    return dynamic_cast<const TEntAgentDescription*>(GetDescription());
}

// Falls to -1 when the agent interacts with nothing, with something that is no object, or with an
// object that has no slot at the index.
int32_t TEntAgent::GetInteractionReason() const {
    auto* object = dynamic_cast<TEntObject*>(mInteractionObject);
    TInteractionSlot* slot = object ? object->GetInteractionSlot(mInteractionSlotIndex) : nullptr;
    return slot ? slot->GetReason() : -1;
}

// Scales the low 16 random bits to a percentage without a division: 0 gives 0 and 65535 gives
// 6553500 >> 16 = 99. Callers test roll < chance, so a chance of 0 or less never succeeds and 100
// always does.
int32_t TEntAgent::RollPercent() { return int32_t(((GetGameRandom().iRand32() & 0xFFFF) * 100) >> 16); }

void TEntAgent::CreateModel(bool eveningWear) {
    const TEntAgentDescription* description = GetAgentDescription();
    // Leaves before the flag is touched, so an agent without evening wear keeps its evening-wear
    // bit as it was.
    if (!description || description->mEveningWear.IsEmpty()) return;
    TString name = eveningWear ? description->mEveningWear : TString();
    if (!eveningWear && !description->GetModelFiles().empty()) name = description->GetModelFiles()[0]->mFileName;
    // The new clump is made before anything of the old model is given up, so an unknown name or a
    // failed load leaves the old model and its animation in place.
    if (!name.IsEmpty() && ModelSourceHas(name.GetData())) {
        if (TEntityElementClump* clump = NewModelClump(this, name)) {
            // The animation belongs to the old model and goes with it.
            if (mAnimation) {
                mAnimation->GetLocomotion().Stop();
                mAnimation->GetIdle().Stop();
                delete mAnimation;
                mAnimation = nullptr;
            }
            SetClump(clump);
            UpdateTransform();
            if (TAnimationModel* model = clump->GetAnimationModel()) {
                // The animation set goes in before CreateAnimation. The model is then advanced by
                // one frame and its bones updated here, rather than left for a later frame.
                model->SetAnimationSet(mDescription->GetAnimationSet());
                CreateAnimation();
                model->Process(GetGameTimer().GetFrameTimeSeconds());
                model->UpdateBones();
            }
        }
    }
    if (eveningWear)
        SetAgentFlags(kAgentEveningWear);
    else
        ClearAgentFlags(kAgentEveningWear);
}

// --- Entity operations ---

void TEntAgent::AddToGame(TPlayer* player) {
    TEntCharacter::AddToGame(player);
    // A saved game's agent keeps the level its record holds (an escort may
    // have raised it); a new agent takes its description's.
    if (IsLoadingSavedGame()) return;
    if (const TEntAgentDescription* description = GetAgentDescription()) SetAccessLevel(description->mAgentAccessLevel);
}

void TEntAgent::Process() {
    float dt = GetGameTimer().GetFrameStepSeconds();
    if (IsIncapacitated() && IsInGame() && IsActive()) MiniMapAddBlip(7, GetPosition());
    // Stands outside the test for an active agent with a group, so escape attempts go on for a
    // prisoner who fails that test.
    if (mAgentFlags & kAgentEscapeRunning) UpdateEscape(dt);
    if (IsActive() && mGroup && IsInGame()) {
        if (mTarget) MiniMapAddBlip(0, GetPosition());
        // Runs down only while a slot is occupied; ShouldEndInteraction reads it to end a
        // HavingFun interaction.
        if (mInteractionTimer > 0.0f && IsInteracting()) mInteractionTimer -= dt;
        mBehaveTimer -= dt;
        if (mBehaveTimer <= 0.0f) {
            // The real time since the last update, overshoot included: a timer started at 1.0 that
            // has reached -0.02 gives 1.02 seconds. The timer then restarts at a full second, so
            // even a very long frame brings one update, with the whole time in its step.
            mBehaviourStepSeconds = mBehaveTimerStart - mBehaveTimer;
            mBehaveTimer = mBehaveTimerStart = 1.0f;
            if (mCurrentBehaviour) mCurrentBehaviour->Update(this);
        }
        // Inside the same test as the behaviours, so cool-downs stand still while the agent is
        // inactive, without a group or out of the game.
        UpdateCooling(dt);
    }
    TEntCharacter::Process();
}

void TEntAgent::Destroy() {
    if (IsDestroyed()) return;
    MiniMapAddBlip(8, GetPosition());
    // Only an agent whose health has run out is taken off its group here, and this happens before
    // the behaviours are stopped.
    if (mGroup && GetScale(kScaleHealth) <= 0.0f) mGroup->RemoveMember(this);
    // What the behaviours' actions hold (a booking, a charmed minion, a
    // hatch, a place on a spawn point's list) is given back before they go.
    for (auto& slot : mBehaviourSlots)
        if (slot) slot->StopCurrent(this);
    // The pointer leads into one of the slots, so it is cleared before the slots free what they
    // own.
    mCurrentBehaviour = nullptr;
    mCurrentBehaviourKind = kBehaviourNone;
    for (auto& slot : mBehaviourSlots) slot.reset();
    // The last reference may go with the character's Destroy.
    TEntCharacter::Destroy();
}

void TEntAgent::DisableBehaviour() {
    SetCurrentBehaviour(kBehaviourNone);
    TEntCharacter::DisableBehaviour();
}

void TEntAgent::MarkRemovedFromGame() {
    TEntCharacter::MarkRemovedFromGame();
    SetCurrentBehaviour(kBehaviourNone);
}

void TEntAgent::OnAlertStatusChanged(int32_t status) {
    if (mGroup && (status == 1 || status == 2)) mGroup->SetGroupState(kGroupAlert);
}

uint32_t TEntAgent::GetSwagBagID() const {
    TEntLawAgency* agency = mGroup ? AsLawAgency(mGroup->GetAgency()) : nullptr;
    return agency ? agency->GetSwagBagID() : 0;
}

uint32_t TEntAgent::GetDeathDropDescriptionID() const {
    TEntLawAgency* agency = mGroup ? AsLawAgency(mGroup->GetAgency()) : nullptr;
    return agency ? agency->GetBodyBagID() : 0;
}

void TEntAgent::AdjustAttribute(int index, float delta) {
    // An agent having fun in a slot is left as it is.
    if (GetInteractionReason() == HavingFun) return;
    TEntCharacter::AdjustAttribute(index, delta);
}

// A successful escape breaks off torture, because UpdateEscape waits for the interaction to end
// before it releases the agent. Only a request of exactly 1 ends the interaction here; the 2 that
// TakeDamageFrom raises is left to the character's own test.
bool TEntAgent::ShouldEndInteraction() {
    int32_t reason = GetInteractionReason();
    if (reason == Torturing && (mAgentFlags & kAgentEscapeSucceeded)) return true;
    if (GetInteractionTermReq() == 1) return true;
    if (reason == HavingFun && mInteractionTimer <= 0.0f) return true;
    return TEntCharacter::ShouldEndInteraction();
}

bool TEntAgent::CanAct() const { return (mAgentFlags & kAgentPlayerControlled) && IsInGame() && !IsIncapacitated(); }

// The group's reactions come first, then the damage itself through the character, and last the
// evil points, which compare the scales before and after the hit.
void TEntAgent::TakeDamageFrom(float amount, int32_t scale, TEntity* source, bool ignite) {
    auto* attacker = dynamic_cast<TEntCharacter*>(source);
    TEntity* object = source && source->IsKindOf(ET_Object) ? source : nullptr;
    if (mGroup && attacker) {
        auto* agent = dynamic_cast<TEntAgent*>(attacker);
        // The group takes note of an attacker that is a minion, has a threat rating other than 0,
        // or is an agent that the player controls or that is attacking its friends. Other
        // characters hurt the agent without being noticed.
        bool hostile = attacker->IsKindOf(ET_Minion) || attacker->GetRating(kThreatRating) != 0.0f ||
                       (agent && ((agent->mAgentFlags & kAgentPlayerControlled) ||
                                  agent->IsRunningAgentAction(kAgentActionAttackFriends)));
        if (hostile) mGroup->NoticeCharacter(attacker);
    }
    // An object that hurts the group is worth a look again.
    if (TAgentMemory* memory = object ? GetGroupMemory() : nullptr) {
        AgentObjectEntry* entry = memory->FindObjectEntry(object);
        if (!entry) entry = memory->AddObject(object);
        if (entry) entry->mInvestigated = false;
    }
    if (TEntLawAgency* agency = mGroup ? AsLawAgency(mGroup->GetAgency()) : nullptr) {
        const TEntLawAgencyDescription* values = agency->GetAgencyDescription();
        // Only hits on health or endurance heat up the group, while the threat modifier grows with
        // a hit on any scale until ResetThreatModifier sets it back.
        if (values && (scale == kScaleHealth || scale == kScaleEndurance))
            mGroup->SetTemporaryHeat(values->mTemporaryHeatForAttack, values->mTemporaryHeatLasts);
        if (values) AddModifier(2, values->mIncreaseThreatModPerAttack);
    }
    if (mGroup && (scale == kScaleHealth || scale == kScaleEndurance)) {
        // The object is null when a character or nothing at all did the damage; the group panics
        // all the same.
        mGroup->PanicMembers(object, true);
        SetPanic(kPanicHurt, 0);
        for (TEntAgent* member : mGroup->GetMembers()) member->mAgentFlags |= kAgentGroupAttacked;
    }
    // A request is only ever raised, so a higher one already pending stays.
    RaiseInteractionTermReq(2);
    // The range test guards the table lookup, as the scale comes from the caller.
    if (scale >= 0 && scale < kScaleCount) PostGameEvent(TGameEvent(*kDamageEvents[scale], this, nullptr));
    // Must be read before the damage is applied. A hit that takes health from 5 to 0 finds wasUp
    // true and down true and pays the points; a further hit on the body finds wasUp false and pays
    // nothing.
    bool wasUp = GetScale(kScaleHealth) > 0.0f && GetScale(kScaleEndurance) > 0.0f;
    TEntCharacter::TakeDamageFrom(amount, scale, source, ignite);
    // The henchman who brings the agent down earns its evil points, once.
    auto* henchman = dynamic_cast<TEntHenchman*>(attacker);
    // Endurance at 0 counts as brought down only for a super agent; other agents must lose their
    // health.
    bool down = GetScale(kScaleHealth) <= 0.0f || (GetScale(kScaleEndurance) <= 0.0f && IsKindOf(ET_SuperAgent));
    const TEntAgentDescription* description = GetAgentDescription();
    if (henchman && wasUp && down && description) henchman->AddEvilPoints(description->mEPGainedFromDeath);
}

void TEntAgent::Incapacitate(int32_t reason) {
    if (IsInCover()) LeaveCover();
    // Knocked out, the agent lets go of what its behaviour was doing, as when
    // the behaviour is switched off.
    SetCurrentBehaviour(kBehaviourNone);
    TEntCharacter::Incapacitate(reason);
    // Stops a running escape and forgets one that succeeded but was not yet carried out, so
    // Process no longer calls UpdateEscape for this agent.
    mAgentFlags &= ~(kAgentEscapeRunning | kAgentEscapeSucceeded);
    mAgentFlags |= kAgentIncapacitated;
    if (reason == kScaleSmarts) mAgentFlags &= ~kAgentPanicked;
    // A forced knock-out is kept from the group; the other reasons are reported to it.
    if (reason != kIncapacitatedForced && mGroup) mGroup->OnMemberIncapacitated(this);
}

void TEntAgent::WakeUp() {
    TEntCharacter::WakeUp();
    // Every scale is refilled, not just the one that ran out. UpdateEscape relies on this too, so
    // a prisoner who gets away leaves with full scales.
    for (int scale = 0; scale < kScaleCount; ++scale) SetScale(scale, GetMaxScale(scale));
}

// Detection belongs to the group: once one member has noticed the sensor, the others notice it
// without a roll. Each failed roll adds 5 to the bonus in the shared entry, so every member's next
// try is likelier.
bool TEntAgent::CanNoticeSensor(TEntity* sensor) {
    TAgentMemory* memory = GetGroupMemory();
    if (!memory) return false;
    if (memory->IsSensorDetected(sensor)) return true;
    AgentSensorMemoryEntry* entry = memory->FindSensorEntry(sensor);
    if (!entry) entry = memory->AddSensorEntry(sensor);
    // Half the sensor's check scale plus what the group has gathered, less
    // the sensor's camouflage.
    auto* asSensor = dynamic_cast<TEntSensor*>(sensor);
    const TEntSensorDescription* d = asSensor ? asSensor->GetSensorDescription() : nullptr;
    int32_t scale = d ? d->mCheckScale : kScaleAttention;
    // With a scale of 60, no bonus and a camouflage of 20 the chance is 30 + 0 - 20 = 10 percent,
    // and 15 after one failure. An entity that is no sensor is checked on attention, without
    // camouflage.
    int32_t chance = int32_t(GetScale(scale)) / 2 + int32_t(entry->mBonus) - (asSensor ? asSensor->GetCamouflage() : 0);
    if (RollPercent() < chance) {
        entry->mDetected = true;
        return true;
    }
    entry->mBonus += 5.0f;
    return false;
}

// Unlike the sensor check, nothing is remembered: each call rolls afresh against the full scale,
// so a scale of 40 gives 40 percent each time. Without a trap description, smarts decide.
bool TEntAgent::CanDetectTrap(TEntity* trap) {
    auto* asTrap = dynamic_cast<TEntTrap*>(trap);
    const TEntTrapDescription* description = asTrap ? asTrap->GetTrapDescription() : nullptr;
    int32_t scale = description ? description->mCheckScale : kScaleSmarts;
    return RollPercent() < int32_t(GetScale(scale));
}

TString TEntAgent::GetStatusText() {
    TAgentAction* action = mCurrentBehaviour ? mCurrentBehaviour->GetCurrentAction() : nullptr;
    return action ? action->GetDisplayText(this) : TEntCharacter::GetStatusText();
}

bool TEntAgent::GetDebugText(TString& out) {
    // The character's text comes first; its result is returned unchanged when this class adds
    // nothing.
    bool shown = TEntCharacter::GetDebugText(out);
    TString text;
    if (DF_AgentInfo && mGroup) {
        if (mGroup->GetLeader() == this) text.Append("Leader! ");
        if (mCurrentBehaviour) {
            text.Append(mCurrentBehaviour->GetName());
            text.Append(" ");
            if (TAgentAction* action = mCurrentBehaviour->GetCurrentAction()) {
                TString part;
                part.SPrintf("%s %.2f(%.2f) ", action->GetName(), mCurrentBehaviour->GetCurrentScore(this),
                             mCurrentBehaviour->GetCurrentBest());
                text.Append(part.GetData());
            }
        }
        TString part;
        // A group of the agent type shows its heat against the heat required, and its mission time
        // once that runs; the other groups show the day of their stay and any panic.
        if (mGroup->GetAgentType() == kAgentGroupAgent) {
            const TEntAgentDescription* description = GetAgentDescription();
            part.SPrintf("Heat %.1f(%.1f) ", mGroup->GetCollectedHeat(),
                         description ? description->mHeatRequired : 0.0f);
            text.Append(part.GetData());
            if (mGroup->GetMissionTime() > 0.0f) {
                part.SPrintf("%.0f sec ", mGroup->GetMissionTime());
                text.Append(part.GetData());
            }
        } else {
            part.SPrintf("Day %d ", WholeDaysBetween(mGroup->GetStartDate(), GetGameClock().GetDate()));
            text.Append(part.GetData());
            if (mAgentFlags & kAgentPanicked) {
                text.Append("Panicked ");
                text.Append(GetPanicText().GetData());
                text.Append(" ");
            }
        }
    }
    if (DF_CoolingInfo)
        for (const auto& [id, seconds] : mCoolingInfo) {
            TString part;
            part.SPrintf("ID:%d Time:%.1f ", int(id), seconds);
            text.Append(part.GetData());
        }
    if (text.IsEmpty()) return shown;
    out.Append(text.GetData());
    return true;
}

TString TEntAgent::GetPanicText() const {
    static const char* const kNames[] = {"", "AA_PANICACTION_PANICKEDBY", "AA_PANICACTION_PANICKEDHURT",
                                         "AA_PANICACTION_PANICKEDTRAPPED"};
    // The names are indexed by panic reason in the order of AgentPanicReason. This test keeps out
    // kPanicNone, which gives an empty text, and values beyond the table.
    if (mPanicReason < kPanicByEntity || mPanicReason > kPanicTrapped) return TString();
    TString text = LookupString(kNames[mPanicReason]);
    if (mPanicReason == kPanicByEntity && mPanicEntity)
        if (TEntityDescription* description = FindEntityDescription(mPanicEntity)) {
            text.Append(" ");
            text.Append(description->GetTextDescription().GetData());
        }
    return text;
}

// --- Behaviours ---

int32_t TEntAgent::GetVariant() const { return mGroup && mGroup->GetLeader() != this ? 1 : 0; }

// The variant of the slot that runs, which may still be the other one
// between a change of leader and the group's next update.
int32_t TEntAgent::GetRunningVariant() const {
    if (mCurrentBehaviour && mCurrentBehaviourKind >= 0 && mCurrentBehaviourKind < kBehaviourKindCount)
        for (int32_t variant = 0; variant < 2; ++variant)
            if (mBehaviourSlots[mCurrentBehaviourKind * 2 + variant].get() == mCurrentBehaviour) return variant;
    // Reached when nothing runs or the running behaviour is in neither slot of its kind.
    return GetVariant();
}

// The index is kind * 2 + variant, so kind 2 with variant 1 is slot 5, the last. Nothing is
// checked here: the caller passes a kind from 0 to 2 and a variant of 0 or 1. Without replace, a
// filled slot keeps its behaviour and gains the named one's actions; an empty slot gets a new
// behaviour.
void TEntAgent::SetBehaviourSlot(int32_t kind, const char* name, int32_t variant, bool replace) {
    std::unique_ptr<TAgentBehaviour>& slot = mBehaviourSlots[kind * 2 + variant];
    if (replace && slot) {
        // What the slot's running action holds (a place on a spawn point's
        // list, a target, a charmed minion) is given back before it goes,
        // as Destroy does.
        slot->StopCurrent(this);
        // The slot is about to free this behaviour, so the raw pointer must not outlive it.
        // Resetting the kind as well makes the next SetCurrentBehaviour see a change and start
        // anew.
        if (mCurrentBehaviour == slot.get()) {
            mCurrentBehaviour = nullptr;
            mCurrentBehaviourKind = kBehaviourNone;
        }
        slot.reset();
    }
    if (slot)
        GetAgentBehaviours().AddBehaviourActions(slot.get(), name, variant == 1, false);
    else
        slot.reset(GetAgentBehaviours().CreateBehaviour(name, variant == 1));
}

void TEntAgent::SetBehaviour(int32_t kind, const char* name, bool replace) {
    SetBehaviourSlot(kind, name, 0, replace);
    SetBehaviourSlot(kind, name, 1, replace);
}

// Switches behaviours, always stopping the old one's action first so that it gives back what it
// holds. Calling it again with the same kind is cheap and leaves the running action alone.
void TEntAgent::SetCurrentBehaviour(int32_t kind) {
    if (kind == kBehaviourNone) {
        if (!mCurrentBehaviour && mCurrentBehaviourKind == kBehaviourNone) return;
        if (mCurrentBehaviour) mCurrentBehaviour->StopCurrent(this);
        mCurrentBehaviour = nullptr;
        mCurrentBehaviourKind = kBehaviourNone;
        return;
    }
    if (kind < 0 || kind >= kBehaviourKindCount) return;
    int32_t variant = mGroup && mGroup->GetLeader() != this ? 1 : 0;
    TAgentBehaviour* slot = mBehaviourSlots[kind * 2 + variant].get();
    // Compares the slot as well as the kind: after a change of leader the same kind leads to the
    // other variant's slot, and the switch goes ahead.
    if (slot == mCurrentBehaviour && kind == mCurrentBehaviourKind) return;
    if (mCurrentBehaviour) mCurrentBehaviour->StopCurrent(this);
    ClearActions(0);
    // The slot may be empty if no behaviour was set for the kind. The pointer is then null
    // although the kind is recorded, which is why users of mCurrentBehaviour test it.
    mCurrentBehaviour = slot;
    mCurrentBehaviourKind = kind;
}

// Ends only the action; the behaviour stays current and can choose again at its next update.
void TEntAgent::StopCurrentAction() {
    if (mCurrentBehaviour) mCurrentBehaviour->StopCurrent(this);
}

bool TEntAgent::IsRunningAgentAction(int32_t type) const {
    TAgentAction* action = mCurrentBehaviour ? mCurrentBehaviour->GetCurrentAction() : nullptr;
    return action && action->GetType() == type;
}

// Fills the override slots and sets the flags but does not switch to the override kind; whatever
// runs now goes on until SetCurrentBehaviour is called.
void TEntAgent::SetOverrideBehaviour(const char* name, bool breakable) {
    SetBehaviour(kBehaviourOverride, name, false);
    mAgentFlags |= kAgentOverrideForced;
    if (breakable)
        mAgentFlags |= kAgentOverrideBreakable;
    else
        mAgentFlags &= ~kAgentOverrideBreakable;
}

// Stops the current behaviour whatever its kind, but only if an override was forced; otherwise the
// call changes nothing.
void TEntAgent::CancelOverrideBehaviour() {
    if (!IsOverrideForced()) return;
    mAgentFlags &= ~kAgentOverrideForced;
    SetCurrentBehaviour(kBehaviourNone);
}

// --- Group ---

void TEntAgent::LeaveGroup() {
    if (mGroup) mGroup->RemoveMemberAndDestroy(this);
}

// Without a group there is no memory, and the four questions below are answered with false.
TAgentMemory* TEntAgent::GetGroupMemory() const { return mGroup ? mGroup->GetMemory() : nullptr; }
bool TEntAgent::IsTourist() const { return mGroup && mGroup->IsTouristType(); }
bool TEntAgent::IsInAgentTypeGroup() const { return mGroup && mGroup->IsAgentType(); }
bool TEntAgent::IsConspiratorOrPlayerControlled() const { return mGroup && mGroup->IsConspiratorOrPlayerControlled(); }
bool TEntAgent::HasTargets() const { return mGroup && !mGroup->GetTargets().empty(); }

bool TEntAgent::IsListedSpecialAgent() const {
    uint32_t id = GetDescription() ? GetDescription()->GetDescriptionID() : 0;
    // Without a description the id is 0, which matches none of these.
    return id == 336 || id == 337 || id == 338;
}

bool TEntAgent::IsFriendlyToAgents() const {
    // The same two cases make TakeDamageFrom treat an attacking agent as hostile.
    return !(mAgentFlags & kAgentPlayerControlled) && !IsRunningAgentAction(kAgentActionAttackFriends);
}

bool TEntAgent::IsPositionExploredByGroup(const TVector3& position) const {
    return mGroup && mGroup->IsPositionExplored(position);
}

void TEntAgent::ExplorePosition(const TVector3& position) {
    if (mGroup) mGroup->ExplorePosition(position);
}

TGridTile* TEntAgent::FindUnexploredNeighbour(TGridTile* tile) const {
    TWorldLayout& grid = GetWorldGrid();
    // The step of 2 visits directions 0, 2, 4 and 6, the orthogonal ones. The order also decides
    // which neighbour is returned when several qualify.
    for (int direction = 0; direction < 8; direction += 2) {
        TGridTile* next = grid.GetNeighbourTile(tile, direction);
        // The explored test first: it is the cheaper, and inside explored
        // ground it fails for almost every neighbour.
        if (next && !IsPositionExploredByGroup(next->mCentre) && next->IsWalkable()) return next;
    }
    return nullptr;
}

// Returns the explored tile at the edge, not the unexplored one beyond it. The first match wins,
// so the order of the list sets the preference; nothing here compares distances.
TGridTile* TEntAgent::FindFrontierTile(const std::vector<TGridTile*>& tiles) const {
    TGridTile* own = WorldToTile(GetPosition());
    for (TGridTile* tile : tiles) {
        if (tile == own || !tile->IsWalkable() || tile->IsBlocked() || !IsPositionExploredByGroup(tile->mCentre))
            continue;
        // Asked only for tiles that passed the tests above. AgentCanReach takes a non-const agent,
        // hence the cast in this const method.
        if (!AgentCanReach(const_cast<TEntAgent*>(this), tile->mCentre)) continue;
        if (FindUnexploredNeighbour(tile)) return tile;
    }
    return nullptr;
}

void TEntAgent::ResetThreatModifier() {
    const TEntCharacterDescription* description = GetCharacterDescription();
    // Overwrites rather than subtracts, so whatever hits have added is dropped in one go.
    mModifiers[2] = description ? description->GetModifier(2) : 0.0f;
}

void TEntAgent::UpdateCooling(float seconds) {
    for (auto it = mCoolingInfo.begin(); it != mCoolingInfo.end();) {
        it->second -= seconds;
        // Erasing gives the next iterator, so the loop header must not advance it too. IsCooling
        // only asks whether the id is present, so removal is what ends a cool-down: 0.5 seconds at
        // steps of 0.2 go to 0.3, 0.1 and -0.1, and the third step erases the entry.
        it = it->second <= 0.0f ? mCoolingInfo.erase(it) : std::next(it);
    }
}

// --- Escape ---

void TEntAgent::SetCaptured(bool captured) {
    TEntCharacter::SetCaptured(captured);
    // Release does not clear the bit: SetCaptured(false) leaves it as it is.
    if (captured) mAgentFlags |= kAgentCaptured;
}

void TEntAgent::SetEscapeActive(bool active) {
    const TEntAgentDescription* description = GetAgentDescription();
    // Tourists are among those left out, as is an agent whose description names a torture
    // training. For them even a call with active true clears the running flag.
    bool eligible = mGroup &&
                    (mGroup->GetAgentType() == kAgentGroupAgent || mGroup->GetAgentType() == kAgentGroupConspirator ||
                     mGroup->GetAgentType() == kAgentGroupPlayerControlled) &&
                    description && description->mTortureTrainingDescriptionID == 0;
    if (active && eligible)
        mAgentFlags |= kAgentEscapeRunning;
    else
        mAgentFlags &= ~kAgentEscapeRunning;
}

void TEntAgent::SetEscapeAttempts(int32_t count, float seconds) {
    mNumEscapeAttemptsRemaining = count;
    mTimeBetweenEscapeAttempts = seconds;
    // The first attempt falls at a random moment within the interval; later ones follow at the
    // full interval.
    mTimeUntilNextEscapeAttempt = GameRandomFraction() * seconds;
}

// Spreads the attempts evenly over the escape time. Smarts of 60 give 1 + int(1.2) = 2 attempts,
// which over 120 seconds makes one every 60. The leading 1 keeps the divisor above 0.
void TEntAgent::InitEscapeAttempts() {
    mNumEscapeAttemptsRemaining = 1 + int32_t(GetScale(kScaleSmarts) * 0.02f);
    const TEntAgentDescription* description = GetAgentDescription();
    float span = description ? description->mEscapeTime : 120.0f;
    mTimeBetweenEscapeAttempts = span / float(mNumEscapeAttemptsRemaining);
    mTimeUntilNextEscapeAttempt = mTimeBetweenEscapeAttempts;
}

// A tenth of smarts, cut to a whole number: 65 gives 6 percent.
int32_t TEntAgent::GetEscapeChance() const { return int32_t(GetScale(kScaleSmarts) * 0.1f); }

// Works in two stages: an attempt that succeeds only sets a flag, and the release follows once the
// agent is no longer interacting, perhaps some frames later. A prisoner for life makes no
// attempts.
void TEntAgent::UpdateEscape(float seconds) {
    if (!(mAgentFlags & kAgentEscapeSucceeded) && !mIsPrisonerForLife) {
        mTimeUntilNextEscapeAttempt -= seconds;
        if (mTimeUntilNextEscapeAttempt <= 0.0f) {
            if (mNumEscapeAttemptsRemaining > 0) {
                mTimeUntilNextEscapeAttempt = mTimeBetweenEscapeAttempts;
                --mNumEscapeAttemptsRemaining;
                // A cell whose way out this agent cannot walk frees it at once.
                TEntHoldingCell* cell = GetImprisoningHoldingCell(this);
                bool blocked = cell && cell->IsDoorBlockedForAccessLevel(GetAccessLevel());
                // A blocked door decides without a roll; otherwise the roll is set against
                // GetEscapeChance.
                if (blocked || RollPercent() < GetEscapeChance()) {
                    mAgentFlags |= kAgentEscapeSucceeded;
                    mNumEscapeAttemptsRemaining = 0;
                    mTimeUntilNextEscapeAttempt = 0.0f;
                }
            } else {
                // When the attempts are used up, the next expiry only refills them and makes no
                // try. With 2 attempts 60 seconds apart, tries come at 60 and 120, the refill at
                // 180 and the next try at 240.
                InitEscapeAttempts();
            }
        }
    }
    if ((mAgentFlags & kAgentEscapeSucceeded) && !IsInteracting()) {
        // The cell carries out the release if there is one; an agent held without a cell is
        // stopped, cleared of its actions and put back into the game here.
        if (TEntHoldingCell* cell = GetImprisoningHoldingCell(this)) {
            cell->ReleasePrisoner(true, true);
        } else {
            StopMoving();
            ClearActions(0);
            MarkAddedToGame();
        }
        WakeUp();
        SetCaptured(false);
        // Clearing both bits keeps Process from releasing the agent again; new attempts need
        // SetEscapeActive(true).
        mAgentFlags &= ~(kAgentEscapeSucceeded | kAgentEscapeRunning);
    }
}
