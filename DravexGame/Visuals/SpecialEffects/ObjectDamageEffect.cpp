/*
 * Keeps the look of a damaged object in step with its health and leaves a burnt patch behind.
 * ShowObjectDamage is the way in: it turns away undamaged objects and those that already have an
 * effect, then makes one and gives it its first SetDamage. Update compares health and status with
 * what is shown and calls SetDamage again on a change. When the effect is destroyed its patch
 * sprite passes to a TPersistentScorchMark, which counts down on its own and can be rebuilt from
 * its saved fields.
 */
#include "DravexGame/Visuals/SpecialEffects/ObjectDamageEffect.h"

#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "DravexGame/Visuals/Lighting/EffectLighting.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "TarnBase/Maths/RandomMersenne.h"
#include "TarnBase/Resources/Resource.h"
#include "Platform/Tracewell/Tracewell.h"

#include <algorithm>
#include <vector>

IMPLEMENT_ABSTRACT_CLASS_ID(TObjectDamageEffect)
IMPLEMENT_CLASS_DERIVATION_1(TObjectDamageEffect, TSpecialEffect, "Visuals/SpecialEffects/ObjectDamageEffect")
// Made from saved text only while the effect manager it runs on exists.
TARN_IMPLEMENT_CLASS_STATICS(TPersistentScorchMark,
                             return GetSpecialEffectsGlobals() ? new TPersistentScorchMark : nullptr;
                             , &TPersistentScorchMark::CreateClassInstance)
IMPLEMENT_CLASS_DERIVATION_2(TPersistentScorchMark, TDynamicSerialise, TSpecialEffect,
                             "Visuals/SpecialEffects/ObjectDamageEffect")

namespace {

constexpr const char* kBurntFloorTexture = "Effect_BurnedFloor_A_01.tga";
// The patch lies this far above the object's feet.
constexpr float kPatchLift = 0.04f;
// The last seconds of a mark fade it out.
constexpr float kMarkFadeSeconds = 5.0f;
// Status bit 0 of an object chooses smoke over the plain damage emitter.
constexpr int32_t kSmokeStatusBit = 1;
// A burning object's fire, when its effect is a blast, hurts with this
// damage and no damage scale of a source.
constexpr float kFireDamage = 10.0f;
constexpr uint32_t kNoDamageSource = 0;

// The constructor adds to this list and the destructor erases from it, so the plain pointers stay
// valid. Finished effects remain in it until they are destroyed.
std::vector<TObjectDamageEffect*>& LiveEffects() {
    static std::vector<TObjectDamageEffect*> effects;
    return effects;
}

// The clamp comes before the conversion because a float outside the integer's range has no defined
// result. An alpha of 127 gives 0x7FFFFFFF.
uint32_t WhiteWithAlpha(float alpha) { return (uint32_t(std::clamp(alpha, 0.0f, 255.0f)) << 24) | 0xFFFFFFu; }

// A patch lies flat with its width along the world's y axis and its height
// along x: a damaged object's patch is sized rows by columns, and a mark
// read back from a save keeps the size it was saved with on the same axes.
TSprite* NewPatch(const TVector3& position, const TVector2& size) {
    auto* sprite = new TSprite;
    sprite->SetWorldPosition(position, TVector3(0.0f, 1.0f, 0.0f), TVector3(1.0f, 0.0f, 0.0f));
    sprite->SetSize(size);
    sprite->GetTextureStage().SetBankEntry(TTexBank::GetTex(TResource::StrToID(kBurntFloorTexture)));
    if (!sprite->GetRenderState()) sprite->SetRenderState(Sprite2DRenderStateP);
    // The patch starts fully transparent; SetDamage or ShowAlpha gives it its first visible alpha.
    sprite->SetColours(0u, 0u);
    sprite->AddToWorld(GroundSpriteLayer);
    return sprite;
}

// An effect of the type on the object, started; null when the type has no
// prototype. A blast among them gets its damage before it starts (none
// given: its own).
TGameSFXInterface* StartOn(uint32_t type, TEntObject* object, bool upwards, float blastDamage = -1.0f) {
    // Entity, position, direction and blast damage are all set before Start, so the effect begins
    // with them in place.
    TGameSFXInterface* effect = CreateSFXByType(type);
    if (!effect) return nullptr;
    effect->SetEntity(object);
    effect->m_vPosition = object->GetPosition();
    if (upwards) effect->m_vDirection = TVector3(0.0f, 0.0f, 1.0f);
    // A damage of 0 is passed on and makes the blast harmless, while a negative one leaves the
    // blast's own value alone.
    if (auto* blast = dynamic_cast<TSFXExplosion*>(effect); blast && blastDamage >= 0.0f)
        blast->SetDamage(kNoDamageSource, blastDamage);
    effect->Start();
    return effect;
}

} // namespace

// ---- The damage effect ----

