#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/WorldLayoutPending.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "DravexGame/Visuals/Lighting/EffectLighting.h"
#include "DravexGame/Visuals/Lighting/VertexShaders.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "TarnBase/Maths/MathsConstants.h"
#include "TarnBase/Maths/RandomMersenne.h"
#include "TarnBase/Resources/Resource.h"
#include "Platform/Tracewell/Tracewell.h"

#include <algorithm>
#include <cmath>
#include <map>

IMPLEMENT_ABSTRACT_CLASS_ID(TCharacterDamageEffect)
IMPLEMENT_CLASS_DERIVATION_1(TCharacterDamageEffect, TSpecialEffect, "Visuals/SpecialEffects/CharacterDamageEffect")
IMPLEMENT_ABSTRACT_CLASS_ID(TCharacterSkeletonEffect)
IMPLEMENT_CLASS_DERIVATION_1(TCharacterSkeletonEffect, TSpecialEffect, "Visuals/SpecialEffects/CharacterDamageEffect")
IMPLEMENT_ABSTRACT_CLASS_ID(TCharacterStateIndicator)
IMPLEMENT_CLASS_DERIVATION_1(TCharacterStateIndicator, TSpecialEffect, "Visuals/SpecialEffects/CharacterDamageEffect")

namespace {

constexpr float kFlashSeconds = 0.5f;
// The sparkle sits this far behind the bone as the camera sees it.
constexpr float kSparkleBehind = 0.5f;
constexpr const char* kSparkleTexture = "Effect_DamageSparkle_A_01.tga";

constexpr uint32_t kKindColours[] = {0xFF0000, 0x0077FF, 0xFFFF00, 0xCC33FF, 0x00FF00};
constexpr int32_t kKinds = int32_t(sizeof kKindColours / sizeof kKindColours[0]);

// The watched attributes' effects, in attribute order, and the fraction
// below which each shows.
constexpr const char* kConditionEffects[] = {"StateHealth", "StateLoyalty", "StateSmarts", "StateAttention",
                                             "StateEndurance"};
constexpr float kConditionThreshold = 0.2f;
// The room type of the freezer.
constexpr int kFreezerRoomType = 20;
constexpr int32_t kIndicatorDummy = 1;

std::vector<const TEntCharacter*>& Flashing() {
    static std::vector<const TEntCharacter*> characters;
    return characters;
}

std::map<const TEntCharacter*, TCharacterStateIndicator*>& Indicators() {
    static std::map<const TEntCharacter*, TCharacterStateIndicator*> indicators;
    return indicators;
}

float Channel(uint32_t colour, int shift) { return float((colour >> shift) & 0xFF) / 255.0f; }

// A flicker lasts up to this long.
constexpr float kFlickerSeconds = 0.25f;

float FlickerTime() { return kFlickerSeconds * float(double(EffectsRandom.iRand32()) * (1.0 / 4294967296.0)); }

uint8_t Byte(float value) { return uint8_t(std::clamp(std::lround(value * 255.499f), 0L, 255L)); }

} // namespace

// ---- The damage flash ----

uint32_t TCharacterDamageEffect::GetKindColour(int32_t kind) {
    return kind >= 0 && kind < kKinds ? kKindColours[kind] : kKindColours[0];
}

const char* TCharacterDamageEffect::GetKindBone(int32_t kind) {
    return kind >= 1 && kind <= 3 ? "Bip01 Head" : "Bip01 Spine1";
}

