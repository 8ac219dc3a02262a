#include "DravexGame/Visuals/SpecialEffects/EntityEffects.h"

#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "TarnBase/Resources/Resource.h"

IMPLEMENT_CLASS_ID(TSFXStopEffect)
IMPLEMENT_CLASS_DERIVATION_1(TSFXStopEffect, TEffectInterface, "Visuals/SpecialEffects/EntityEffects")
IMPLEMENT_CLASS_ID(TSFXEntityFadeEffect)
IMPLEMENT_CLASS_DERIVATION_1(TSFXEntityFadeEffect, TEffectInterface, "Visuals/SpecialEffects/EntityEffects")

namespace {

// The effect sits on the entity, or on an item the entity carries.
bool SitsOn(const TEffectInterface* effect, const TEntity* entity) {
    const TEntity* on = effect->m_pEntity;
    if (on == entity) return true;
    if (!on || !entity || !on->IsKindOf(ET_Item)) return false;
    const auto* item = dynamic_cast<const TEntItem*>(on);
    return item && item->GetCarrier() == entity;
}

} // namespace

void TSFXStopEffect::RegisterParameters() {
    RegisterParameter("ClassName", m_sClassName);
    RegisterParameter("EffectName", m_sEffectName);
}

void TSFXStopEffect::Start() {
    const uint32_t classID = m_sClassName.IsEmpty() ? 0 : TClassIDFactory::GetClassID(m_sClassName.GetData());
    const uint32_t typeID = m_sEffectName.IsEmpty() ? 0 : TResource::StrToID(m_sEffectName.GetData());
    if (TEffectInterfaceManager* manager = GetEffectInterfaceManager()) {
        for (int i = 0; i < manager->GetNumChildren(); ++i) {
            auto* effect = static_cast<TEffectInterface*>(manager->GetChild(i)->GetAPI(TEffectInterface::CLASS_ID));
            if (!effect || effect == this || !SitsOn(effect, m_pEntity)) continue;
            if (classID != 0 && effect->GetClassID() != classID) continue;
            if (typeID != 0 && effect->m_uEffectType != typeID) continue;
            effect->SetFinished();
        }
    }
    SetFinished();
}

void TSFXEntityFadeEffect::RegisterParameters() {
    RegisterParameter("fSecsUntilStartFade", m_fSecsUntilStartFade);
    RegisterParameter("fSecsUntilEndFade", m_fSecsUntilEndFade);
    RegisterParameter("bFadeIn", m_bFadeIn);
    RegisterParameter("bDestroyAtEnd", m_bDestroyAtEnd);
    RegisterParameter("bNotifyOnFinish", m_bNotifyOnFinish);
}

// The fade lives on its own; this effect only follows the entity.
void TSFXEntityFadeEffect::Start() {
    if (!m_pEntity || !GetSpecialEffectsGlobals()) return;
    new TEntityFadeEffect(m_pEntity, m_fSecsUntilStartFade, m_fSecsUntilEndFade, m_bFadeIn, m_bDestroyAtEnd,
                          m_bNotifyOnFinish);
}
