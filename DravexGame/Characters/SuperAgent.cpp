/*
 * Gives an agent one special ability at a time on top of ordinary agent behaviour. The description
 * names the ability and its timings; SetBehaviour turns that name into an action, and a started
 * effect is updated by Process until it reports its end. The owned effect pointer is the state
 * that damage, detection, debug text and saving consult, and a null pointer means no ability is
 * running. Load recreates the effect and PostLoad lets it finish its own loading.
 */
#include "DravexGame/Characters/SuperAgent.h"

#include "DravexGame/AI/Agent/AgentAction.h"
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Agent/SpecialAbilityEffect.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/NameHash.h"

#include <cstdlib>

TError TEntSuperAgentDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntAgentDescription::ReadAscii(filter);
    // The base class has read its lines by now. Keywords may come in any order, and the loop ends
    // at the first line that matches none of the five. The key is the keyword's position in the
    // list.
    for (;;) {
        int key = MatchKeyword(&filter, 5, "AbilityName", "AbilityDuration", "AbilityRecharge", "AbilityAnAttack",
                               "MusicSting");
        if (key < 0) break;
        TString value;
        // Only the text values are fetched here; the two float keys read their own value in the
        // switch.
        if (key == 0 || key == 3 || key == 4) {
            value = GetKeywordLine().ReadValue();
            value.TrimLeft(" \t").TrimRight(" \t\r\n");
        }
        switch (key) {
        case 0: mAbilityName = value; break;
        case 1: ReadKeywordFloat(mAbilityDuration); break;
        case 2: ReadKeywordFloat(mAbilityRecharge); break;
        // Any text other than "true" clears the flag, "1" included.
        case 3: mAbilityAnAttack = value == "true"; break;
        case 4: mMusicSting = value.IsEmpty() ? 0u : StrToID(value.GetData()); break;
        default: break;
        }
    }
    return result;
}

TIDHashTable<TEntSuperAgent>& TEntSuperAgent::GetInstances() {
    static TIDHashTable<TEntSuperAgent> table(4, 4, 4);
    return table;
}

TEntSuperAgent::TEntSuperAgent(const TVector3& position, const TQuaternion& orientation,
                               TEntityDescription* description, uint32_t id)
    : TEntAgent(position, orientation, description, id) {
    // Registered from construction to destruction, not just while in the world, so users of the
    // table must check IsActive themselves.
    GetInstances().Insert(this);
}

TEntSuperAgent::~TEntSuperAgent() {
    GetInstances().Remove(this);
    delete mEffect;
}

bool IsSuperAgentAbilityActive(int32_t kind) {
    bool active = false;
    TEntSuperAgent::GetInstances().ForEach([&](TEntSuperAgent* agent) {
        if (agent->IsActive() && agent->GetAbilityEffect() && agent->GetAbilityEffect()->GetType() == kind)
            active = true;
    });
    return active;
}

const TEntSuperAgentDescription* TEntSuperAgent::GetSuperAgentDescription() const {
    // Null when the description is missing or of another type; callers then fall back to zero or
    // do nothing.
    return dynamic_cast<const TEntSuperAgentDescription*>(GetDescription());
}

float TEntSuperAgent::GetAbilityDuration() const {
    const TEntSuperAgentDescription* description = GetSuperAgentDescription();
    return description ? description->mAbilityDuration : 0.0f;
}

void TEntSuperAgent::RestartAbilityCooldown() {
    const TEntSuperAgentDescription* description = GetSuperAgentDescription();
    mRechargeTimer = description ? description->mAbilityRecharge : 0.0f;
}

// The running effect is stopped before the new one is stored, so the two never overlap. The
// argument must not be the effect already running, because that one is deleted first. Null just
// ends the current effect.
void TEntSuperAgent::StartAbilityEffect(TSpecialAbilityEffect* effect) {
    StopAbilityEffect();
    mEffect = effect;
    if (mEffect) mEffect->Start(this);
}

void TEntSuperAgent::EndAbilityEffect() {
    // The effect stays allocated, so a caller still working with it keeps a valid pointer;
    // deleting it is left to Process.
    if (mEffect) mEffect->SetTimer(0.0f);
}

void TEntSuperAgent::StopAbilityEffect() {
    if (!mEffect) return;
    TSpecialAbilityEffect* effect = mEffect;
    // Cleared before Stop runs, so anything Stop calls back into sees no running ability, and a
    // nested StopAbilityEffect returns at once instead of deleting twice.
    mEffect = nullptr;
    effect->Stop(this);
    delete effect;
}

void TEntSuperAgent::Process() {
    if (IsActive()) {
        // The timer may end below zero: 0.02 left and a step of 0.03 give -0.01. IsAbilityReady
        // therefore tests for zero or less.
        if (mRechargeTimer > 0.0f) mRechargeTimer -= GetGameTimer().GetFrameStepSeconds();
        if (mEffect && mEffect->Update(this)) StopAbilityEffect();
    }
    // The flag is saved with the agent, so a loaded game does not play the sting again.
    if (IsInGame() && !mMusicStingPlayed) {
        const TEntSuperAgentDescription* description = GetSuperAgentDescription();
        GetGameAudio().PlayMusicSting(description ? description->mMusicSting : 0u);
        mMusicStingPlayed = true;
    }
    TEntAgent::Process();
}

void TEntSuperAgent::RemoveFromWorld() {
    // Stopped first, so that the effect's Stop still meets the agent as it was before the base
    // class takes it out of the world.
    StopAbilityEffect();
    TEntAgent::RemoveFromWorld();
}

void TEntSuperAgent::Incapacitate(int32_t reason) {
    StopAbilityEffect();
    TEntAgent::Incapacitate(reason);
}

