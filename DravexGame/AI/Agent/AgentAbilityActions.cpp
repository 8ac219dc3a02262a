#include "DravexGame/AI/Agent/AgentAbilityActions.h"

#include "DravexGame/AI/Agent/SpecialAbilityEffect.h"
#include "DravexGame/Characters/CharacterScales.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/SuperAgent.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>

bool TAgentActionSpecialAbility::IsAbilityReady(TEntAgent* agent) {
    auto* super = dynamic_cast<TEntSuperAgent*>(agent);
    return super && super->IsAbilityReady();
}

void TAgentActionSpecialAbility::Finish(TEntAgent* agent) {
    auto* super = dynamic_cast<TEntSuperAgent*>(agent);
    if (!super) return;
    if (TSpecialAbilityEffect* effect = CreateSpecialAbilityEffect(GetType())) super->StartAbilityEffect(effect);
    super->RestartAbilityCooldown();
}

void TAgentActionSpecialAbility::Abort(TEntAgent* agent) {
    if (auto* super = dynamic_cast<TEntSuperAgent*>(agent)) super->RestartAbilityCooldown();
    TAgentAction::Abort(agent);
}

float TAgentActionPreternaturalSpeed::Evaluate(TEntAgent* agent) {
    return IsAbilityReady(agent) && agent->CountAttackers(true) > 2 ? 1.0f : 0.0f;
}

// --- Recharging ---

float TAgentActionRechargeScales::Evaluate(TEntAgent* agent) {
    TGridTile* tile = WorldToTile(agent->GetPosition());
    if (!tile || !tile->mArea) return 0.0f;
    float lowest = 1.0f;
    for (int32_t scale = 0; scale < kScaleCount; ++scale) {
        float maximum = agent->GetMaxScale(scale);
        if (maximum > 0.0f) lowest = std::min(lowest, agent->GetScale(scale) / maximum);
    }
    return 1.0f - lowest;
}

void TAgentActionRechargeScales::Start(TEntAgent* agent) {
    TGridTile* tile = WorldToTile(agent->GetPosition());
    TGridTile* free = tile && tile->mArea ? tile->mArea->PickFreeTile(1) : nullptr;
    if (free) agent->QueueAction(new TCEntityActionMoveTo(free->mCentre, 0.0f), 0);
    for (const char* name : {"into_rejuvenate", "rejuvenate_idle", "outof_rejuvenate"})
        agent->QueueAction(new TCEntityActionAnim(TResource::StrToID(name), 0), 0);
}

void TAgentActionRechargeScales::Finish(TEntAgent* agent) {
    for (int32_t scale = 0; scale < kScaleCount; ++scale) agent->AdjustAttribute(scale, kRecharge);
}