TCharacterDamageEffect::TCharacterDamageEffect(TEntCharacter* character, int32_t kind)
    : m_pCharacter(character), mKind(kind) {
    const uint32_t colour = GetKindColour(kind);
    const float r = Channel(colour, 16), g = Channel(colour, 8), b = Channel(colour, 0);
    m_pSprite = new TSprite;
    m_pSprite->SetWorldPosition(TVector3(0.0f, 0.0f, 0.0f));
    m_pSprite->SetSize(TVector2(0.0f, 0.0f));
    m_pSprite->SetColours(0xFF000000u | colour, 0xFF000000u | colour);
    m_pSprite->GetTextureStage().SetBankEntry(TTexBank::GetTex(TResource::StrToID(kSparkleTexture)));
    m_pSprite->AddToWorld(EffectSpriteLayer);

    TElementClump* model = m_pCharacter->GetClump();
    m_iBone = model ? model->GetBoneIndex(GetKindBone(kind)) : -1;

    m_pLighting = new TTintLighting;
    m_pLighting->m_TintAmbient = TColourAlpha(0.0f, 0.0f, 0.0f, 1.0f);
    m_pLighting->m_TintDiffuse = TColourAlpha(r, g, b, 1.0f);
    m_pLighting->m_TintEmissive = TColourAlpha(0.25f + 0.75f * r, 0.25f + 0.75f * g, 0.25f + 0.75f * b, 0.0f);
    if (model) m_pLighting->SetModifiedLighting(model->GetLighting());
    m_pCharacter->AddRef();
    m_pCharacter->SetLighting(m_pLighting, true);

    m_pRenderState = new TRenderState("CharacterDamageFlash", 3);
    if (TRenderState* flash = GetCharacterFlashRenderState()) m_pRenderState->AssignFrom(*flash);
    m_pCharacter->SetRenderState(m_pRenderState);
    Flashing().push_back(m_pCharacter);
}

TCharacterDamageEffect::~TCharacterDamageEffect() {
    delete m_pSprite; // leaves its layer
    m_pCharacter->ResetLighting();
    m_pCharacter->RestoreRenderState();
    std::erase(Flashing(), m_pCharacter);
    m_pCharacter->Release();
    m_pLighting->Delete();
    delete m_pRenderState;
}

bool TCharacterDamageEffect::Update(float dt) {
    m_fTimeLeft -= dt;
    TElementClump* model = m_pCharacter->GetClump();
    if (!model || !model->IsInWorld()) return false;

    TAnimationModel* animation = model->GetAnimationModel();
    TVector3 bone = m_pCharacter->GetPosition();
    if (animation && m_iBone >= 0 && m_iBone < animation->GetNumBones())
        bone.SetMul(animation->GetWorldPoseTransform(m_iBone).GetTranslate(), model->GetWorldTrans());
    TVector3 away;
    away.SetSub(bone, GetGameCameraPosition());
    if (away.GetLenSq() > 0.0f) away.Mul(1.0f / away.GetLen());
    TVector3 sparkle;
    sparkle.SetAddMul(bone, away, kSparkleBehind);
    m_pSprite->SetPosition(sparkle);

    const TColourAlpha& emissive = m_pLighting->GetMaterialEmissive();
    m_pRenderState->mTextureFactor = (uint32_t(Byte(emissive.a)) << 24) | (uint32_t(Byte(emissive.r)) << 16) |
                                     (uint32_t(Byte(emissive.g)) << 8) | uint32_t(Byte(emissive.b));

    const float w = m_fTimeLeft;
    const float a = w > 0.25f ? 1.0f - w / kFlashSeconds : w / kFlashSeconds;
    const float b = 2.0f * a;
    if (b >= 0.0f && b <= 1.0f) {
        m_pSprite->SetRotation(w * 2.0f * float(M_PI));
        mSparkleSize = 2.0f * b;
        m_pLighting->SetTint(b);
    } else {
        mSparkleSize = 0.0f;
    }
    m_pSprite->SetSize(TVector2(mSparkleSize, mSparkleSize));
    return m_fTimeLeft > 0.0f;
}

bool HasCharacterDamageEffect(const TEntCharacter* character) {
    return std::find(Flashing().begin(), Flashing().end(), character) != Flashing().end();
}

TCharacterDamageEffect* CreateCharacterDamageEffect(TEntCharacter* character, int32_t kind) {
    if (!character || !GetSpecialEffectsGlobals() || HasCharacterDamageEffect(character)) return nullptr;
    TracewellDebugPrintf("Effects: damage flash on entity %u (kind %d)\n", character->GetEntityID(), int(kind));
    return new TCharacterDamageEffect(character, kind);
}