TObjectDamageEffect::TObjectDamageEffect(TEntObject* object, bool restored)
    : m_pObject(object), mHarmlessBlasts(restored) {
    // This reference keeps the object valid up to the end of the destructor, which still reads its
    // health and lighting.
    m_pObject->AddRef();
    LiveEffects().push_back(this);
    m_pLighting = new TDamageLighting;
    TElementClump* model = m_pObject->GetClump();
    // The damage lighting wraps the lighting the model already has, or the indoor lighting when
    // there is no model or it has none.
    TLightingBase* own = model ? model->GetLighting() : nullptr;
    m_pLighting->SetModifiedLighting(own ? own : GetGameSession()->GetIndoorLighting());
    m_pObject->SetLighting(m_pLighting, true);

    // The starting bounds describe an empty area, and a failed query counts as no tiles. Each tile
    // adds 2 units and the patch half a unit more: 2 rows by 3 columns give 4.5 by 6.5, no tiles
    // 0.5 by 0.5.
    int minColumn = 0, maxColumn = -1, minRow = 0, maxRow = -1;
    const int columns = m_pObject->GetTileBounds(minColumn, maxColumn, minRow, maxRow) ? maxColumn - minColumn + 1 : 0;
    const int rows = columns ? maxRow - minRow + 1 : 0;
    mScorchSize = TVector2(2.0f * float(rows) + 0.5f, 2.0f * float(columns) + 0.5f);
    TVector3 position = m_pObject->GetPosition();
    position.z += kPatchLift;
    m_pScorchSprite = NewPatch(position, mScorchSize);
    if (IsElectrical()) Spark();
}

TObjectDamageEffect::~TObjectDamageEffect() {
    // Health may have changed since the last update, so the damage is taken afresh for the mark to
    // inherit. This call can still start an emitter, which is why the handles are ended after it.
    if (m_pObject) SetDamage(1.0f - m_pObject->GetAttributeFraction(TEntObject::AttributeHealth));
    if (!IsGameTearingDown() && GetSpecialEffectsGlobals()) {
        TracewellDebugPrintf("Effects: object %u leaves a scorch mark of damage %.2f\n", m_pObject->GetEntityID(),
                             m_fDamage);
        new TPersistentScorchMark(m_pScorchSprite, m_fDamage, m_pScorchSprite->GetPosition(), mScorchSize);
    } else {
        delete m_pScorchSprite; // leaves its layer
    }
    // By now the sprite belongs to the mark or has been deleted.
    m_pScorchSprite = nullptr;
    EndEffectHandle(m_pFireEffect);
    EndEffectHandle(m_pNormalEffect);
    EndEffectHandle(m_pSmokeEffect);
    // Reset only while the object still uses this effect's lighting, so that one set by someone
    // else in the meantime survives. It has to happen before the lighting is given up below.
    if (m_pObject->IsActive() && m_pObject->GetClump() && m_pObject->GetClump()->GetLighting() == m_pLighting)
        m_pObject->ResetLighting();
    m_pLighting->Delete();
    m_pObject->Release();
    std::erase(LiveEffects(), this);
}

// Skipping finished effects lets an object get a new one while its old one still waits to be
// destroyed.
TObjectDamageEffect* TObjectDamageEffect::Find(const TEntObject* object) {
    for (TObjectDamageEffect* effect : LiveEffects())
        if (effect->m_pObject == object && !effect->IsFinished()) return effect;
    return nullptr;
}

// Objects that take part in the base's power are the electrical ones.
bool TObjectDamageEffect::IsElectrical() const {
    const TEntObjectDescription* description = m_pObject->GetObjectDescription();
    return description && description->mTakesPartInPower;
}

void TObjectDamageEffect::Spark() {
    if (TGameSFXInterface* sparks = StartOn(SFX_SPARKS, m_pObject, false)) (void)sparks; // runs on its own
}

void TObjectDamageEffect::StopSmokeAndNormal() {
    EndEffectHandle(m_pSmokeEffect);
    EndEffectHandle(m_pNormalEffect);
}

// Sets the darkening and the patch alpha, then picks the emitters. Damage of 0 or less ends them
// all, and damage of 1 or more burns without smoke. In between, the status bit decides: at 0.5 the
// normal emitter runs at intensity 0.5, or the smoke at 0.625. An emitter that is already running
// is kept and only gets its new intensity, so a blast does not go off again at each change.
void TObjectDamageEffect::SetDamage(float damage) {
    m_fDamage = damage;
    m_pLighting->SetDamage(damage);
    m_pScorchSprite->SetColours(WhiteWithAlpha(float(int32_t(damage * 255.0f))),
                                WhiteWithAlpha(float(int32_t(damage * 255.0f))));
    m_bFlagState = (m_pObject->GetStatus() & kSmokeStatusBit) != 0;
    // Takes the reference behind each counted member, so the pointer stays good even if the effect
    // ends by itself. StartOn may have returned null.
    auto hold = [](TGameSFXInterface* effect) {
        if (effect) effect->AddRef();
        return effect;
    };
    if (damage <= 0.0f) {
        StopSmokeAndNormal();
        EndEffectHandle(m_pFireEffect);
    } else if (damage >= 1.0f) {
        if (!m_pFireEffect)
            m_pFireEffect = hold(StartOn(SFX_FIRE, m_pObject, false, mHarmlessBlasts ? 0.0f : kFireDamage));
        StopSmokeAndNormal();
    } else if (!m_bFlagState) {
        if (!m_pNormalEffect)
            m_pNormalEffect = hold(StartOn(SFX_NORMAL, m_pObject, true, mHarmlessBlasts ? 0.0f : -1.0f));
        if (m_pNormalEffect) m_pNormalEffect->SetEmitterIntensity(damage);
        EndEffectHandle(m_pSmokeEffect);
    } else {
        if (!m_pSmokeEffect) m_pSmokeEffect = hold(StartOn(SFX_SMOKE, m_pObject, false));
        if (m_pSmokeEffect) m_pSmokeEffect->SetEmitterIntensity(std::clamp(damage * 0.75f + 0.25f, 0.0f, 1.0f));
        EndEffectHandle(m_pNormalEffect);
    }
    // Only the first call after a restore is harmless; blasts started by later damage hurt as
    // usual.
    mHarmlessBlasts = false;
}

