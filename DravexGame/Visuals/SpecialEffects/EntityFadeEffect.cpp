#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/Lighting/VertexShaders.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/RenderState.h"

#include <algorithm>
#include <vector>

// Made from saved text only while the effect manager it runs on exists.
TARN_IMPLEMENT_CLASS_STATICS(TEntityFadeEffect, return GetSpecialEffectsGlobals() ? new TEntityFadeEffect : nullptr;
                             , &TEntityFadeEffect::CreateClassInstance)
IMPLEMENT_CLASS_DERIVATION_2(TEntityFadeEffect, TDynamicSerialise, TSpecialEffect,
                             "Visuals/SpecialEffects/EntityFadeEffect")

namespace {

// The description of the entity whose special attachment fades on a sphere
// map.
constexpr uint32_t kSphereMappedDescription = 105;
// The description of that special attachment.
constexpr uint32_t kSphereMappedAttachment = 10041;

int32_t ClampAlpha(int32_t alpha) { return std::clamp(alpha, 0, 255); }

uint32_t WhiteWithAlpha(int32_t alpha) { return (uint32_t(alpha) << 24) | 0xFFFFFFu; }

uint32_t DescriptionIDOf(const TEntity* entity) {
    return entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0;
}

// The first item the character carries of the special attachment's
// description, or null.
TEntity* SphereMappedAttachmentOf(TEntity* entity) {
    auto* character = dynamic_cast<TEntCharacter*>(entity);
    if (!character) return nullptr;
    for (TEntItem* item : character->GetInventory())
        if (item && DescriptionIDOf(item) == kSphereMappedAttachment) return item;
    return nullptr;
}

// Every fade alive, whatever pass of the effect manager is under way.
std::vector<TEntityFadeEffect*>& LiveFades() {
    static std::vector<TEntityFadeEffect*> fades;
    return fades;
}

TRenderState* CopyOf(const char* name, const TRenderState* source) {
    auto* state = new TRenderState(name);
    if (source) state->AssignFrom(*source);
    return state;
}

} // namespace

TEntityFadeEffect::TEntityFadeEffect() { LiveFades().push_back(this); }

TEntityFadeEffect::TEntityFadeEffect(TEntity* entity, float startAfter, float endAfter, bool fadeIn, bool destroyAtEnd,
                                     bool notifyOnFinish)
    : TEntityFadeEffect(entity, startAfter, endAfter, fadeIn ? 0 : 255, fadeIn ? 255 : 0, destroyAtEnd,
                        notifyOnFinish) {}

TEntityFadeEffect::TEntityFadeEffect(TEntity* entity, float startAfter, float endAfter, int32_t alphaStart,
                                     int32_t alphaEnd, bool destroyAtEnd, bool notifyOnFinish)
    : mEntity(entity), m_uEntID(entity ? entity->GetEntityID() : 0), m_fSecsUntilStartFade(startAfter),
      m_fSecsUntilEndFade(endAfter), m_fSecsFadeDuration(endAfter - startAfter), m_alphaStart(ClampAlpha(alphaStart)),
      m_alphaEnd(ClampAlpha(alphaEnd)), mAlpha(m_alphaStart), m_bDestroyAtEnd(destroyAtEnd),
      m_bNotifyOnFinish(notifyOnFinish) {
    LiveFades().push_back(this);
    SetupRenderStates();
}

TEntityFadeEffect::~TEntityFadeEffect() {
    std::erase(LiveFades(), this);
    LetGoOfEntity();
    delete mRenderState;
    delete mSecondRenderState;
}

void TEntityFadeEffect::End() {
    LetGoOfEntity();
    SetFinished();
}

void TEntityFadeEffect::LetGoOfEntity() {
    if (mEntity) {
        if (m_bNotifyOnFinish) mEntity->OnFadeFinished(this);
        if (m_bDestroyAtEnd) {
            if (!mEntity->IsDestroyed()) mEntity->Destroy();
        } else if (m_alphaEnd == 0) {
            mEntity->RemoveFromWorld();
        }
        if (m_bHaveSetRenderState) {
            mEntity->RestoreRenderState();
            // A damage flash that began during the fade shows to its end.
            if (auto* character = dynamic_cast<TEntCharacter*>(mEntity)) PutCharacterDamageFlashBack(character);
        }
        mEntity->Release();
        mEntity = nullptr;
    }
    // The attachment wore the second state, deleted with the fade: it takes
    // its own again first.
    if (mAttachment) {
        mAttachment->RestoreRenderState();
        mAttachment->Release();
        mAttachment = nullptr;
    }
}

