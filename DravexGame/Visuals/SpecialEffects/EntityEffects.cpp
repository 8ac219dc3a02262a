/*
 * Lets an effect started from text act on its entity through other effects. Stopping walks the
 * children of the effect manager once and finishes the matching ones. Fading hands its settings to
 * a separate fade object and keeps no pointer to it. Showing skeletons creates one counted effect
 * per character, and those references are held until this effect is finished or destroyed.
 */
#include "DravexGame/Visuals/SpecialEffects/EntityEffects.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "TarnBase/Resources/Resource.h"

IMPLEMENT_CLASS_ID(TSFXStopEffect)
IMPLEMENT_CLASS_DERIVATION_1(TSFXStopEffect, TEffectInterface, "Visuals/SpecialEffects/EntityEffects")
IMPLEMENT_CLASS_ID(TSFXSkeletonEffect)
IMPLEMENT_CLASS_DERIVATION_1(TSFXSkeletonEffect, TEffectInterface, "Visuals/SpecialEffects/EntityEffects")
IMPLEMENT_CLASS_ID(TSFXEntityFadeEffect)
IMPLEMENT_CLASS_DERIVATION_1(TSFXEntityFadeEffect, TEffectInterface, "Visuals/SpecialEffects/EntityEffects")

namespace {

// The effect sits on the entity, or on an item the entity carries.
bool SitsOn(const TEffectInterface* effect, const TEntity* entity) {
    const TEntity* on = effect->m_pEntity;
    // Two null pointers match here too, so a stop effect without an entity reaches the effects
    // that have none.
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
    // An ID of 0 switches its filter off: with both names empty, every effect that sits on the
    // entity is finished.
    const uint32_t classID = m_sClassName.IsEmpty() ? 0 : TClassIDFactory::GetClassID(m_sClassName.GetData());
    const uint32_t typeID = m_sEffectName.IsEmpty() ? 0 : TResource::StrToID(m_sEffectName.GetData());
    if (TEffectInterfaceManager* manager = GetEffectInterfaceManager()) {
        for (int i = 0; i < manager->GetNumChildren(); ++i) {
            auto* effect = static_cast<TEffectInterface*>(manager->GetChild(i)->GetAPI(TEffectInterface::CLASS_ID));
            // This effect is itself among those the loop may meet, so it is passed over here and
            // finished once the loop is done.
            if (!effect || effect == this || !SitsOn(effect, m_pEntity)) continue;
            if (classID != 0 && effect->GetClassID() != classID) continue;
            if (typeID != 0 && effect->m_uEffectType != typeID) continue;
            // A holder may keep the effect past its end: its emitter is told
            // here, not only when the last reference goes.
            effect->MarkEffectHandleDone();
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
    // Both times count from now. With the defaults of 0 and 1 second, alpha runs from 255 to 0,
    // and after 0.25 seconds it is 255 - 63 = 192.
    new TEntityFadeEffect(m_pEntity, m_fSecsUntilStartFade, m_fSecsUntilEndFade, m_bFadeIn, m_bDestroyAtEnd,
                          m_bNotifyOnFinish);
}

// The "Attach" value names an interaction slot of an object (-1: all).
void TSFXSkeletonEffect::Start() {
    if (!m_pEntity || !GetSpecialEffectsGlobals()) return;
    if (m_pEntity->IsKindOf(ET_Character)) AddSkeleton(m_pEntity);
    auto* object = m_pEntity->IsKindOf(ET_Object) ? dynamic_cast<TEntObject*>(m_pEntity) : nullptr;
    // A null object, for an entity of another kind, ends the loop before its first turn.
    for (int32_t i = 0; object && i < object->GetSlotCount(); ++i) {
        // With 2 only slot 2 is looked at; a number past the last slot matches none and shows
        // nothing.
        if (m_iAttachDummy != -1 && i != m_iAttachDummy) continue;
        TInteractionSlot* slot = object->GetInteractionSlot(i);
        TEntity* occupant = slot ? slot->GetCharacter() : nullptr;
        if (occupant && occupant->IsKindOf(ET_Character)) AddSkeleton(occupant);
    }
}

void TSFXSkeletonEffect::AddSkeleton(TEntity* entity) {
    auto* character = dynamic_cast<TEntCharacter*>(entity);
    if (!character) return;
    auto* skeleton = new TCharacterSkeletonEffect(character, true);
    // This reference keeps the pointer in the list valid even if the skeleton effect ends early;
    // it is given back in SetFinished or in the destructor.
    skeleton->AddRef();
    m_Skeletons.push_back(skeleton);
}

void TSFXSkeletonEffect::SetFinished() {
    while (!m_Skeletons.empty()) {
        TCharacterSkeletonEffect* skeleton = m_Skeletons.back();
        // The entry leaves the list before its reference is released, so the list never holds a
        // released pointer and a second call finds nothing to do.
        m_Skeletons.pop_back();
        skeleton->SetFinished();
        skeleton->Release();
    }
    TEffectInterface::SetFinished();
}

TSFXSkeletonEffect::~TSFXSkeletonEffect() {
    // Has work only when the effect is destroyed without having been finished, as SetFinished
    // empties the list.
    for (TCharacterSkeletonEffect* skeleton : m_Skeletons) {
        skeleton->SetFinished();
        skeleton->Release();
    }
}