bool TObjectDamageEffect::Update(float dt) {
    m_fSparkTimer -= dt;
    if (IsElectrical() && m_fSparkTimer < 0.0f) {
        // The next wait is drawn between this value and 5 s: damage of 0.5 gives 3 to 5 s.
        const float least = 4.0f * m_fDamage + 1.0f;
        const float u = float(double(EffectsRandom.iRand32()) * (1.0 / 4294967296.0));
        m_fSparkTimer = least + u * (5.0f - least);
        Spark();
    }
    const float damage = 1.0f - m_pObject->GetAttributeFraction(TEntObject::AttributeHealth);
    const bool flag = (m_pObject->GetStatus() & kSmokeStatusBit) != 0;
    // An exact comparison is enough, since SetDamage stores the very value computed here. The flag
    // is compared too because it can change the emitter while the health stays the same.
    if (damage != m_fDamage || flag != m_bFlagState) SetDamage(damage);
    return m_pObject->IsActive();
}

void ShowObjectDamage(TEntObject* object, bool restored) {
    if (!object || !GetSpecialEffectsGlobals() || TObjectDamageEffect::Find(object)) return;
    if (object->GetAttributeFraction(TEntObject::AttributeHealth) >= 1.0f) return;
    auto* effect = new TObjectDamageEffect(object, restored);
    // The constructor starts neither smoke nor fire and leaves the patch transparent, so this
    // first call makes the damage visible. It also uses up the restored flag.
    effect->SetDamage(1.0f - object->GetAttributeFraction(TEntObject::AttributeHealth));
}

// ---- The scorch mark ----

TPersistentScorchMark::TPersistentScorchMark(TSprite* sprite, float damage, const TVector3& position,
                                             const TVector2& size)
    : m_fDamage(damage), m_vPos(position), m_vSize(size), mSprite(sprite),
      mTile(GetWorldGrid().HasGrid() ? WorldToTile(position) : nullptr) {}

TPersistentScorchMark::~TPersistentScorchMark() { delete mSprite; }

// These names are the keys in the saved text, so renaming one cuts it off from existing saves. The
// sprite and tile are not saved; ParametersUpdated builds them again.
void TPersistentScorchMark::RegisterParameters() {
    RegisterParameter("m_fTimeLeft", m_fTimeLeft);
    RegisterParameter("m_fDamage", m_fDamage);
    RegisterParameter("m_vPos", m_vPos);
    RegisterParameter("m_vSize", m_vSize);
}

uint32_t TPersistentScorchMark::GetAlpha() const { return mSprite ? mSprite->GetColour(0) >> 24 : 0; }

// The fade multiplies the damage, so a faint mark fades from its own level: full damage with 2.5 s
// left shows alpha 127. The sprite must exist.
void TPersistentScorchMark::ShowAlpha() {
    const float fade = m_fTimeLeft < kMarkFadeSeconds ? m_fTimeLeft / kMarkFadeSeconds : 1.0f;
    const uint32_t colour = WhiteWithAlpha(float(int32_t(fade * m_fDamage * 255.0f)));
    mSprite->SetColours(colour, colour);
}

// A mark that already has its sprite is left as it is, so a repeated call makes no second one. The
// tile is looked up here because the position is known only once the fields are read.
void TPersistentScorchMark::ParametersUpdated() {
    if (mSprite) return;
    // Saved text can hold any number, while the alpha calculation expects 0 to 1.
    m_fDamage = std::clamp(m_fDamage, 0.0f, 1.0f);
    mSprite = NewPatch(m_vPos, m_vSize);
    ShowAlpha();
    mTile = GetWorldGrid().HasGrid() ? WorldToTile(m_vPos) : nullptr;
}

bool TPersistentScorchMark::Update(float dt) {
    m_fTimeLeft -= dt;
    if (m_fTimeLeft < 0.0f) return false;
    if (m_fTimeLeft < kMarkFadeSeconds) ShowAlpha();
    // The tile was found once from the position. Without a grid there is none, and the mark ends
    // at its first update.
    return mTile && !(mTile->mFlags & TileFlagPlannedSite);
}