// ---- Skeletons ----

const char* TCharacterSkeletonEffect::GetSkeletonModel(int32_t bodyType) {
    static const char* const kModels[] = {"Skeleton_Small_A.GR2",  "Skeleton_Medium_A.GR2", "Skeleton_Large_A.GR2",
                                          "Skeleton_Medium_A.GR2", "Skeleton_Woman_A.GR2",  "Skeleton_Woman_A.GR2",
                                          "Skeleton_XLarge_A.GR2", "Skeleton_Medium_A.GR2"};
    return bodyType >= 0 && bodyType < 8 ? kModels[bodyType] : "Skeleton_Medium_A.GR2";
}

TCharacterSkeletonEffect::TCharacterSkeletonEffect(TEntCharacter* character, bool alwaysShow)
    : m_pCharacter(character), m_pSkeleton(new TElementClump), m_bAlwaysShow(alwaysShow),
      m_fFlickerTime(FlickerTime()) {
    m_pCharacter->AddRef();
    const auto* description = dynamic_cast<const TEntItemDescription*>(m_pCharacter->GetDescription());
    m_pSkeleton->AddGeometry(GetSkeletonModel(description ? description->mAnimationType : 1), 0);
    m_pSkeleton->SetRenderState(SelfLitRenderStateP);
    m_pSkeleton->SetLighting(GetGameSession()->GetIndoorLighting());
}

TCharacterSkeletonEffect::~TCharacterSkeletonEffect() {
    StopSkeletonEffect();
    delete m_pSkeleton;
    m_pCharacter->Release();
}

void TCharacterSkeletonEffect::SetFinished() {
    StopSkeletonEffect();
    TSpecialEffect::SetFinished();
}

void TCharacterSkeletonEffect::Show() {
    if (!WorldLayoutPending::IsInScene(m_pSkeleton)) WorldLayoutPending::AddToScene(m_pSkeleton);
    if (TElementClump* model = m_pCharacter->GetClump(); model && model->IsInWorld()) {
        m_pCharacter->RemoveFromWorld();
        mHidCharacter = true;
    }
    m_bShowing = true;
}

void TCharacterSkeletonEffect::StopSkeletonEffect() {
    if (WorldLayoutPending::IsInScene(m_pSkeleton)) WorldLayoutPending::RemoveFromScene(m_pSkeleton);
    if (mHidCharacter && m_pCharacter->IsActive()) m_pCharacter->AddToWorld();
    mHidCharacter = false;
    m_bShowing = false;
}

bool TCharacterSkeletonEffect::Update(float dt) {
    m_fFlickerTime -= dt;
    m_fSyncTime -= dt;
    TElementClump* model = m_pCharacter->GetClump();
    if (m_pCharacter->IsDestroyed() || !model || (!model->IsInWorld() && !m_bShowing)) return false;
    m_pSkeleton->SetWorldTrans(model->GetWorldTrans());
    if (m_fSyncTime < 0.0f) m_fSyncTime = kFlickerSeconds;
    if (m_fFlickerTime < 0.0f) {
        if (m_bAlwaysShow || !m_bShowing)
            Show();
        else
            StopSkeletonEffect();
        m_fFlickerTime += FlickerTime();
    }
    return true;
}

void StopSkeletonEffects(TSpecialEffectsGlobals& effects) {
    for (int i = 0; i < effects.GetNumChildren(); ++i)
        if (auto* skeleton =
                static_cast<TCharacterSkeletonEffect*>(effects.GetChild(i)->GetAPI(TCharacterSkeletonEffect::CLASS_ID)))
            skeleton->StopSkeletonEffect();
}

// ---- State indicators ----

TCharacterStateIndicator::TCharacterStateIndicator(TEntCharacter* character) : m_pCharacter(character) {
    m_pCharacter->AddRef();
    Indicators()[m_pCharacter] = this;
}