// Characters fade through their own shader state (the sphere-mapped
// special one by a second state for its attachment); anything else through
// the ghost states, the plain one for meshes with translucent textures.
void TEntityFadeEffect::SetupRenderStates() {
    if (!mEntity) return;
    if (mEntity->IsKindOf(ET_Character)) {
        mRenderState = CopyOf("EntityFade", GetCharacterFadeRenderState());
        if (DescriptionIDOf(mEntity) == kSphereMappedDescription) {
            mSecondRenderState = CopyOf("EntityFadeSphereMap", SphereMapAlphaRenderStateP);
            mSecondRenderState->Stage(0).mAlphaOp = TOP_MODULATE;
            mSecondRenderState->Stage(0).mAlphaArg1 = TA_TEXTURE;
            mSecondRenderState->Stage(0).mAlphaArg2 = TA_TFACTOR;
        }
    } else {
        mRenderState = CopyOf("EntityFade", GhostConstantAlphaRenderState);
        mSecondRenderState = CopyOf("EntityFadeGhost", GhostRenderState);
    }
    SetTextureFactors(m_alphaStart);
    mEntity->AddRef();
}

void TEntityFadeEffect::SetTextureFactors(int32_t alpha) {
    if (mRenderState) mRenderState->mTextureFactor = WhiteWithAlpha(alpha);
    if (mSecondRenderState) mSecondRenderState->mTextureFactor = WhiteWithAlpha(alpha);
}

void TEntityFadeEffect::RegisterParameters() {
    RegisterParameter("m_uEntID", m_uEntID);
    RegisterParameter("m_fSecsUntilStartFade", m_fSecsUntilStartFade);
    RegisterParameter("m_fSecsUntilEndFade", m_fSecsUntilEndFade);
    RegisterParameter("m_fSecsFadeDuration", m_fSecsFadeDuration);
    RegisterParameter("m_alphaStart", m_alphaStart);
    RegisterParameter("m_alphaEnd", m_alphaEnd);
    RegisterParameter("m_bDestroyAtEnd", m_bDestroyAtEnd);
    RegisterParameter("m_bNotifyOnFinish", m_bNotifyOnFinish);
    RegisterParameter("m_bHaveSetRenderState", m_bHaveSetRenderState);
    RegisterParameter("m_bHold", m_bHold);
}

void TEntityFadeEffect::ParametersUpdated() {
    m_alphaStart = ClampAlpha(m_alphaStart);
    m_alphaEnd = ClampAlpha(m_alphaEnd);
    const bool wasOnEntity = m_bHaveSetRenderState;
    m_bHaveSetRenderState = false;
    if (!mEntity) {
        FindEntityByID(m_uEntID, &mEntity);
        SetupRenderStates();
        // A fade saved with its look on the entity puts it back at once: the
        // entity shows as it did, and the fade saves again as it was read.
        if (mEntity && wasOnEntity) PutRenderStateOnEntity();
    }
    // Nothing to fade: the saved fade is dropped. A fade saved in the frame
    // it ran past its end had finished there, and the game it was saved from
    // drops it (and destroys or hides its entity) at the effects' next pass:
    // the loaded one finishes at once so that its first pass does the same,
    // not a frame later.
    if (mEntity && HasRunPastItsEnd()) {
        mAlpha = m_alphaEnd;
        SetTextureFactors(mAlpha);
    }
    if (!mEntity || HasRunPastItsEnd()) SetFinished();
}

bool TEntityFadeEffect::HasRunPastItsEnd() const { return !m_bHold && m_fSecsUntilEndFade < 0.0f; }

void TEntityFadeEffect::Process() {
    if (!Update(mRealTime ? EffectRealFrameTime : EffectFrameTime)) SetFinished();
}