bool TEntSuperAgent::IsAbilityRunning(int32_t kind) const { return mEffect && mEffect->GetType() == kind; }

void TEntSuperAgent::TakeDamageFrom(float amount, int32_t scale, TEntity* source, bool ignite) {
    if (IsAbilityRunning(TSpecialAbilityEffect::KindPreternaturalSpeed)) {
        // The cast also fails for a null source, so damage from nobody is dropped like a
        // long-range hit. A close-range hit of 40 reaches the base class as 20.
        auto* attacker = dynamic_cast<TEntCharacter*>(source);
        if (!attacker || attacker->IsCurrentWeaponLongRange()) return;
        amount *= 0.5f;
    }
    TEntAgent::TakeDamageFrom(amount, scale, source, ignite);
}

bool TEntSuperAgent::CanDetectTrap(TEntity* trap) {
    return IsAbilityRunning(TSpecialAbilityEffect::KindBaseMayhem) || TEntAgent::CanDetectTrap(trap);
}

bool TEntSuperAgent::CanNoticeSensor(TEntity* sensor) {
    return IsAbilityRunning(TSpecialAbilityEffect::KindBaseMayhem) || TEntAgent::CanNoticeSensor(sensor);
}

bool TEntSuperAgent::GetDebugText(TString& out) {
    bool shown = TEntAgent::GetDebugText(out);
    if (!shown || !mEffect) return shown;
    TString part;
    part.SPrintf("Ability Active: %s ", mEffect->GetName());
    out.Append(part.GetData());
    return true;
}

void TEntSuperAgent::AddActionAround(TAgentBehaviour* behaviour, int32_t actionType, bool above) {
    // An action already present keeps its priorities, so applying the same ability again changes
    // nothing.
    if (!behaviour || behaviour->FindAction(actionType)) return;
    // Without a KillMinion action the ability ranks at 0.
    TAgentAction* killMinion = behaviour->FindAction(kKillMinionAction);
    float priority = 0.0f;
    // With KillMinion ranked from 0.4 to 0.6, the ability gets 0.61 when placed above and 0.39
    // when placed below.
    if (killMinion) priority = above ? killMinion->GetMaxPriority() + 0.01f : killMinion->GetMinPriority() - 0.01f;
    if (TAgentAction* action = CreateAgentAction(actionType)) behaviour->AddAction(action, priority, priority);
}

void TEntSuperAgent::AddBehaviourAction(int32_t actionType, bool above) {
    AddActionAround(GetCurrentBehaviour(), actionType, above);
}

void TEntSuperAgent::SetBehaviour(int32_t kind, const char* name, bool replace) {
    // The base class runs first, so the ability action is added to the behaviours as it leaves
    // them.
    TEntAgent::SetBehaviour(kind, name, replace);
    const TEntSuperAgentDescription* description = GetSuperAgentDescription();
    if (kind != kBehaviourStandard || !description || description->mAbilityName.IsEmpty()) return;
    int32_t type = FindAgentActionType(description->mAbilityName.GetData());
    // Type 0 stands for a name that matches no action.
    if (type == 0) return;
    // Both variants of the behaviour get the action, not only the one now current.
    for (int32_t variant = 0; variant < 2; ++variant)
        AddActionAround(GetBehaviourSlot(kind, variant), type, description->mAbilityAnAttack);
}

float TEntSuperAgent::GetWeaponRange() const {
    return IsRunningAgentAction(kAssassinateAction) ? kAssassinationRange : TEntAgent::GetWeaponRange();
}

void TEntSuperAgent::RemoveBehaviourAction(int32_t actionType) {
    TAgentBehaviour* behaviour = GetCurrentBehaviour();
    if (!behaviour) return;
    TAgentAction* current = behaviour->GetCurrentAction();
    // A running action is stopped before removal, so the behaviour is not left with a removed
    // action as its current one.
    if (current && current->GetType() == actionType) behaviour->StopCurrent(this);
    behaviour->RemoveAction(actionType);
}

TError TEntSuperAgent::Save(TAsciiOutFilter& out) {
    TError result = TEntAgent::Save(out);
    if (mEffect) {
        // The type goes ahead of the effect's own lines because Load needs it to create the object
        // that reads them.
        out.SPrintf("SpecialAbilityEffect=%d\n", mEffect->GetType());
        mEffect->Save(out);
    }
    out.SPrintf("SpecialAbilityRechargeTimer=%s\nMusicStingPlayed=%s\n", ExactFloatText(mRechargeTimer).text,
                mMusicStingPlayed ? "1" : "0");
    return result;
}

TError TEntSuperAgent::Load(TAsciiInFilter& filter) {
    TError result = TEntAgent::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 3, "SpecialAbilityEffect", "SpecialAbilityRechargeTimer", "MusicStingPlayed");
        if (key < 0) break;
        if (key == 0) {
            int32_t type = 0;
            ReadKeywordInteger(type);
            // Frees an effect already held, so a repeated keyword leaves only the last one. Start
            // is not called for a loaded effect.
            delete mEffect;
            mEffect = CreateSpecialAbilityEffectOfType(type);
            if (mEffect) mEffect->Load(filter);
        }
        if (key == 1) ReadKeywordFloat(mRechargeTimer);
        if (key == 2) {
            // Non-zero, or the "true" of records written before.
            TString value = GetKeywordLine().ReadValue();
            value.TrimLeft(" \t").TrimRight(" \t\r\n");
            // "1" and "true" both set the flag, while "0" and a missing text clear it.
            mMusicStingPlayed = value == "true" || std::atoi(value.GetData() ? value.GetData() : "0") != 0;
        }
    }
    return result;
}

TError TEntSuperAgent::PostLoad() {
    TError result = TEntAgent::PostLoad();
    if (mEffect) mEffect->PostLoad(this);
    return result;
}