TCharacterStateIndicator::~TCharacterStateIndicator() {
    HideAll();
    auto found = Indicators().find(m_pCharacter);
    if (found != Indicators().end() && found->second == this) Indicators().erase(found);
    m_pCharacter->Release();
}

TCharacterStateIndicator* GetCharacterStateIndicator(const TEntCharacter* character) {
    auto found = Indicators().find(character);
    return found != Indicators().end() && !found->second->IsFinished() ? found->second : nullptr;
}

TCharacterStateIndicator* EnsureCharacterStateIndicator(TEntCharacter* character) {
    if (TCharacterStateIndicator* indicator = GetCharacterStateIndicator(character)) return indicator;
    if (!character || !GetSpecialEffectsGlobals()) return nullptr;
    return new TCharacterStateIndicator(character);
}

bool TCharacterStateIndicator::HasIndicator(uint32_t typeID) const {
    return std::any_of(m_Indicators.begin(), m_Indicators.end(),
                       [typeID](const TGameSFXInterface* effect) { return effect->m_uEffectType == typeID; });
}

void TCharacterStateIndicator::ShowIndicator(uint32_t typeID, int32_t dummy) {
    for (auto it = m_Indicators.begin(); it != m_Indicators.end(); ++it) {
        if ((*it)->m_uEffectType != typeID) continue;
        if (!(*it)->IsFinished()) return;
        TGameSFXInterface* ended = *it;
        m_Indicators.erase(it);
        EndEffectHandle(ended);
        break;
    }
    TGameSFXInterface* effect = CreateSFXByType(typeID);
    if (!effect) return;
    TVector3 position = m_pCharacter->GetPosition();
    TElementClump* model = m_pCharacter->GetClump();
    if (dummy >= 0 && model && dummy < model->GetNumDummies()) model->GetDummyPos(dummy, position);
    effect->m_vPosition = position;
    effect->SetEntity(m_pCharacter);
    effect->m_iAttachDummy = dummy;
    effect->AddRef();
    effect->Start();
    m_Indicators.push_back(effect);
}

void TCharacterStateIndicator::HideIndicator(uint32_t typeID) {
    for (auto it = m_Indicators.begin(); it != m_Indicators.end();) {
        if ((*it)->m_uEffectType != typeID) {
            ++it;
            continue;
        }
        TGameSFXInterface* ended = *it;
        it = m_Indicators.erase(it);
        EndEffectHandle(ended);
    }
}

void TCharacterStateIndicator::HideAll() {
    for (TGameSFXInterface*& effect : m_Indicators) EndEffectHandle(effect);
    m_Indicators.clear();
}

bool TCharacterStateIndicator::Update(float) {
    TElementClump* model = m_pCharacter->GetClump();
    if (!model || !model->IsInWorld()) {
        HideAll();
        return false;
    }
    static const uint32_t kFreezer = TResource::StrToID("FreezerBreath");
    static const uint32_t kTerror = TResource::StrToID("TerrorTactics");
    const TGridTile* tile = GetWorldGrid().HasGrid() ? WorldToTile(m_pCharacter->GetPosition()) : nullptr;
    if (tile && tile->GetRoom() && tile->GetRoom()->GetRoomType() == kFreezerRoomType)
        ShowIndicator(kFreezer, kIndicatorDummy);
    else
        HideIndicator(kFreezer);
    if (auto* minion = dynamic_cast<TEntMinion*>(m_pCharacter)) {
        if (minion->GetTerrorTacticsProtection())
            ShowIndicator(kTerror, kIndicatorDummy);
        else
            HideIndicator(kTerror);
    }
    for (int attribute = 0; attribute < int(sizeof kConditionEffects / sizeof kConditionEffects[0]); ++attribute) {
        const uint32_t type = TResource::StrToID(kConditionEffects[attribute]);
        if (m_pCharacter->GetAttributeFraction(attribute) < kConditionThreshold)
            ShowIndicator(type, kIndicatorDummy);
        else
            HideIndicator(type);
    }
    return true;
}