bool TEntityFadeEffect::Update(float dt) {
    m_fSecsUntilStartFade -= dt;
    m_fSecsUntilEndFade -= dt;
    int32_t alpha = m_alphaStart;
    if (m_fSecsUntilStartFade > 0.0f) {
        alpha = m_alphaStart;
    } else if (m_fSecsUntilEndFade < 0.0f || m_fSecsFadeDuration <= 0.0f) {
        // A fade of no duration is at its end alpha once it has started.
        alpha = m_alphaEnd;
    } else {
        const float done = (m_fSecsFadeDuration - m_fSecsUntilEndFade) / m_fSecsFadeDuration;
        alpha = m_alphaStart + int32_t(done * float(m_alphaEnd - m_alphaStart));
    }
    mAlpha = ClampAlpha(alpha);
    if (mAlpha < 255 && !m_bHaveSetRenderState) PutRenderStateOnEntity();
    SetTextureFactors(mAlpha);
    return m_bHold || mAlpha != m_alphaEnd;
}

// The entity keeps its own state to come back to; the model is added to
// the world so that a fade-in from nothing shows. A character in a damage
// flash wears the flash's state, which ends with the flash: the normal look
// is what the fade keeps.
void TEntityFadeEffect::PutRenderStateOnEntity() {
    m_bHaveSetRenderState = true;
    if (!mEntity) return;
    if (auto* character = dynamic_cast<TEntCharacter*>(mEntity); character && HasCharacterDamageEffect(character))
        character->RestoreRenderState();
    mEntity->SaveRenderState();
    ApplyRenderState();
    mEntity->AddToWorld();
}

void TEntityFadeEffect::ApplyRenderState() {
    if (mSecondRenderState && DescriptionIDOf(mEntity) != kSphereMappedDescription) {
        if (mEntity->GetClump()) SetClumpMeshRenderStates(mEntity->GetClump(), mRenderState, mSecondRenderState);
    } else {
        mEntity->SetRenderState(mRenderState);
        if (mAttachment)
            mAttachment->SetRenderState(mSecondRenderState);
        else if (mSecondRenderState)
            PutSecondStateOnAttachment();
    }
}

void TEntityFadeEffect::PutRenderStateBack() {
    if (mEntity && m_bHaveSetRenderState) ApplyRenderState();
}

void TEntityFadeEffect::PutSecondStateOnAttachment() {
    mAttachment = SphereMappedAttachmentOf(mEntity);
    if (!mAttachment) return;
    mAttachment->AddRef();
    mAttachment->SaveRenderState();
    mAttachment->SetRenderState(mSecondRenderState);
}

void TEntityFadeEffect::SetAlphaRange(float from, float to) {
    m_alphaStart = ClampAlpha(int32_t(from));
    m_alphaEnd = ClampAlpha(int32_t(to));
    mAlpha = m_alphaStart;
    SetTextureFactors(mAlpha);
}

TEntityFadeEffect* CreateEntityFadeEffect(TEntity* entity, float startAfter, float endAfter, bool fadeIn,
                                          bool destroyAtEnd) {
    if (!GetSpecialEffectsGlobals()) {
        if (destroyAtEnd && entity) entity->Destroy();
        return nullptr;
    }
    return new TEntityFadeEffect(entity, startAfter, endAfter, fadeIn, destroyAtEnd);
}

TEntityFadeEffect* CreateRealTimeEntityFadeEffect(TEntity* entity, float startAfter, float endAfter, bool fadeIn,
                                                  bool destroyAtEnd, bool notifyOnFinish) {
    if (!GetSpecialEffectsGlobals()) {
        if (destroyAtEnd && entity) entity->Destroy();
        return nullptr;
    }
    auto* fade = new TEntityFadeEffect(entity, startAfter, endAfter, fadeIn, destroyAtEnd, notifyOnFinish);
    fade->SetRealTime(true);
    return fade;
}

TEntityFadeEffect* FindEntityFadeEffect(const TEntity* entity) {
    TSpecialEffectsGlobals* effects = GetSpecialEffectsGlobals();
    if (!effects || !entity) return nullptr;
    for (int i = 0; i < effects->GetNumChildren(); ++i) {
        TTask* task = effects->GetChild(i);
        if (task->GetClassID() != TEntityFadeEffect::CLASS_ID) continue;
        auto* fade = static_cast<TEntityFadeEffect*>(task->GetAPI(TEntityFadeEffect::CLASS_ID));
        if (fade && fade->GetEntityID() == entity->GetEntityID()) return fade;
    }
    return nullptr;
}

TEntityFadeEffect* FindFadeShowingOn(const TEntity* entity) {
    if (!entity) return nullptr;
    for (TEntityFadeEffect* fade : LiveFades())
        if (fade->GetEntity() == entity && fade->HasSetRenderState()) return fade;
    return nullptr;
}
