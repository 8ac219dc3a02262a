#include "DravexGame/Characters/SuperAgent.h"

#include "DravexGame/AI/Agent/AgentAction.h"
#include "DravexGame/AI/Agent/AgentBehaviours.h"
#include "DravexGame/AI/Agent/SpecialAbilityEffect.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"

TError TEntSuperAgentDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntAgentDescription::ReadAscii(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "AbilityDuration", "SpecialAbilityRechargeTime");
        if (key < 0) break;
        ReadKeywordFloat(key == 0 ? mAbilityDuration : mSpecialAbilityRechargeTime);
    }
    return result;
}

TEntSuperAgent::~TEntSuperAgent() { delete mEffect; }

const TEntSuperAgentDescription* TEntSuperAgent::GetSuperAgentDescription() const {
    return dynamic_cast<const TEntSuperAgentDescription*>(GetDescription());
}

float TEntSuperAgent::GetAbilityDuration() const {
    const TEntSuperAgentDescription* description = GetSuperAgentDescription();
    return description ? description->mAbilityDuration : 0.0f;
}

void TEntSuperAgent::RestartAbilityCooldown() {
    const TEntSuperAgentDescription* description = GetSuperAgentDescription();
    mRechargeTimer = description ? description->mSpecialAbilityRechargeTime : 0.0f;
}

void TEntSuperAgent::StartAbilityEffect(TSpecialAbilityEffect* effect) {
    StopAbilityEffect();
    mEffect = effect;
    if (mEffect) mEffect->Start(this);
}

void TEntSuperAgent::EndAbilityEffect() {
    if (mEffect) mEffect->SetTimer(0.0f);
}

void TEntSuperAgent::StopAbilityEffect() {
    if (!mEffect) return;
    TSpecialAbilityEffect* effect = mEffect;
    mEffect = nullptr;
    effect->Stop(this);
    delete effect;
}

void TEntSuperAgent::Process() {
    TEntAgent::Process();
    if (!IsActive()) return;
    mRechargeTimer -= GetGameTimer().GetFrameStepSeconds();
    if (mEffect && mEffect->Update(this)) StopAbilityEffect();
}

void TEntSuperAgent::RemoveFromWorld() {
    StopAbilityEffect();
    TEntAgent::RemoveFromWorld();
}

void TEntSuperAgent::Incapacitate(int32_t reason) {
    StopAbilityEffect();
    TEntAgent::Incapacitate(reason);
}

bool TEntSuperAgent::IsAbilityRunning(int32_t kind) const { return mEffect && mEffect->GetType() == kind; }

void TEntSuperAgent::TakeDamage(float amount, int32_t scale, TEntCharacter* attacker, bool ignite) {
    if (IsAbilityRunning(TSpecialAbilityEffect::KindPreternaturalSpeed)) {
        if (!attacker || attacker->IsCurrentWeaponLongRange()) return;
        amount *= 0.5f;
    }
    TEntAgent::TakeDamage(amount, scale, attacker, ignite);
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

void TEntSuperAgent::AddBehaviourAction(int32_t actionType, bool above) {
    TAgentBehaviour* behaviour = GetCurrentBehaviour();
    if (!behaviour || behaviour->FindAction(actionType)) return;
    TAgentAction* killMinion = behaviour->FindAction(kKillMinionAction);
    float priority = 0.0f;
    if (killMinion) priority = above ? killMinion->GetMaxPriority() + 0.01f : killMinion->GetMinPriority() - 0.01f;
    if (TAgentAction* action = CreateAgentAction(actionType)) behaviour->AddAction(action, priority, priority);
}

void TEntSuperAgent::RemoveBehaviourAction(int32_t actionType) {
    TAgentBehaviour* behaviour = GetCurrentBehaviour();
    if (!behaviour) return;
    TAgentAction* current = behaviour->GetCurrentAction();
    if (current && current->GetType() == actionType) behaviour->StopCurrent(this);
    behaviour->RemoveAction(actionType);
}

TError TEntSuperAgent::Save(TAsciiOutFilter& out) {
    TError result = TEntAgent::Save(out);
    if (mEffect) {
        out.SPrintf("SpecialAbilityEffect=%d\n", mEffect->GetType());
        mEffect->Save(out);
    }
    out.SPrintf("SpecialAbilityRechargeTimer=%f\nMusicStingPlayed=%s\n", mRechargeTimer,
                mMusicStingPlayed ? "true" : "false");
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
            delete mEffect;
            mEffect = CreateSpecialAbilityEffectOfType(type);
            if (mEffect) mEffect->Load(filter);
        }
        if (key == 1) ReadKeywordFloat(mRechargeTimer);
        if (key == 2) mMusicStingPlayed = ReadRecordBool();
    }
    return result;
}

TError TEntSuperAgent::PostLoad() {
    TError result = TEntAgent::PostLoad();
    if (mEffect) mEffect->PostLoad(this);
    return result;
}
